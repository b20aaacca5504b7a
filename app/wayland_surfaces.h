#pragma once
// The Wayland shell's one surface, in one of its two forms: a layer-shell
// surface on one output, behind the windows or over them, or the stand-alone
// program's xdg-shell toplevel with the compositor's frame asked for through
// xdg-decoration. Either way its size, its scale, the output it is shown on,
// the frame callbacks that pace the drawing, and the EGL context drawn with.

#include <cstdint>

#include "app/wayland_connection.h"
#include "app/wayland_egl.h"
#include "state/window.h"

struct CommandLine;
struct wl_callback;
struct wl_egl_window;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct zxdg_toplevel_decoration_v1;

// The surface and what the compositor said of it, which live as long as the
// drawing does.
struct WaylandSurface {
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layerSurface = nullptr;
  wl_egl_window* eglWindow = nullptr;
  wl_callback* frameCallback = nullptr;
  bool configured = false;
  bool closed = false;
  // Set by the compositor's frame callback and by a new size: the next frame
  // is wanted. A surface that no one sees gets no callback and is not drawn.
  bool frameDue = true;
  // The output the surface is shown on, once the compositor says, and the
  // scale of the pictures drawn for it.
  const WaylandOutput* shownOn = nullptr;
  // The output the surface must be shown on, known before the compositor
  // says: the one named, or the only one.
  const WaylandOutput* placedOn = nullptr;
  // How many outputs show the surface now.
  int shownOnCount = 0;
  int32_t bufferScale = 1;
  uint32_t configuredWidth = 0;
  uint32_t configuredHeight = 0;
};
extern WaylandSurface drawnSurface;

// The stand-alone window: an xdg-shell toplevel in place of the layer
// surface, with the full-screen switch that the GLUT window has.
struct WaylandToplevel {
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  // What the compositor's last toplevel configure proposed; the xdg_surface
  // configure that follows it applies it.
  int32_t proposedWidth = 0;
  int32_t proposedHeight = 0;
  bool proposedFullScreen = false;
  // Tiled or maximised: the size is the compositor's to choose.
  bool proposedFixedSize = false;
  // The mode last asked of the compositor, which the controls' `fullScreen`
  // is brought in step with, and whether the compositor has yet to grant it.
  bool askedFullScreen = false;
  bool modeAsked = false;
  // Just left full screen: the next size that is the program's to choose is
  // the 512 x 512 window's.
  bool windowedSizeDue = false;
  // What the window's close button does; the shell's, which knows the controls.
  void (*closeRequested)() = nullptr;
  // A close request that came before the controls could take it, delivered
  // once they are installed.
  bool closePending = false;
};
extern WaylandToplevel toplevelWindow;

// What the surface does with the outputs' news (app/wayland_connection.h's
// hooks): follows the scale of the output it is on, and forgets one gone.
void FollowDescribedOutput(const WaylandOutput& output);
void ForgetGoneOutput(const WaylandOutput& output);

// The layer surface, on `named` or where the compositor puts it, its first
// size awaited.
void MakeLayerSurface(const CommandLine& commandLine, const WaylandOutput* named);
// The toplevel, full screen unless --windowed, its first size awaited.
void MakeToplevel(const CommandLine& commandLine);
// The EGL window of the configured size and the context drawing into it.
void StartDrawingOrFail(EglWanted wanted);
// Brings the window in step with the controls' `fullScreen`, as the GLUT
// shell does on every idle pass.
void FollowFullScreenFlag();

// The compositor says where the surface is shown, not who covers it; a
// surface it has taken off every output is seen by no one.
WindowSight SurfaceSight();
// The picture drawn, committed with the request for the next callback.
void ShowSurfaceFrame();
// The context and the surface let go, in the order the protocol wants.
void ReleaseSurfaces();
// What was asked of a compositor that never answered, let go.
void ReleaseUnansweredSurfaces();
