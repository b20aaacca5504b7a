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

namespace {
constexpr int kHostFailureStatus = 1;

Display* display = nullptr;
Window hostWindow = 0;
GLXContext context = nullptr;
bool doubleBuffered = false;
// Raised by the X error handler or a DestroyNotify: the saver has taken the
// window away and the program must end.
bool windowGone = false;
bool xErrorSeen = false;

// Errors on the vanished window are expected when the saver tears it down;
// recording them instead of Xlib's default report-and-abort lets the loop
// end cleanly.
int RecordXError(Display*, XErrorEvent* event) {
  xErrorSeen = true;
  if (event->resourceid == hostWindow || event->error_code == BadWindow ||
      event->error_code == BadDrawable) {
    windowGone = true;
  }
  return 0;
}

// The X server itself is gone: nothing is left to release or to draw on.
int EndOnLostServer(Display*) { _exit(0); }

[[noreturn]] void Fail(int status, const std::string& message) {
  fprintf(stderr, "gravimorph: %s\n", message.c_str());
  exit(status);
}

std::string DisplayName(const CommandLine& commandLine) {
  const auto& args = commandLine.glutArguments;
  std::string name;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-display") name = args[i + 1];
  }
  return name;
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
        type == XA_WINDOW && items == 1) {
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

XWindowAttributes ReadAttributesOrFail() {
  XWindowAttributes attributes = {};
  xErrorSeen = false;
  const Status found = hostWindow != 0 && XGetWindowAttributes(display, hostWindow, &attributes);
  XSync(display, False);
  if (!found || xErrorSeen) {
    char id[32];
    snprintf(id, sizeof id, "0x%lx", hostWindow);
    Fail(kUsageErrorStatus, std::string("window ") + id + " does not exist");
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

void FollowWindowSize(int width, int height) {
  windowWidth = static_cast<uint32_t>(width);
  windowHeight = static_cast<uint32_t>(height);
  glViewport(0, 0, width, height);
}

void HandlePendingEvents() {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == hostWindow) {
      FollowWindowSize(event.xconfigure.width, event.xconfigure.height);
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == hostWindow) {
      windowGone = true;
    }
  }
}

void ShowFrame() {
  if (doubleBuffered) {
    glXSwapBuffers(display, hostWindow);
  } else {
    glFlush();
  }
}

[[noreturn]] void EndHostMode() {
  Shutdown();
  glXMakeCurrent(display, None, nullptr);
  glXDestroyContext(display, context);
  XCloseDisplay(display);
  exit(0);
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
  InstallStopSignals();
  const std::string displayName = DisplayName(commandLine);
  display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!display) Fail(kHostFailureStatus, "cannot open the X display " + displayName);
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(EndOnLostServer);
  hostWindow = ChooseWindow(commandLine);
  const XWindowAttributes attributes = ReadAttributesOrFail();
  CreateContextFor(attributes);
  // Structure events only, to follow the window's size and its end; no key
  // or pointer events, which belong to the saver.
  XSelectInput(display, hostWindow, StructureNotifyMask);
  FollowWindowSize(attributes.width, attributes.height);
  windowShell = &hostWindowShell;
  StartClock();
  InitOrExit();
  ApplyStartOptions(commandLine);
  const int maxFps = commandLine.maxFps < 0 ? kHostModeDefaultMaxFps : commandLine.maxFps;
  while (!stopRequested && !windowGone) {
    HandlePendingEvents();
    if (windowGone) break;
    ReadFrameClock();
    if (!DrawFrame()) break;
    ShowFrame();
    XFlush(display);
    PaceFrame(maxFps);
  }
  EndHostMode();
}
