#pragma once
// The EGL side of the Wayland shell: the display over the Wayland
// connection, the configuration, a desktop OpenGL context and the window
// surface drawn into, on the wl_egl_window that app/wayland_surfaces.h makes.

struct wl_display;
struct wl_egl_window;

// The configuration asked for: what freeglut asks GLX for with
// GLUT_MULTISAMPLE, and the depth X gives, for the window; none and 16 for
// the layer surface.
struct EglWanted {
  int samples = 0;
  int depthSize = 16;
};

// Makes the context current on `window`, or fails saying what EGL lacks.
void CreateContextOrFail(wl_display* display, wl_egl_window* window, EglWanted wanted);
// Commits the picture drawn.
void SwapEglBuffers();
// The context and its surface let go, before the window they drew on.
void ReleaseEgl();
