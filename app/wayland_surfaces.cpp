#include "app/wayland_surfaces.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstddef>

#include "app/command_line.h"
#include "app/control_input.h"
#include "app/shell.h"
#include "overlay/title.h"
#include "sim/controls.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

WaylandSurface drawnSurface;
WaylandToplevel toplevelWindow;

namespace {
constexpr uint32_t kAllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// Reserves no room and ignores the room that panels reserve, so the picture
// reaches every edge of the output, under a bar or over it.
constexpr int32_t kCoverWholeOutput = -1;
constexpr const char* kSurfaceNamespace = "gravimorph";
constexpr const char* kAppId = "gravimorph";

// A length of the surface in the output's own pixels, at the scale the
// pictures are drawn at.
int InPixels(uint32_t length) { return static_cast<int>(length) * drawnSurface.bufferScale; }

// The next picture is drawn in the new size, in the output's own pixels;
// before the context exists there is nothing to resize yet.
void FollowSurfaceSize(uint32_t width, uint32_t height) {
  if (!drawnSurface.eglWindow) return;
  const int pixelWidth = InPixels(width);
  const int pixelHeight = InPixels(height);
  wl_egl_window_resize(drawnSurface.eglWindow, pixelWidth, pixelHeight, 0, 0);
  FollowWindowSize(pixelWidth, pixelHeight);
}

// The output whose scale the pictures are drawn at: the one the compositor
// says shows the surface or, until it says, the one it must show it on.
const WaylandOutput* ScaleOutput() { return drawnSurface.shownOn ? drawnSurface.shownOn : drawnSurface.placedOn; }

// On an output of scale 2 the configured size is half the output's pixels,
// and a picture of that size would be blown up and blurred: the picture is
// drawn at the output's scale instead.
void FollowOutputScale() {
  const bool scalable = connection.compositorVersion >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION;
  const WaylandOutput* output = ScaleOutput();
  const int32_t scale = output && scalable && output->scale > 0 ? output->scale : 1;
  if (scale == drawnSurface.bufferScale || !drawnSurface.surface) return;
  drawnSurface.bufferScale = scale;
  wl_surface_set_buffer_scale(drawnSurface.surface, scale);
  FollowSurfaceSize(drawnSurface.configuredWidth, drawnSurface.configuredHeight);
  drawnSurface.frameDue = true;
}

// --- The surface -------------------------------------------------------------

void SurfaceEnter(void*, wl_surface*, wl_output* entered) {
  drawnSurface.shownOnCount += 1;
  if (const WaylandOutput* output = OutputOf(entered)) drawnSurface.shownOn = output;
  FollowOutputScale();
}
void SurfaceLeave(void*, wl_surface*, wl_output*) {
  if (drawnSurface.shownOnCount > 0) drawnSurface.shownOnCount -= 1;
}

const wl_surface_listener surfaceListener = {.enter = SurfaceEnter, .leave = SurfaceLeave};

void FrameDone(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  drawnSurface.frameCallback = nullptr;
  drawnSurface.frameDue = true;
}

const wl_callback_listener frameListener = {.done = FrameDone};

void MakeSurface() {
  drawnSurface.surface = wl_compositor_create_surface(connection.compositor);
  wl_surface_add_listener(drawnSurface.surface, &surfaceListener, nullptr);
}

// Where the output is known, not even the first picture is blown up. The
// first commit carries no picture: it asks the compositor for a size.
void AskForFirstSize() {
  FollowOutputScale();
  wl_surface_commit(drawnSurface.surface);
  AwaitFirstAnswer(drawnSurface.configured, drawnSurface.closed);
}

// --- The layer surface -----------------------------------------------------

void LayerSurfaceConfigure(void*, zwlr_layer_surface_v1* s, uint32_t serial, uint32_t width,
                           uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(s, serial);
  drawnSurface.configured = true;
  if (width == 0 || height == 0) return;
  if (width == drawnSurface.configuredWidth && height == drawnSurface.configuredHeight) return;
  drawnSurface.configuredWidth = width;
  drawnSurface.configuredHeight = height;
  FollowSurfaceSize(width, height);
  // A new size needs a new picture even where no frame callback is due.
  drawnSurface.frameDue = true;
}
void LayerSurfaceClosed(void*, zwlr_layer_surface_v1*) { drawnSurface.closed = true; }

const zwlr_layer_surface_v1_listener layerSurfaceListener = {
    .configure = LayerSurfaceConfigure,
    .closed = LayerSurfaceClosed,
};

// --- The window ------------------------------------------------------------

void ToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
  WaylandToplevel& t = toplevelWindow;
  t.proposedWidth = width;
  t.proposedHeight = height;
  t.proposedFullScreen = false;
  t.proposedFixedSize = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof *state; ++i) {
    const bool tiled = state[i] >= XDG_TOPLEVEL_STATE_TILED_LEFT && state[i] <= XDG_TOPLEVEL_STATE_TILED_BOTTOM;
    if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) t.proposedFullScreen = true;
    if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED || tiled) t.proposedFixedSize = true;
  }
}
// The window's close button ends the program as Escape does, with the fade.
void ToplevelClose(void*, xdg_toplevel*) {
  if (toplevelWindow.closeRequested) toplevelWindow.closeRequested();
}
void ToplevelConfigureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelWmCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener toplevelListener = {
    .configure = ToplevelConfigure,
    .close = ToplevelClose,
    .configure_bounds = ToplevelConfigureBounds,
    .wm_capabilities = ToplevelWmCapabilities,
};

// The size the compositor proposed where it is the compositor's to choose:
// full screen, tiled or maximised. Otherwise, as the GLUT window does, the
// 512 x 512 window on leaving full screen, and the size the user gives it
// later; a proposal of 0 leaves the size to the program.
void ChooseWindowSize(uint32_t& width, uint32_t& height) {
  WaylandToplevel& t = toplevelWindow;
  const bool proposed = t.proposedWidth > 0 && t.proposedHeight > 0;
  const bool compositorChooses = t.proposedFullScreen || t.proposedFixedSize;
  if (proposed && (compositorChooses || !t.windowedSizeDue)) {
    width = static_cast<uint32_t>(t.proposedWidth);
    height = static_cast<uint32_t>(t.proposedHeight);
  } else if (!compositorChooses || drawnSurface.configuredWidth == 0) {
    width = kWindowedSize;
    height = kWindowedSize;
  }
  if (!t.proposedFullScreen) t.windowedSizeDue = false;
}

// A compositor may change the mode on its own (its own key for full screen,
// another window made full screen): the controls then take its mode, so
// that the next `f` switches from the mode the user sees.
void FollowCompositorsMode() {
  WaylandToplevel& t = toplevelWindow;
  if (t.modeAsked) {
    if (t.proposedFullScreen == t.askedFullScreen) t.modeAsked = false;
    return;
  }
  if (t.proposedFullScreen == t.askedFullScreen) return;
  t.askedFullScreen = t.proposedFullScreen;
  if (ControlInputOpen()) fullScreen = t.askedFullScreen ? 1 : 0;
}

void XdgSurfaceConfigure(void*, xdg_surface* s, uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  drawnSurface.configured = true;
  FollowCompositorsMode();
  uint32_t width = drawnSurface.configuredWidth;
  uint32_t height = drawnSurface.configuredHeight;
  ChooseWindowSize(width, height);
  if (width == drawnSurface.configuredWidth && height == drawnSurface.configuredHeight) return;
  drawnSurface.configuredWidth = width;
  drawnSurface.configuredHeight = height;
  FollowSurfaceSize(width, height);
  drawnSurface.frameDue = true;
}

const xdg_surface_listener xdgSurfaceListener = {.configure = XdgSurfaceConfigure};

void DecorationConfigure(void*, zxdg_toplevel_decoration_v1*, uint32_t) {}

const zxdg_toplevel_decoration_v1_listener decorationListener = {.configure = DecorationConfigure};

// A frame drawn by the compositor where it offers one; without the
// protocol the window has none, which a full-screen picture does not need.
void AskForServerDecoration() {
  if (!connection.decorationManager) return;
  WaylandToplevel& t = toplevelWindow;
  t.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(connection.decorationManager, t.toplevel);
  zxdg_toplevel_decoration_v1_add_listener(t.decoration, &decorationListener, nullptr);
  zxdg_toplevel_decoration_v1_set_mode(t.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
}

void AskForFullScreen(bool full) {
  toplevelWindow.askedFullScreen = full;
  toplevelWindow.modeAsked = true;
  if (full) {
    xdg_toplevel_set_fullscreen(toplevelWindow.toplevel, nullptr);
  } else {
    xdg_toplevel_unset_fullscreen(toplevelWindow.toplevel);
    toplevelWindow.windowedSizeDue = true;
  }
}

// The window's own objects, in the order the protocol wants them gone: the
// toplevel's before its xdg_surface, which goes before the wl_surface.
void ReleaseToplevel() {
  WaylandToplevel& t = toplevelWindow;
  if (t.decoration) zxdg_toplevel_decoration_v1_destroy(t.decoration);
  if (t.toplevel) xdg_toplevel_destroy(t.toplevel);
  if (t.xdgSurface) xdg_surface_destroy(t.xdgSurface);
  ReleaseWindowGlobals();
}
}  // namespace

void FollowDescribedOutput(const WaylandOutput& output) {
  if (&output == ScaleOutput()) FollowOutputScale();
}

void ForgetGoneOutput(const WaylandOutput& output) {
  if (drawnSurface.shownOn == &output) drawnSurface.shownOn = nullptr;
  if (drawnSurface.placedOn == &output) drawnSurface.placedOn = nullptr;
}

void MakeLayerSurface(const CommandLine& commandLine, const WaylandOutput* named) {
  drawnSurface.placedOn = named ? named : OnlyOutput();
  MakeSurface();
  const uint32_t layer = commandLine.overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                             : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
  wl_output* output = named ? named->output : nullptr;
  zwlr_layer_surface_v1* s = zwlr_layer_shell_v1_get_layer_surface(connection.layerShell, drawnSurface.surface,
                                                                    output, layer, kSurfaceNamespace);
  drawnSurface.layerSurface = s;
  zwlr_layer_surface_v1_add_listener(s, &layerSurfaceListener, nullptr);
  zwlr_layer_surface_v1_set_size(s, 0, 0);
  zwlr_layer_surface_v1_set_anchor(s, kAllEdges);
  zwlr_layer_surface_v1_set_exclusive_zone(s, kCoverWholeOutput);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      s, commandLine.overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                             : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  AskForFirstSize();
}

void MakeToplevel(const CommandLine& commandLine) {
  WaylandToplevel& t = toplevelWindow;
  drawnSurface.placedOn = OnlyOutput();
  MakeSurface();
  t.xdgSurface = xdg_wm_base_get_xdg_surface(connection.wmBase, drawnSurface.surface);
  xdg_surface_add_listener(t.xdgSurface, &xdgSurfaceListener, nullptr);
  t.toplevel = xdg_surface_get_toplevel(t.xdgSurface);
  xdg_toplevel_add_listener(t.toplevel, &toplevelListener, nullptr);
  xdg_toplevel_set_title(t.toplevel, GetAppTitle());
  xdg_toplevel_set_app_id(t.toplevel, kAppId);
  AskForServerDecoration();
  // Asked before the first commit, so that a compositor that can make the
  // window full screen at once (weston does) draws no picture in another size.
  if (commandLine.windowed) {
    t.windowedSizeDue = true;
  } else {
    AskForFullScreen(true);
  }
  AskForFirstSize();
}

void StartDrawingOrFail(EglWanted wanted) {
  const int width = InPixels(drawnSurface.configuredWidth);
  const int height = InPixels(drawnSurface.configuredHeight);
  drawnSurface.eglWindow = wl_egl_window_create(drawnSurface.surface, width, height);
  CreateContextOrFail(connection.display, drawnSurface.eglWindow, wanted);
  FollowWindowSize(width, height);
}

void FollowFullScreenFlag() {
  if (!ControlInputOpen() || (fullScreen != 0) == toplevelWindow.askedFullScreen) return;
  AskForFullScreen(fullScreen != 0);
}

WindowSight SurfaceSight() {
  if (drawnSurface.shownOnCount == 0 && drawnSurface.shownOn) return WindowSight::kUnseen;
  return drawnSurface.frameDue ? WindowSight::kReady : WindowSight::kPacing;
}

void ShowSurfaceFrame() {
  drawnSurface.frameDue = false;
  drawnSurface.frameCallback = wl_surface_frame(drawnSurface.surface);
  wl_callback_add_listener(drawnSurface.frameCallback, &frameListener, nullptr);
  // Commits the picture together with the request for the next callback.
  SwapEglBuffers();
}

void ReleaseSurfaces() {
  ReleaseEgl();
  wl_egl_window_destroy(drawnSurface.eglWindow);
  if (drawnSurface.frameCallback) wl_callback_destroy(drawnSurface.frameCallback);
  if (drawnSurface.layerSurface) zwlr_layer_surface_v1_destroy(drawnSurface.layerSurface);
  ReleaseToplevel();
  wl_surface_destroy(drawnSurface.surface);
}

void ReleaseUnansweredSurfaces() {
  ReleaseToplevel();
  if (drawnSurface.surface) wl_surface_destroy(drawnSurface.surface);
}
