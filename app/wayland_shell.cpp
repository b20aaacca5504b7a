#include "app/wayland_shell.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/shell.h"
#include "sim/controls.h"
#include "state/clock.h"
#include "state/frame.h"
#include "state/printable_text.h"
#include "state/window.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {
constexpr int kFailureStatus = 1;
// Version 3 is the first whose surfaces take a buffer scale.
constexpr uint32_t kCompositorVersion = 3;
// Version 3 is the first whose layer shell can be destroyed; nothing later
// is needed.
constexpr uint32_t kLayerShellVersion = 3;
// Version 4 is the first whose outputs tell their names.
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kAllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// Reserves no room and ignores the room that panels reserve, so the picture
// reaches every edge of the output, under a bar or over it.
constexpr int32_t kCoverWholeOutput = -1;
constexpr const char* kSurfaceNamespace = "gravimorph";
// A compositor answers the first requests (the globals, the outputs' names,
// the first size) at once; one that has not within this long is hung, or
// never took the connection.
constexpr int kAnswerLimitSeconds = 5;

struct Output {
  wl_output* output = nullptr;
  std::string name;
  int32_t scale = 1;
};

// Everything the Wayland shell keeps, as a small Wayland client keeps one
// state: the globals it bound, its one surface and what the compositor said.
struct WaylandShell {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  uint32_t compositorVersion = 0;
  zwlr_layer_shell_v1* layerShell = nullptr;
  uint32_t layerShellVersion = 0;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layerSurface = nullptr;
  wl_egl_window* eglWindow = nullptr;
  wl_callback* frameCallback = nullptr;

  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  EGLSurface eglSurface = EGL_NO_SURFACE;

  bool takesInput = false;
  bool configured = false;
  bool surfaceClosed = false;
  bool compositorGone = false;
  // Set by the compositor's frame callback and by a new size: the next frame
  // is wanted. A surface that no one sees gets no callback and is not drawn.
  bool frameDue = true;
  // The output the surface is shown on, once the compositor says, and the
  // scale of the pictures drawn for it.
  const Output* shownOn = nullptr;
  // The output the surface must be shown on, known before the compositor
  // says: the one named, or the only one.
  const Output* placedOn = nullptr;
  // How many outputs show the surface now.
  int shownOnCount = 0;
  int32_t bufferScale = 1;
  uint32_t configuredWidth = 0;
  uint32_t configuredHeight = 0;
  // Where the pointer entered the overlay: the compositor may repeat that
  // position in a motion event, which is not the user moving it.
  wl_fixed_t pointerX = 0;
  wl_fixed_t pointerY = 0;
  // While the first answers are awaited: the frame clock's counter reading
  // at their time limit; 0 once they have come.
  int64_t answerDeadline = 0;
};
WaylandShell way;

[[noreturn]] void Fail(const std::string& message) { FailStart(kFailureStatus, message); }

// The display's name as the messages show it.
std::string DisplayName() {
  const char* name = getenv("WAYLAND_DISPLAY");
  return PrintableText(name && *name ? name : "wayland-0");
}

// A length of the surface in the output's own pixels, at the scale the
// pictures are drawn at.
int InPixels(uint32_t length) { return static_cast<int>(length) * way.bufferScale; }

// The next picture is drawn in the new size, in the output's own pixels;
// before the context exists there is nothing to resize yet.
void FollowSurfaceSize(uint32_t width, uint32_t height) {
  if (!way.eglWindow) return;
  const int pixelWidth = InPixels(width);
  const int pixelHeight = InPixels(height);
  wl_egl_window_resize(way.eglWindow, pixelWidth, pixelHeight, 0, 0);
  FollowWindowSize(pixelWidth, pixelHeight);
}

// The output whose scale the pictures are drawn at: the one the compositor
// says shows the surface or, until it says, the one it must show it on.
const Output* ScaleOutput() { return way.shownOn ? way.shownOn : way.placedOn; }

// On an output of scale 2 the configured size is half the output's pixels,
// and a picture of that size would be blown up and blurred: the picture is
// drawn at the output's scale instead.
void FollowOutputScale() {
  const bool scalable = way.compositorVersion >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION;
  const Output* output = ScaleOutput();
  const int32_t scale = output && scalable && output->scale > 0 ? output->scale : 1;
  if (scale == way.bufferScale || !way.surface) return;
  way.bufferScale = scale;
  wl_surface_set_buffer_scale(way.surface, scale);
  FollowSurfaceSize(way.configuredWidth, way.configuredHeight);
  way.frameDue = true;
}

// The first sign of the user ends the overlay the way Escape ends the
// program: with the fade. Later input must not start the fade afresh.
void EndOnUserInput() {
  if (fadeLevel >= 1.0f) StartExitFade();
}

// --- Input of the overlay --------------------------------------------------

void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  // The release of a key pressed before the overlay came is no new input.
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) EndOnUserInput();
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {
    .keymap = KeyboardKeymap,
    .enter = KeyboardEnter,
    .leave = KeyboardLeave,
    .key = KeyboardKey,
    .modifiers = KeyboardModifiers,
    .repeat_info = KeyboardRepeatInfo,
};

void PointerEnter(void*, wl_pointer* p, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  // No cursor over the picture.
  wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
  way.pointerX = x;
  way.pointerY = y;
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  if (x != way.pointerX || y != way.pointerY) EndOnUserInput();
}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) EndOnUserInput();
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) { EndOnUserInput(); }
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener = {
    .enter = PointerEnter,
    .leave = PointerLeave,
    .motion = PointerMotion,
    .button = PointerButton,
    .axis = PointerAxis,
    .frame = PointerFrame,
    .axis_source = PointerAxisSource,
    .axis_stop = PointerAxisStop,
    .axis_discrete = PointerAxisDiscrete,
    // Sent only to seats of version 8 on; named for the listener's layout.
    .axis_value120 = PointerAxisValue120,
};

void SeatCapabilities(void*, wl_seat* s, uint32_t capabilities) {
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !way.keyboard) {
    way.keyboard = wl_seat_get_keyboard(s);
    wl_keyboard_add_listener(way.keyboard, &keyboardListener, nullptr);
  }
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !way.pointer) {
    way.pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(way.pointer, &pointerListener, nullptr);
  }
}
void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {.capabilities = SeatCapabilities, .name = SeatName};

// --- Outputs and globals ---------------------------------------------------

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void* data, wl_output*) {
  if (data == ScaleOutput()) FollowOutputScale();
}
void OutputScale(void* data, wl_output*, int32_t scale) { static_cast<Output*>(data)->scale = scale; }
void OutputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener = {
    .geometry = OutputGeometry,
    .mode = OutputMode,
    .done = OutputDone,
    .scale = OutputScale,
    .name = OutputName,
    .description = OutputDescription,
};

template <typename T>
T* Bind(uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(way.registry, name, interface, std::min(offered, wanted)));
}

void RegistryGlobal(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    way.compositorVersion = std::min(version, kCompositorVersion);
    way.compositor = Bind<wl_compositor>(name, &wl_compositor_interface, version, kCompositorVersion);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    way.layerShellVersion = std::min(version, kLayerShellVersion);
    way.layerShell = Bind<zwlr_layer_shell_v1>(name, &zwlr_layer_shell_v1_interface, version,
                                           kLayerShellVersion);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto output = std::make_unique<Output>();
    output->output = Bind<wl_output>(name, &wl_output_interface, version, kOutputVersion);
    wl_output_add_listener(output->output, &outputListener, output.get());
    way.outputs.push_back(std::move(output));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && way.takesInput && !way.seat) {
    way.seat = Bind<wl_seat>(name, &wl_seat_interface, version, kSeatVersion);
    wl_seat_add_listener(way.seat, &seatListener, nullptr);
  }
}
void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {
    .global = RegistryGlobal,
    .global_remove = RegistryGlobalRemove,
};

// The output the user named, as the compositor's own tools print it; with
// no name, none, and the compositor chooses.
const Output* ChooseOutput(const std::string& wanted) {
  if (wanted.empty()) return nullptr;
  std::string known;
  for (const auto& output : way.outputs) {
    if (output->name == wanted) return output.get();
    if (!output->name.empty()) known += (known.empty() ? "" : ", ") + PrintableText(output->name);
  }
  Fail("the Wayland compositor has no output named '" + PrintableText(wanted) + "' (outputs: " +
       (known.empty() ? "none with a name" : known) + ")");
}

// Where the compositor has but one output, the surface is shown on it.
const Output* OnlyOutput() { return way.outputs.size() == 1 ? way.outputs.front().get() : nullptr; }

// --- The layer surface -----------------------------------------------------

void SurfaceEnter(void*, wl_surface*, wl_output* entered) {
  way.shownOnCount += 1;
  for (const auto& output : way.outputs) {
    if (output->output == entered) way.shownOn = output.get();
  }
  FollowOutputScale();
}
void SurfaceLeave(void*, wl_surface*, wl_output*) {
  if (way.shownOnCount > 0) way.shownOnCount -= 1;
}

const wl_surface_listener surfaceListener = {.enter = SurfaceEnter, .leave = SurfaceLeave};

void LayerSurfaceConfigure(void*, zwlr_layer_surface_v1* s, uint32_t serial, uint32_t width,
                           uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(s, serial);
  way.configured = true;
  if (width == 0 || height == 0) return;
  if (width == way.configuredWidth && height == way.configuredHeight) return;
  way.configuredWidth = width;
  way.configuredHeight = height;
  FollowSurfaceSize(width, height);
  // A new size needs a new picture even where no frame callback is due.
  way.frameDue = true;
}
void LayerSurfaceClosed(void*, zwlr_layer_surface_v1*) { way.surfaceClosed = true; }

const zwlr_layer_surface_v1_listener layerSurfaceListener = {
    .configure = LayerSurfaceConfigure,
    .closed = LayerSurfaceClosed,
};

void FrameDone(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  way.frameCallback = nullptr;
  way.frameDue = true;
}

const wl_callback_listener frameListener = {.done = FrameDone};

// --- The connection --------------------------------------------------------

void NoteConnectionEnd() {
  const int error = wl_display_get_error(way.display);
  if (error == 0) return;
  way.compositorGone = true;
  // A protocol error is this program's fault, not the compositor's end.
  if (error == EPROTO) fprintf(stderr, "gravimorph: the Wayland compositor reported a protocol error\n");
}

// How long a wait for the compositor may sleep: until the first answers'
// time limit while they are awaited, else until something comes.
int WaitLimitMs() {
  if (way.answerDeadline == 0) return -1;
  const int64_t left = way.answerDeadline - ReadCounter();
  if (left <= 0) return 0;
  // Rounded up, so that the wait does not wake just short of the limit.
  return static_cast<int>((left * 1000 + ReadCounterFrequency() - 1) / ReadCounterFrequency());
}

// Reads and handles what the compositor sent. With `block`, waits for it,
// unless a stop signal comes first or the first answers' time runs out.
void HandleEvents(bool block) {
  if (stopRequested) return;
  while (wl_display_prepare_read(way.display) != 0) {
    if (wl_display_dispatch_pending(way.display) < 0) return NoteConnectionEnd();
  }
  // A broken pipe is the compositor's end; libwayland leaves it for the
  // reading to find, which would never come when we stop here.
  if (wl_display_flush(way.display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(way.display);
    way.compositorGone = true;
    return NoteConnectionEnd();
  }
  if (block) WaitForInputOrStop(wl_display_get_fd(way.display), WaitLimitMs());
  pollfd ready = {wl_display_get_fd(way.display), POLLIN, 0};
  const int count = poll(&ready, 1, 0);
  if (count > 0 && (ready.revents & POLLIN)) {
    if (wl_display_read_events(way.display) < 0) return NoteConnectionEnd();
  } else {
    wl_display_cancel_read(way.display);
    if (count > 0) {
      // Hung up or broken without anything left to read.
      way.compositorGone = true;
      return;
    }
  }
  if (wl_display_dispatch_pending(way.display) < 0) NoteConnectionEnd();
}

// --- The first answers -----------------------------------------------------

void StopAnswerTimer() { way.answerDeadline = 0; }

// A compositor that hangs, or one that never took the connection, would keep
// the start waiting for ever: the waits until the first answers sleep no
// longer than this limit, which a stop also cuts short.
void StartAnswerTimer() {
  way.answerDeadline = ReadCounter() + kAnswerLimitSeconds * ReadCounterFrequency();
}

bool AnswerTimeRanOut() { return way.answerDeadline != 0 && ReadCounter() >= way.answerDeadline; }

// Handles the compositor's events until `answered` is set, or the surface or
// the connection has ended. A stop that comes meanwhile ends the program as
// it would later on; before the context exists nothing needs releasing.
void AwaitFirstAnswer(const bool& answered) {
  while (!answered && !way.surfaceClosed && !way.compositorGone) {
    if (stopRequested) EndProcess(0);
    if (AnswerTimeRanOut()) {
      Fail("the Wayland compositor '" + DisplayName() + "' did not answer within " +
           std::to_string(kAnswerLimitSeconds) + " seconds");
    }
    HandleEvents(true);
  }
}

void SyncDone(void* answered, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  *static_cast<bool*>(answered) = true;
}

const wl_callback_listener syncListener = {.done = SyncDone};

// What wl_display_roundtrip does, waiting in the wait above instead of in
// libwayland's own, which neither a stop nor the time limit ends.
void RoundTrip() {
  bool answered = false;
  wl_callback_add_listener(wl_display_sync(way.display), &syncListener, &answered);
  AwaitFirstAnswer(answered);
}

void ConnectOrFail() {
  // libwayland would add a complaint of its own to the one line.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (DisplayName()[0] != '/' && (!runtime || !*runtime)) {
    Fail("cannot connect to the Wayland display '" + DisplayName() + "': XDG_RUNTIME_DIR is not set");
  }
  way.display = wl_display_connect(nullptr);
  if (!way.display) Fail("cannot connect to the Wayland display '" + DisplayName() + "'");
  way.registry = wl_display_get_registry(way.display);
  wl_registry_add_listener(way.registry, &registryListener, nullptr);
  StartAnswerTimer();
  // The first round trip lists the globals, the second the outputs' names.
  RoundTrip();
  RoundTrip();
  if (way.compositorGone) Fail("lost the Wayland display '" + DisplayName() + "' while starting");
  if (!way.compositor) Fail("the Wayland display '" + DisplayName() + "' offers no wl_compositor");
  if (!way.layerShell) {
    Fail("the Wayland compositor does not offer the layer-shell protocol (zwlr_layer_shell_v1)");
  }
}

void MakeLayerSurface(const CommandLine& commandLine) {
  const Output* named = ChooseOutput(commandLine.output);
  way.placedOn = named ? named : OnlyOutput();
  way.surface = wl_compositor_create_surface(way.compositor);
  wl_surface_add_listener(way.surface, &surfaceListener, nullptr);
  const uint32_t layer = commandLine.overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                             : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
  wl_output* output = named ? named->output : nullptr;
  way.layerSurface = zwlr_layer_shell_v1_get_layer_surface(way.layerShell, way.surface, output, layer,
                                                       kSurfaceNamespace);
  zwlr_layer_surface_v1_add_listener(way.layerSurface, &layerSurfaceListener, nullptr);
  zwlr_layer_surface_v1_set_size(way.layerSurface, 0, 0);
  zwlr_layer_surface_v1_set_anchor(way.layerSurface, kAllEdges);
  zwlr_layer_surface_v1_set_exclusive_zone(way.layerSurface, kCoverWholeOutput);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      way.layerSurface, commandLine.overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                        : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  // Where the output is known, not even the first picture is blown up.
  FollowOutputScale();
  // The first commit carries no picture: it asks the compositor for a size.
  wl_surface_commit(way.surface);
  AwaitFirstAnswer(way.configured);
}

// An opaque picture: without alpha bits the translucent drawing cannot let
// what lies behind the surface show through. No multisampling, as in the
// saver's window, which keeps an all-day wallpaper cheap.
EGLConfig ChooseConfigOrFail() {
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_ALPHA_SIZE, 0, EGL_DEPTH_SIZE, 16, EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(way.eglDisplay, wanted, nullptr, 0, &count) || count == 0) {
    Fail("EGL offers no configuration for desktop OpenGL on Wayland");
  }
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  eglChooseConfig(way.eglDisplay, wanted, configs.data(), count, &count);
  for (EGLConfig config : configs) {
    EGLint alpha = 0;
    eglGetConfigAttrib(way.eglDisplay, config, EGL_ALPHA_SIZE, &alpha);
    if (alpha == 0) return config;
  }
  return configs.front();
}

// A desktop OpenGL context in the compatibility profile, where the fixed
// function pipeline that the drawing code uses lives.
void CreateContextOrFail() {
  way.eglDisplay = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, way.display, nullptr);
  if (way.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(way.eglDisplay, nullptr, nullptr)) {
    Fail("cannot start EGL on the Wayland display");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) Fail("EGL offers no desktop OpenGL");
  const EGLConfig config = ChooseConfigOrFail();
  way.eglContext = eglCreateContext(way.eglDisplay, config, EGL_NO_CONTEXT, nullptr);
  if (way.eglContext == EGL_NO_CONTEXT) Fail("cannot make an OpenGL context with EGL");
  way.eglWindow = wl_egl_window_create(way.surface, InPixels(way.configuredWidth), InPixels(way.configuredHeight));
  way.eglSurface = eglCreateWindowSurface(way.eglDisplay, config,
                                      reinterpret_cast<EGLNativeWindowType>(way.eglWindow), nullptr);
  if (way.eglSurface == EGL_NO_SURFACE || !eglMakeCurrent(way.eglDisplay, way.eglSurface, way.eglSurface, way.eglContext)) {
    Fail("cannot draw with OpenGL on the Wayland surface");
  }
  // The frame callbacks pace the drawing; EGL's own waiting for them would
  // block where a stop signal could not end it.
  eglSwapInterval(way.eglDisplay, 0);
  FollowWindowSize(InPixels(way.configuredWidth), InPixels(way.configuredHeight));
}

// A protocol error is this program's fault, a failure; the compositor's end
// is not. Read before the connection is freed.
bool ProtocolErrorSeen() {
  return way.compositorGone && wl_display_get_error(way.display) == EPROTO;
}

bool TakeWaylandEvents(bool wait) {
  HandleEvents(wait);
  return !way.surfaceClosed && !way.compositorGone;
}

// The compositor says where the surface is shown, not who covers it; a
// surface it has taken off every output is seen by no one.
WindowSight WaylandSight() {
  if (way.shownOnCount == 0 && way.shownOn) return WindowSight::kUnseen;
  return way.frameDue ? WindowSight::kReady : WindowSight::kPacing;
}

void ShowWaylandFrame() {
  way.frameDue = false;
  way.frameCallback = wl_surface_frame(way.surface);
  wl_callback_add_listener(way.frameCallback, &frameListener, nullptr);
  // Commits the picture together with the request for the next callback.
  eglSwapBuffers(way.eglDisplay, way.eglSurface);
}

int ReleaseWaylandSurface(int status) {
  eglMakeCurrent(way.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(way.eglDisplay, way.eglSurface);
  eglDestroyContext(way.eglDisplay, way.eglContext);
  eglTerminate(way.eglDisplay);
  wl_egl_window_destroy(way.eglWindow);
  if (way.frameCallback) wl_callback_destroy(way.frameCallback);
  zwlr_layer_surface_v1_destroy(way.layerSurface);
  wl_surface_destroy(way.surface);
  if (way.keyboard) wl_keyboard_destroy(way.keyboard);
  if (way.pointer) wl_pointer_destroy(way.pointer);
  if (way.seat) wl_seat_destroy(way.seat);
  for (const auto& output : way.outputs) wl_output_destroy(output->output);
  if (way.layerShellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
    zwlr_layer_shell_v1_destroy(way.layerShell);
  }
  wl_compositor_destroy(way.compositor);
  wl_registry_destroy(way.registry);
  const bool protocolError = ProtocolErrorSeen();
  wl_display_flush(way.display);
  wl_display_disconnect(way.display);
  return protocolError ? kFailureStatus : status;
}

// The compositor delivers the overlay's input through the seat, so Init has
// no controls to install; the wallpaper takes no input at all.
const WindowShell waylandWindowShell = {
    .takeInputAndScreen = TakeNothing,
    .hideCursor = TakeNothing,
    .currentWidth = RecordedWindowWidth,
    .currentHeight = RecordedWindowHeight,
    .greetsWithHelpHint = false,
    .takeEvents = TakeWaylandEvents,
    .sight = WaylandSight,
    .showFrame = ShowWaylandFrame,
    .release = ReleaseWaylandSurface,
};
}  // namespace

void RunWaylandShell(const CommandLine& commandLine) {
  BeginRun();
  way.takesInput = commandLine.overlay;
  ConnectOrFail();
  MakeLayerSurface(commandLine);
  // The first answers have come; later ones take as long as they take.
  StopAnswerTimer();
  // Nothing is drawn yet, so nothing needs releasing.
  if (!way.configured) EndProcess(ProtocolErrorSeen() ? kFailureStatus : 0);
  CreateContextOrFail();
  windowShell = &waylandWindowShell;
  StartRun(commandLine, kHostModeDefaultMaxFps);
  RunFrameLoop();
}
