#include "app/host_shell.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/lifecycle.h"
#include "app/shell.h"
#include "state/clock.h"
#include "state/window.h"

namespace {
constexpr int kHostFailureStatus = 1;

Display* display = nullptr;
Window hostWindow = 0;
GLXContext context = nullptr;
bool doubleBuffered = false;
// Whether anyone can see the window: it is drawn into only then.
bool hostWindowViewable = false;
bool hostWindowFullyObscured = false;
// Raised by the X error handler or a DestroyNotify: the saver has taken the
// window away and the program must end.
bool windowGone = false;
bool xErrorSeen = false;

// Errors naming the host window are expected when the saver tears it down;
// recording them instead of Xlib's default report-and-abort lets the loop
// end cleanly. An error about any other window, one of the root's children
// that vanished while the virtual root was looked for, say, is no such end.
int RecordXError(Display*, XErrorEvent* event) {
  xErrorSeen = true;
  if (event->resourceid == hostWindow) windowGone = true;
  return 0;
}

// The X server itself is gone: nothing is left to release or to draw on.
int EndOnLostServer(Display*) { _exit(0); }

[[noreturn]] void Fail(int status, const std::string& message) {
  fprintf(stderr, "gravimorph: %s\n", message.c_str());
  exit(status);
}

std::string CannotOpenDisplayMessage(const std::string& displayArgument) {
  const char* environment = getenv("DISPLAY");
  if (displayArgument.empty() && (!environment || !*environment)) {
    return "cannot open the X display: DISPLAY is not set and -display is not given";
  }
  return "cannot open the X display '" +
         (displayArgument.empty() ? std::string(environment) : displayArgument) + "'";
}

std::string WindowIdText(Window window) {
  char id[32];
  snprintf(id, sizeof id, "0x%lx", window);
  return id;
}

// Window managers that keep a virtual root of their own name it with this
// property on one of the real root's children.
Window FindVirtualRoot() {
  const Window root = DefaultRootWindow(display);
  const Atom virtualRoot = XInternAtom(display, "__SWM_VROOT", False);
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = root;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return root;
  for (unsigned i = 0; i < count && found == root; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], virtualRoot, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && items == 1) {
      // Xlib hands a 32-bit property over as longs: one Window.
      found = *reinterpret_cast<Window*>(data);
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

Window ChooseWindow(const CommandLine& commandLine) {
  if (commandLine.hasWindowId) return commandLine.windowId;
  if (const char* saverWindow = getenv("XSCREENSAVER_WINDOW")) {
    unsigned long id = 0;
    if (!ParseWindowId(saverWindow, id)) {
      Fail(kUsageErrorStatus, std::string("XSCREENSAVER_WINDOW is not a window id: '") +
                                  saverWindow + "'");
    }
    return id;
  }
  return FindVirtualRoot();
}

// Structure and visibility events only, to follow the window's size, whether
// it can be seen, and its end; no key or pointer events, which belong to the
// saver. Selected before the size is read, so that a resize in between is
// reported and not missed.
XWindowAttributes SelectEventsAndReadAttributesOrFail() {
  XWindowAttributes attributes = {};
  xErrorSeen = false;
  Status found = 0;
  if (hostWindow != 0) {
    XSelectInput(display, hostWindow, StructureNotifyMask | VisibilityChangeMask);
    found = XGetWindowAttributes(display, hostWindow, &attributes);
  }
  XSync(display, False);
  if (!found || xErrorSeen) {
    Fail(kUsageErrorStatus, "window " + WindowIdText(hostWindow) + " does not exist");
  }
  if (attributes.c_class == InputOnly) {
    Fail(kHostFailureStatus,
         "window " + WindowIdText(hostWindow) + " is an InputOnly window, which cannot be drawn into");
  }
  return attributes;
}

std::string TooLargeMessage(int width, int height) {
  GLint largest[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  return "the window is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, larger than the " + std::to_string(largest[0]) + " x " +
         std::to_string(largest[1]) + " that OpenGL can draw into here";
}

// The window's visual is fixed by whoever made the window, so GL must use
// exactly that visual: double buffered if it is, and without multisampling,
// which cannot be added to a window we did not create.
void CreateContextFor(const XWindowAttributes& attributes) {
  XVisualInfo wanted = {};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int matches = 0;
  XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &wanted, &matches);
  int usesGl = 0;
  if (!visual || glXGetConfig(display, visual, GLX_USE_GL, &usesGl) != 0 || !usesGl) {
    Fail(kHostFailureStatus, "the window's visual does not support OpenGL");
  }
  int doubleBuffer = 0;
  glXGetConfig(display, visual, GLX_DOUBLEBUFFER, &doubleBuffer);
  doubleBuffered = doubleBuffer != 0;
  context = glXCreateContext(display, visual, nullptr, True);
  if (!context) context = glXCreateContext(display, visual, nullptr, False);
  XFree(visual);
  if (!context || !glXMakeCurrent(display, hostWindow, context)) {
    Fail(kHostFailureStatus, "cannot draw with OpenGL into the window");
  }
}

[[noreturn]] void EndHostMode(int status, const std::string& message = "");

void HandleEvent(const XEvent& event) {
  if (event.xany.window != hostWindow) return;
  switch (event.type) {
    case ConfigureNotify:
      if (!FollowWindowSize(event.xconfigure.width, event.xconfigure.height)) {
        EndHostMode(kHostFailureStatus, TooLargeMessage(event.xconfigure.width, event.xconfigure.height));
      }
      break;
    case DestroyNotify: windowGone = true; break;
    case UnmapNotify: hostWindowViewable = false; break;
    case MapNotify: hostWindowViewable = true; break;
    // Sent only while the window is viewable; covering it entirely by
    // other windows, a lock dialog's or another program's, hides it too.
    case VisibilityNotify:
      hostWindowViewable = true;
      hostWindowFullyObscured = event.xvisibility.state == VisibilityFullyObscured;
      break;
    default: break;
  }
}

void HandlePendingEvents() {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    HandleEvent(event);
  }
}

bool HostWindowShown() { return hostWindowViewable && !hostWindowFullyObscured; }

// Nothing is drawn that nobody sees, and nothing is done until the X server
// says something has changed (or a stop signal comes).
void WaitForNextEvent() {
  if (!stopRequested && XPending(display) == 0) WaitForInputOrStop(ConnectionNumber(display));
}

void ShowFrame() {
  if (doubleBuffered) {
    glXSwapBuffers(display, hostWindow);
  } else {
    glFlush();
  }
}

void EndHostMode(int status, const std::string& message) {
  Shutdown();
  glXMakeCurrent(display, None, nullptr);
  glXDestroyContext(display, context);
  XCloseDisplay(display);
  if (!message.empty()) fprintf(stderr, "gravimorph: %s\n", message.c_str());
  exit(status);
}

// The saver owns the keyboard and the mouse: nothing to install, no full
// screen to enter, and the cursor is the saver's business.
void TakeNothing() {}
int HostWindowWidth() { return static_cast<int>(windowWidth); }
int HostWindowHeight() { return static_cast<int>(windowHeight); }

const WindowShell hostWindowShell = {TakeNothing, TakeNothing, HostWindowWidth, HostWindowHeight,
                                     false};
}  // namespace

void RunHostShell(const CommandLine& commandLine) {
  PreInitOrExit();
  const std::string displayArgument = GlutOptionValue(commandLine, "-display");
  display = XOpenDisplay(displayArgument.empty() ? nullptr : displayArgument.c_str());
  if (!display) Fail(kHostFailureStatus, CannotOpenDisplayMessage(displayArgument));
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(EndOnLostServer);
  hostWindow = ChooseWindow(commandLine);
  const XWindowAttributes attributes = SelectEventsAndReadAttributesOrFail();
  // A window that is not mapped yet, or whose parent is not, waits for its
  // map. Whether others cover it cannot be asked, only told when it changes.
  hostWindowViewable = attributes.map_state == IsViewable;
  CreateContextFor(attributes);
  if (!FollowWindowSize(attributes.width, attributes.height)) {
    Fail(kHostFailureStatus, TooLargeMessage(attributes.width, attributes.height));
  }
  windowShell = &hostWindowShell;
  StartClock();
  InitOrExit();
  ApplyStartOptions(commandLine);
  const int maxFps = commandLine.maxFps < 0 ? kHostModeDefaultMaxFps : commandLine.maxFps;
  while (!stopRequested && !windowGone) {
    HandlePendingEvents();
    if (stopRequested || windowGone) break;
    if (!HostWindowShown()) {
      WaitForNextEvent();
      continue;
    }
    ReadFrameClock();
    if (!DrawFrame()) break;
    ShowFrame();
    XFlush(display);
    PaceFrame(maxFps);
  }
  EndHostMode(0);
}
