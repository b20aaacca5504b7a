/*
 * Sets up windows of several kinds on a test X server and reads the server's GL viewport limit.
 * The window classes each keep a connection open, and their windows live exactly as long as it
 * does: no window is destroyed singly, closing the connection removes them. RootChildren can do
 * this early through Vanish, after which its other methods have no connection to use.
 * LargestViewport needs nothing kept and cleans up before it returns.
 */
#include "tests/host/x_tools.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/x_record.h"

namespace e2e {

RootChildren::RootChildren(const XServer& server) : display_(OpenDisplayOf(server)) {}

RootChildren::~RootChildren() { Vanish(); }

unsigned long RootChildren::Root() const { return DefaultRootWindow(display_); }

unsigned long RootChildren::MakeInputOutput() {
  // Never mapped, so it exists by id without being seen. One by one is the smallest size X
  // accepts.
  const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XSync(display_, False);
  return window;
}

unsigned long RootChildren::MakeInputOnly() {
  // An InputOnly window must have depth 0 and no border; CopyFromParent is 0 and fits as the
  // depth.
  const Window window = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, CopyFromParent,
                                      InputOnly, CopyFromParent, 0, nullptr);
  XSync(display_, False);
  return window;
}

void RootChildren::SetWindowProperty(unsigned long window, const std::string& name, int format,
                                     unsigned long value) {
  // Xlib takes each format's items as chars, shorts or longs.
  const unsigned char byte = static_cast<unsigned char>(value);
  const unsigned short shortValue = static_cast<unsigned short>(value);
  const long longValue = static_cast<long>(value);
  // The value is cut to the item size: 0x12345 is stored as 0x45 with format 8, as 0x2345 with 16
  // and whole with 32. Format 32 needs a long even where that is 64 bits wide, as Xlib steps
  // through such data in longs.
  const void* item = format == 8 ? static_cast<const void*>(&byte)
                     : format == 16 ? static_cast<const void*>(&shortValue)
                                    : static_cast<const void*>(&longValue);
  XChangeProperty(display_, window, XInternAtom(display_, name.c_str(), False), XA_WINDOW, format,
                  PropModeReplace, static_cast<const unsigned char*>(item), 1);
  XSync(display_, False);
}

void RootChildren::Vanish() {
  if (!display_) return;
  XCloseDisplay(display_);
  // Lets the destructor call this again without closing twice.
  display_ = nullptr;
}

ManagedWindow::ManagedWindow(const XServer& server, bool fullScreen, int width, int height)
    : display_(OpenDisplayOf(server)), fullScreen_(fullScreen) {
  const int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, WhitePixel(display_, screen));
  XStoreName(display_, window_, "another program's window");
  // The state is set before mapping because a window manager reads it when the window is mapped;
  // later changes have to be requested by a message to the root window.
  if (fullScreen) {
    const Atom state = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&state), 1);
  }
  XMapWindow(display_, window_);
  // Only the request is known to be handled here. A window manager may still have to map and place
  // the window, which is what IsInPlace checks.
  XSync(display_, False);
}

ManagedWindow::~ManagedWindow() { XCloseDisplay(display_); }

bool ManagedWindow::IsInPlace() const {
  XWindowAttributes attributes = {};
  if (!XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable) return false;
  if (!fullScreen_) return true;
  int x = 0;
  int y = 0;
  Window child = 0;
  // A window manager may put the window inside a frame, which makes its own x and y relative to
  // that frame; translating its corner gives the position on the screen. On a 1024x768 screen it
  // must be at 0,0 and measure 1024x768.
  XTranslateCoordinates(display_, window_, attributes.root, 0, 0, &x, &y, &child);
  const Screen* screen = attributes.screen;
  return x == 0 && y == 0 && attributes.width == WidthOfScreen(screen) && attributes.height == HeightOfScreen(screen);
}

OverrideRedirectWindow::OverrideRedirectWindow(const XServer& server, int x, int y, int width, int height,
                                               int border)
    : display_(OpenDisplayOf(server)) {
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes = {};
  // Keeps a window manager from moving, resizing or framing the window. The border lies outside
  // the given size: width 100 with border 5 covers 110 pixels.
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display_, screen);
  attributes.border_pixel = BlackPixel(display_, screen);
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), static_cast<unsigned>(border), CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel,
                          &attributes);
  XMapRaised(display_, window_);
  XSync(display_, False);
}

OverrideRedirectWindow::~OverrideRedirectWindow() { XCloseDisplay(display_); }

ViewportSize LargestViewport(const XServer& server) {
  Display* display = OpenDisplayOf(server);
  int attributes[] = {GLX_RGBA, None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (!visual) {
    XCloseDisplay(display);
    throw std::runtime_error("the X server offers no GLX visual");
  }
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes windowAttributes = {};
  windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  const Window window = XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                      CWColormap, &windowAttributes);
  GLXContext context = glXCreateContext(display, visual, nullptr, True);
  ViewportSize largest;
  // GL limits can be read only with a current context, which is why a window is made though it is
  // never mapped.
  if (context && glXMakeCurrent(display, window, context)) {
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    largest = {dims[0], dims[1]};
    // Released first, since a context that is still current is not destroyed until it is let go.
    glXMakeCurrent(display, None, nullptr);
  }
  if (context) glXDestroyContext(display, context);
  XDestroyWindow(display, window);
  XFreeColormap(display, windowAttributes.colormap);
  XFree(visual);
  XCloseDisplay(display);
  // Checked after the cleanup, so the connection is closed on this failure too.
  if (largest.width <= 0) throw std::runtime_error("cannot read GL_MAX_VIEWPORT_DIMS");
  return largest;
}

std::string WindowIdText(unsigned long window) {
  char text[32];
  // Hexadecimal with prefix, so 4194305 becomes 0x400001. Even a 64-bit id takes 18 characters and
  // fits.
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

}  // namespace e2e
