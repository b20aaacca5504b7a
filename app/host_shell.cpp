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
#include "app/frame_loop.h"
#include "app/shell.h"
#include "state/window.h"

namespace {
constexpr int kHostFailureStatus = 1;

// Everything the host shell keeps.
struct HostShell {
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  bool doubleBuffered = false;
  // Whether anyone can see the window: it is drawn into only then.
  bool viewable = false;
  bool fullyObscured = false;
  // Raised by the X error handler or a DestroyNotify: the saver has taken the
  // window away and the program must end.
  bool windowGone = false;
  bool xErrorSeen = false;
};
HostShell host;

// Errors naming the host window are expected when the saver tears it down;
// recording them instead of Xlib's default report-and-abort lets the loop
// end cleanly. An error about any other window, one of the root's children
// that vanished while the virtual root was looked for, say, is no such end.
int RecordXError(Display*, XErrorEvent* event) {
  host.xErrorSeen = true;
  if (event->resourceid == host.window) host.windowGone = true;
  return 0;
}

// The X server itself is gone: nothing is left to release or to draw on.
int EndOnLostServer(Display*) { _exit(0); }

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
  const Window root = DefaultRootWindow(host.display);
  const Atom virtualRoot = XInternAtom(host.display, "__SWM_VROOT", False);
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = root;
  if (!XQueryTree(host.display, root, &rootReturn, &parent, &children, &count)) return root;
  for (unsigned i = 0; i < count && found == root; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(host.display, children[i], virtualRoot, 0, 1, False, XA_WINDOW, &type,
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
      FailStart(kUsageErrorStatus, std::string("XSCREENSAVER_WINDOW is not a window id: '") +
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
  host.xErrorSeen = false;
  Status found = 0;
  if (host.window != 0) {
    XSelectInput(host.display, host.window, StructureNotifyMask | VisibilityChangeMask);
    found = XGetWindowAttributes(host.display, host.window, &attributes);
  }
  XSync(host.display, False);
  if (!found || host.xErrorSeen) {
    FailStart(kUsageErrorStatus, "window " + WindowIdText(host.window) + " does not exist");
  }
  if (attributes.c_class == InputOnly) {
    FailStart(kHostFailureStatus,
         "window " + WindowIdText(host.window) + " is an InputOnly window, which cannot be drawn into");
  }
  return attributes;
}

// The window's visual is fixed by whoever made the window, so GL must use
// exactly that visual: double buffered if it is, and without multisampling,
// which cannot be added to a window we did not create.
void CreateContextFor(const XWindowAttributes& attributes) {
  XVisualInfo wanted = {};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int matches = 0;
  XVisualInfo* visual = XGetVisualInfo(host.display, VisualIDMask, &wanted, &matches);
  int usesGl = 0;
  if (!visual || glXGetConfig(host.display, visual, GLX_USE_GL, &usesGl) != 0 || !usesGl) {
    FailStart(kHostFailureStatus, "the window's visual does not support OpenGL");
  }
  int doubleBuffer = 0;
  glXGetConfig(host.display, visual, GLX_DOUBLEBUFFER, &doubleBuffer);
  host.doubleBuffered = doubleBuffer != 0;
  host.context = glXCreateContext(host.display, visual, nullptr, True);
  if (!host.context) host.context = glXCreateContext(host.display, visual, nullptr, False);
  XFree(visual);
  if (!host.context || !glXMakeCurrent(host.display, host.window, host.context)) {
    FailStart(kHostFailureStatus, "cannot draw with OpenGL into the window");
  }
}

void HandleEvent(const XEvent& event) {
  if (event.xany.window != host.window) return;
  switch (event.type) {
    case ConfigureNotify:
      FollowWindowSize(event.xconfigure.width, event.xconfigure.height);
      break;
    case DestroyNotify: host.windowGone = true; break;
    case UnmapNotify: host.viewable = false; break;
    case MapNotify: host.viewable = true; break;
    // Sent only while the window is viewable; covering it entirely by
    // other windows, a lock dialog's or another program's, hides it too.
    case VisibilityNotify:
      host.viewable = true;
      host.fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
      break;
    default: break;
  }
}

// Nothing is done until the X server says something has changed (or a stop
// signal comes); then everything it said is handled.
bool TakeHostEvents(bool wait) {
  if (wait && !stopRequested && XPending(host.display) == 0) {
    WaitForInputOrStop(ConnectionNumber(host.display));
  }
  while (XPending(host.display) > 0 && !host.windowGone && WindowRefusal().empty()) {
    XEvent event;
    XNextEvent(host.display, &event);
    HandleEvent(event);
  }
  return !host.windowGone;
}

WindowSight HostWindowSight() {
  return host.viewable && !host.fullyObscured ? WindowSight::kReady : WindowSight::kUnseen;
}

void ShowHostFrame() {
  if (host.doubleBuffered) {
    glXSwapBuffers(host.display, host.window);
  } else {
    glFlush();
  }
  XFlush(host.display);
}

int ReleaseHostWindow(int status) {
  glXMakeCurrent(host.display, None, nullptr);
  glXDestroyContext(host.display, host.context);
  XCloseDisplay(host.display);
  return status;
}

// The saver owns the keyboard and the mouse: nothing to install, no full
// screen to enter, and the cursor is the saver's business.
const WindowShell hostWindowShell = {
    .takeInputAndScreen = TakeNothing,
    .hideCursor = TakeNothing,
    .currentWidth = RecordedWindowWidth,
    .currentHeight = RecordedWindowHeight,
    .greetsWithHelpHint = false,
    .takeEvents = TakeHostEvents,
    .sight = HostWindowSight,
    .showFrame = ShowHostFrame,
    .release = ReleaseHostWindow,
};
}  // namespace

void RunHostShell(const CommandLine& commandLine) {
  BeginRun();
  const std::string displayArgument = GlutOptionValue(commandLine, "-display");
  host.display = XOpenDisplay(displayArgument.empty() ? nullptr : displayArgument.c_str());
  if (!host.display) FailStart(kHostFailureStatus, CannotOpenDisplayMessage(displayArgument));
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(EndOnLostServer);
  host.window = ChooseWindow(commandLine);
  const XWindowAttributes attributes = SelectEventsAndReadAttributesOrFail();
  // A window that is not mapped yet, or whose parent is not, waits for its
  // map. Whether others cover it cannot be asked, only told when it changes.
  host.viewable = attributes.map_state == IsViewable;
  CreateContextFor(attributes);
  if (!FollowWindowSize(attributes.width, attributes.height)) {
    FailStart(kHostFailureStatus, WindowRefusal());
  }
  windowShell = &hostWindowShell;
  StartRun(commandLine, kHostModeDefaultMaxFps);
  RunFrameLoop();
}
