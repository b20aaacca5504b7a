/*
 * Finds a pixel format for the shell's window, sets it and makes an OpenGL context current on the
 * calling thread. A multisampled format is tried first, through a probe window; 0 from that search
 * means none was found or asked for, and ChoosePixelFormat then picks a plain one. The window
 * class must be registered and `shell.window` created before CreateContextOrFail runs. The device
 * context and the GL context stay in `shell`, where DeleteContext finds the latter.
 */
#include "app/win32_wgl_context.h"

#include "app/win32_shell_state.h"

#include <GL/gl.h>
#include <GL/wglext.h>

#include "app/frame_loop.h"
#include "app/win32_console.h"
#include "app/win32_test_hooks.h"

namespace win32 {
namespace {
constexpr int kSamples = 4;
constexpr int kDepthBits = 24;

PIXELFORMATDESCRIPTOR DescribeWantedFormat() {
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 24;
  format.cDepthBits = kDepthBits;
  format.iLayerType = PFD_MAIN_PLANE;
  return format;
}

int AskForMultisampledFormat(HDC dc) {
  // WGL hands out every entry point as a PROC, to be cast to its real type.
  const auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
      reinterpret_cast<void (*)()>(wglGetProcAddress("wglChoosePixelFormatARB")));
  if (choose == nullptr) return 0;
  // Pairs of attribute and value, ended by the lone 0.
  const int attributes[] = {
      WGL_DRAW_TO_WINDOW_ARB, GL_TRUE, WGL_SUPPORT_OPENGL_ARB, GL_TRUE, WGL_DOUBLE_BUFFER_ARB, GL_TRUE,
      WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB, WGL_COLOR_BITS_ARB, 24, WGL_DEPTH_BITS_ARB, kDepthBits,
      WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, kSamples, 0};
  int format = 0;
  UINT count = 0;
  // The call can succeed and still match nothing, so the count is checked too.
  if (!choose(dc, attributes, nullptr, 1, &format, &count) || count == 0) return 0;
  return format;
}

// The multisampled formats are offered only through WGL_ARB_pixel_format,
// whose entry point needs a current context, and a window takes only one
// pixel format in its life: a throwaway window and context ask for it.
// 0 where the driver offers none.
int ChooseMultisampledFormat() {
  const HWND probe = CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     shell.instance, nullptr);
  if (probe == nullptr) return 0;
  const HDC dc = GetDC(probe);
  const PIXELFORMATDESCRIPTOR wanted = DescribeWantedFormat();
  int format = 0;
  // If ChoosePixelFormat finds nothing it gives 0, SetPixelFormat then fails, and `format` stays
  // 0.
  if (SetPixelFormat(dc, ChoosePixelFormat(dc, &wanted), &wanted)) {
    if (const HGLRC context = wglCreateContext(dc)) {
      if (wglMakeCurrent(dc, context)) format = AskForMultisampledFormat(dc);
      // Leaves no context current, so the probe's can be deleted before its window goes.
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context);
    }
  }
  ReleaseDC(probe, dc);
  DestroyWindow(probe);
  return format;
}
}  // namespace

void CreateContextOrFail() {
  shell.dc = GetDC(shell.window);
  PIXELFORMATDESCRIPTOR format = DescribeWantedFormat();
  int chosen = shell.multisample ? ChooseMultisampledFormat() : 0;
  if (chosen != 0) {
    // The number decides the format; the descriptor is refilled to describe that one, not the one
    // wished for.
    DescribePixelFormat(shell.dc, chosen, sizeof format, &format);
  } else {
    chosen = ChoosePixelFormat(shell.dc, &format);
  }
  // The window's format can't be changed once set, so the choice between multisampled and plain is
  // settled before this.
  if (chosen == 0 || !SetPixelFormat(shell.dc, chosen, &format)) {
    FailStart("found no OpenGL pixel format for the window: " + LastErrorText("SetPixelFormat"));
  }
  shell.context = wglCreateContext(shell.dc);
  if (shell.context == nullptr || !wglMakeCurrent(shell.dc, shell.context)) {
    FailStart("could not make an OpenGL context: " + LastErrorText("wglCreateContext"));
  }
  TestLog("context %s, %d samples", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
          chosen != 0 && shell.multisample ? kSamples : 0);
}

void DeleteContext() {
  wglMakeCurrent(nullptr, nullptr);
  // Null when no context was made.
  if (shell.context != nullptr) wglDeleteContext(shell.context);
}

}  // namespace win32
