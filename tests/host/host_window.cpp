/*
 * Puts a window on a test X server, reads its pixels back, and times the drawing that covers it.
 * Each class opens an X connection of its own and closes it in its destructor, so its resources
 * last no longer than the object. HostWindow takes depth, visual and colour map from one
 * ChooseVisual result, and Capture later splits pixels by that visual's masks. Requests whose
 * effect must be there for other clients are followed by XSync, since Xlib otherwise only buffers
 * them.
 */
#include "tests/host/host_window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tests/support/x_record.h"

namespace e2e {
namespace {

// The visual a saver would hand to the program, with the colour map a
// window in a non-default visual needs.
XVisualInfo ChooseVisual(Display* display, WindowVisual kind) {
  const int screen = DefaultScreen(display);
  XVisualInfo wanted = {};
  if (kind == WindowVisual::kDefault) {
    wanted.visualid = XVisualIDFromVisual(DefaultVisual(display, screen));
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (!found) throw std::runtime_error("the default visual has no visual info");
    // The structure is copied so the list can be freed at once; the Visual it points to belongs to
    // the display connection and stays valid.
    const XVisualInfo info = *found;
    XFree(found);
    return info;
  }
  // GLX_DOUBLEBUFFER stands alone, while GLX_DEPTH_SIZE takes the 16 after it as a minimum; None
  // ends the list.
  int doubleBuffered[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, None};
  int singleBuffered[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, None};
  XVisualInfo* found = glXChooseVisual(
      display, screen, kind == WindowVisual::kGlxDoubleBuffered ? doubleBuffered : singleBuffered);
  if (!found) throw std::runtime_error("the X server offers no such GLX visual");
  const XVisualInfo info = *found;
  XFree(found);
  if (kind == WindowVisual::kGlxSingleBuffered) {
    int isDouble = 0;
    glXGetConfig(display, const_cast<XVisualInfo*>(&info), GLX_DOUBLEBUFFER, &isDouble);
    if (isDouble) throw std::runtime_error("glXChooseVisual gave a double-buffered visual");
  }
  return info;
}

std::uint8_t ChannelOf(unsigned long pixel, unsigned long mask) {
  return ChannelFromMask(static_cast<std::uint32_t>(pixel), static_cast<std::uint32_t>(mask));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, WindowVisual visual) {
  switch (visual) {
    case WindowVisual::kDefault: return out << "default visual";
    case WindowVisual::kGlxDoubleBuffered: return out << "double-buffered GLX visual";
    case WindowVisual::kGlxSingleBuffered: return out << "single-buffered GLX visual";
  }
  return out;
}

// --- HostWindow ----------------------------------------------------------------

HostWindow::HostWindow(const XServer& server, int width, int height, WindowVisual visual)
    : display_(OpenDisplayOf(server)) {
  const XVisualInfo info = ChooseVisual(display_, visual);
  const Window root = DefaultRootWindow(display_);
  colormap_ = XCreateColormap(display_, root, info.visual, AllocNone);
  XSetWindowAttributes attributes = {};
  // A window whose depth differs from the root's cannot inherit the root's colour map or border,
  // so both are set explicitly; leaving either out can end in a BadMatch error.
  attributes.colormap = colormap_;
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  attributes.border_pixel = 0;
  window_ = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, info.depth, InputOutput, info.visual,
                          CWColormap | CWBackPixel | CWBorderPixel, &attributes);
  XStoreName(display_, window_, "saver window");
  XMapRaised(display_, window_);
  XSync(display_, False);
}

HostWindow::~HostWindow() {
  // Does nothing if the test already destroyed the window. The connection goes last because both
  // releases are sent over it.
  Destroy();
  if (colormap_) XFreeColormap(display_, colormap_);
  XCloseDisplay(display_);
}

std::string HostWindow::IdText() const {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window_);
  return text;
}

void HostWindow::Resize(int width, int height) {
  XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display_, False);
}

void HostWindow::Destroy() {
  if (!window_) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  // Zero marks the window as gone: a second Destroy returns early and Capture throws.
  window_ = 0;
}

Image HostWindow::Capture() const {
  if (!window_) throw std::runtime_error("the host window has been destroyed");
  XWindowAttributes attributes = {};
  // The size is asked of the server on each call, so a capture after Resize covers the new area.
  XGetWindowAttributes(display_, window_, &attributes);
  XImage* shot = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!shot) throw std::runtime_error("XGetImage failed on the host window");
  // XDestroyImage is a macro, so it cannot be handed over as a deleter.
  std::unique_ptr<XImage, void (*)(XImage*)> owned(shot, [](XImage* image) { XDestroyImage(image); });
  Image image;
  image.width = attributes.width;
  image.height = attributes.height;
  // Three bytes per pixel, row by row from the top: in a 640 wide picture, pixel x=2, y=1 starts
  // at (640 + 2) * 3 = 1926. The factors are widened first so the product is not computed in int.
  image.rgb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.rgb.push_back(ChannelOf(pixel, attributes.visual->red_mask));
      image.rgb.push_back(ChannelOf(pixel, attributes.visual->green_mask));
      image.rgb.push_back(ChannelOf(pixel, attributes.visual->blue_mask));
    }
  }
  return image;
}

// --- VanishedWindowId ------------------------------------------------------------

VanishedWindowId::VanishedWindowId(const XServer& server) : display_(OpenDisplayOf(server)) {
  // The connection stays open after the window is destroyed, because closing it would let the
  // server give the same id range to another client.
  id_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display_, id_);
  XSync(display_, False);
}

VanishedWindowId::~VanishedWindowId() { XCloseDisplay(display_); }

// --- FrameCounter ----------------------------------------------------------------

FrameCounter::FrameCounter(const XServer& server, unsigned long windowId)
    : display_(OpenDisplayOf(server)), window_(windowId) {
  int errorBase = 0;
  // The server assigns extension event numbers at run time, so the base must be asked for before
  // any event can be recognised. A throwing constructor runs no destructor, hence the explicit
  // close below.
  if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase)) {
    XCloseDisplay(display_);
    throw std::runtime_error("the X server has no DAMAGE extension");
  }
  // Raw rectangles: one report per drawing request, never merged with the
  // next one as the other levels do until the damage is taken away.
  XDamageCreate(display_, window_, XDamageReportRawRectangles);
  // Once this returns the server is already watching, so drawing by a program started afterwards
  // is reported.
  XSync(display_, False);
}

// Closing the connection frees the damage object; destroying it first would
// be an X error once the window, and with it the object, is gone.
FrameCounter::~FrameCounter() { XCloseDisplay(display_); }

std::vector<unsigned long> FrameCounter::TakeFrameTimes() {
  std::vector<unsigned long> times;
  // Brings in the reports the server has sent so far. False keeps them queued; True would discard
  // them.
  XSync(display_, False);
  // XNextEvent blocks on an empty queue, so it is called only while something is pending.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != damageEventBase_ + XDamageNotify) continue;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    // Compared with the window size carried in the same event, so it still holds after a resize.
    // In a 640x480 window a 640x480 area at 0,0 counts, while a 640x479 one is taken off the queue
    // and dropped.
    const bool wholeWindow = damage.area.x == 0 && damage.area.y == 0 &&
                             damage.area.width == damage.geometry.width &&
                             damage.area.height == damage.geometry.height;
    if (wholeWindow) times.push_back(damage.timestamp);
  }
  return times;
}

}  // namespace e2e
