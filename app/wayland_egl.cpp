#include "app/wayland_egl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <vector>

#include "app/frame_loop.h"

namespace {
// What EGL made, which lives as long as the drawing does.
struct EglState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  // The configuration's samples, given up where EGL offers none, and depth bits.
  EGLint samples = 0;
  EGLint depthSize = 16;
};
EglState egl;

// An opaque picture: without alpha bits the translucent drawing cannot let
// what lies behind the surface show through. No multisampling, as in the
// saver's window, which keeps an all-day wallpaper cheap.
// The window asks for multisampling as the GLUT window does, and does
// without it where EGL offers none.
EGLConfig ChooseConfigOrFail() {
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_ALPHA_SIZE, 0, EGL_DEPTH_SIZE, egl.depthSize,
                           EGL_SAMPLE_BUFFERS, egl.samples > 0 ? 1 : 0, EGL_SAMPLES, egl.samples, EGL_NONE};
  EGLint count = 0;
  if ((!eglChooseConfig(egl.display, wanted, nullptr, 0, &count) || count == 0) && egl.samples > 0) {
    egl.samples = 0;
    return ChooseConfigOrFail();
  }
  if (count == 0) FailStart("EGL offers no configuration for desktop OpenGL on Wayland");
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  eglChooseConfig(egl.display, wanted, configs.data(), count, &count);
  for (EGLConfig config : configs) {
    EGLint alpha = 0;
    eglGetConfigAttrib(egl.display, config, EGL_ALPHA_SIZE, &alpha);
    if (alpha == 0) return config;
  }
  return configs.front();
}
}  // namespace

// A desktop OpenGL context in the compatibility profile, where the fixed
// function pipeline that the drawing code uses lives.
void CreateContextOrFail(wl_display* display, wl_egl_window* window, EglWanted wanted) {
  egl.samples = wanted.samples;
  egl.depthSize = wanted.depthSize;
  egl.display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
  if (egl.display == EGL_NO_DISPLAY || !eglInitialize(egl.display, nullptr, nullptr)) {
    FailStart("cannot start EGL on the Wayland display");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) FailStart("EGL offers no desktop OpenGL");
  const EGLConfig config = ChooseConfigOrFail();
  egl.context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, nullptr);
  if (egl.context == EGL_NO_CONTEXT) FailStart("cannot make an OpenGL context with EGL");
  egl.surface = eglCreateWindowSurface(egl.display, config, reinterpret_cast<EGLNativeWindowType>(window), nullptr);
  if (egl.surface == EGL_NO_SURFACE || !eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context)) {
    FailStart("cannot draw with OpenGL on the Wayland surface");
  }
  // The frame callbacks pace the drawing; EGL's own waiting for them would
  // block where a stop signal could not end it.
  eglSwapInterval(egl.display, 0);
}

void SwapEglBuffers() { eglSwapBuffers(egl.display, egl.surface); }

void ReleaseEgl() {
  eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(egl.display, egl.surface);
  eglDestroyContext(egl.display, egl.context);
  eglTerminate(egl.display);
}
