#include "app/host_shell.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/shell.h"
#include "state/printable_text.h"
#include "state/program_message.h"
#include "state/window.h"

namespace {
constexpr const char* kRootNotShownMessage =
    "nothing shows the X root window on this display (XWayland shows none); where "
    "WAYLAND_DISPLAY is set, --wallpaper draws on Wayland itself";

// A window's place and size in its parent's coordinates, its border
// included, as wide as X gives them: a child may reach far past the window
// drawn into, beyond the 16 bits of an XRectangle.
struct Outline {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A child of the window drawn into, as far as covering that window goes.
struct ChildWindow {
  Outline outline;
  bool mapped = false;
  bool inputOutput = false;
};

// Everything the host shell keeps.
struct HostShell {
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  bool doubleBuffered = false;
  // Whether anyone can see the window: it is drawn into only then.
  bool viewable = false;
  bool fullyObscured = false;
  // The root (or a virtual root) hears of no VisibilityNotify when the
  // windows above it are its own children, so those are followed instead
  // and it counts as unseen while together they cover it whole.
  bool followsChildren = false;
  std::map<Window, ChildWindow> children;
  bool coveredByChildren = false;
  bool coverChanged = false;
  // Whether the real root has been seen to be shown; any other window is.
  bool shownSeen = true;
  // The real root, uncovered, was seen to be shown by nothing: the run ends.
  bool rootNeverShown = false;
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
         PrintableText(displayArgument.empty() ? environment : displayArgument) + "'";
}

std::string WindowIdText(Window window) {
  char id[32];
  snprintf(id, sizeof id, "0x%lx", window);
  return id;
}

// The window's children, bottom-most first; none once it is gone.
std::vector<Window> ChildrenOf(Window window) {
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> found;
  if (XQueryTree(host.display, window, &rootReturn, &parent, &children, &count)) {
    found.assign(children, children + count);
  }
  if (children) XFree(children);
  return found;
}

// Window managers that keep a virtual root of their own name it with this
// property on one of the real root's children.
Window FindVirtualRoot() {
  const Window root = DefaultRootWindow(host.display);
  const Atom virtualRoot = XInternAtom(host.display, "__SWM_VROOT", False);
  Window found = root;
  for (const Window child : ChildrenOf(root)) {
    if (found != root) break;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(host.display, child, virtualRoot, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && items == 1) {
      // Xlib hands a 32-bit property over as longs: one Window.
      found = *reinterpret_cast<Window*>(data);
    }
    if (data) XFree(data);
  }
  return found;
}

Window ChooseWindow(const CommandLine& commandLine) {
  if (commandLine.hasWindowId) return commandLine.windowId;
  if (const char* saverWindow = getenv("XSCREENSAVER_WINDOW")) {
    unsigned long id = 0;
    if (!ParseWindowId(saverWindow, id)) {
      FailStart(kUsageErrorStatus, std::string("XSCREENSAVER_WINDOW is not a window id: '") +
                                  PrintableText(saverWindow) + "'");
    }
    return id;
  }
  // A saver's window is kept on top, and VisibilityNotify tells of what comes
  // over it; the root lies under every window and is told of none.
  host.followsChildren = true;
  return FindVirtualRoot();
}

// Structure and visibility events only, to follow the window's size, whether
// it can be seen, and its end, and on the root its children and exposures
// too; no key or pointer events, which belong to the saver. Selected before
// the size is read, so that a resize in between is reported and not missed.
XWindowAttributes SelectEventsAndReadAttributesOrFail() {
  XWindowAttributes attributes = {};
  host.xErrorSeen = false;
  Status found = 0;
  if (host.window != 0) {
    const long rootEvents = host.followsChildren ? SubstructureNotifyMask | ExposureMask : NoEventMask;
    XSelectInput(host.display, host.window, StructureNotifyMask | VisibilityChangeMask | rootEvents);
    found = XGetWindowAttributes(host.display, host.window, &attributes);
  }
  XSync(host.display, False);
  if (!found || host.xErrorSeen) {
    FailStart(kUsageErrorStatus, "window " + WindowIdText(host.window) + " does not exist");
  }
  if (attributes.c_class == InputOnly) {
    FailStart(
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
    FailStart("the window's visual does not support OpenGL");
  }
  int doubleBuffer = 0;
  glXGetConfig(host.display, visual, GLX_DOUBLEBUFFER, &doubleBuffer);
  host.doubleBuffered = doubleBuffer != 0;
  host.context = glXCreateContext(host.display, visual, nullptr, True);
  if (!host.context) host.context = glXCreateContext(host.display, visual, nullptr, False);
  XFree(visual);
  if (!host.context || !glXMakeCurrent(host.display, host.window, host.context)) {
    FailStart("cannot draw with OpenGL into the window");
  }
}

Outline OutlineOf(int x, int y, int width, int height, int border) {
  return {x, y, width + 2 * border, height + 2 * border};
}

// Asks the server how a child lies; one already gone is forgotten, as its
// DestroyNotify would have it.
void LookUpChild(Window child) {
  XWindowAttributes attributes = {};
  if (!XGetWindowAttributes(host.display, child, &attributes)) {
    host.children.erase(child);
    return;
  }
  host.children[child] = {OutlineOf(attributes.x, attributes.y, attributes.width, attributes.height,
                                    attributes.border_width),
                          attributes.map_state != IsUnmapped, attributes.c_class == InputOutput};
}

// Once the children's events are selected, so that every change after the
// reading is reported and none is missed.
void ReadChildren() {
  for (const Window child : ChildrenOf(host.window)) LookUpChild(child);
}

// The window an event tells of: a child of the window drawn into, for the
// events that SubstructureNotifyMask brings, or else that window itself.
Window SubjectOf(const XEvent& event) {
  switch (event.type) {
    case CreateNotify: return event.xcreatewindow.window;
    case DestroyNotify: return event.xdestroywindow.window;
    case ReparentNotify: return event.xreparent.window;
    case MapNotify: return event.xmap.window;
    case UnmapNotify: return event.xunmap.window;
    case ConfigureNotify: return event.xconfigure.window;
    case GravityNotify: return event.xgravity.window;
    case CirculateNotify: return event.xcirculate.window;
    default: return event.xany.window;
  }
}

void ChangeChild(ChildWindow& child, const XEvent& event) {
  switch (event.type) {
    case MapNotify: child.mapped = true; break;
    case UnmapNotify: child.mapped = false; break;
    case ConfigureNotify: {
      const XConfigureEvent& c = event.xconfigure;
      child.outline = OutlineOf(c.x, c.y, c.width, c.height, c.border_width);
      break;
    }
    case GravityNotify:
      child.outline.x = event.xgravity.x;
      child.outline.y = event.xgravity.y;
      break;
    default: break;
  }
}

// Each event says how the child is now. Restacking (CirculateNotify) changes
// nothing: the order of the children does not change what they cover together.
void FollowChild(const XEvent& event) {
  const Window subject = SubjectOf(event);
  switch (event.type) {
    case CreateNotify: LookUpChild(subject); break;
    case DestroyNotify: host.children.erase(subject); break;
    case ReparentNotify:
      if (event.xreparent.parent == host.window) {
        LookUpChild(subject);
      } else {
        host.children.erase(subject);
      }
      break;
    case MapNotify:
    case UnmapNotify:
    case ConfigureNotify:
    case GravityNotify:
      if (const auto found = host.children.find(subject); found != host.children.end()) {
        ChangeChild(found->second, event);
      }
      break;
    default: return;
  }
  host.coverChanged = true;
}

// The part of an outline that lies on the window of the given size, which
// an X region's 16-bit rectangle holds; false when none does.
bool ClipToWindow(const Outline& outline, int width, int height, XRectangle& clipped) {
  const int left = std::max(outline.x, 0);
  const int top = std::max(outline.y, 0);
  const int right = std::min(outline.x + outline.width, width);
  const int bottom = std::min(outline.y + outline.height, height);
  if (right <= left || bottom <= top) return false;
  clipped = {static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(right - left),
             static_cast<unsigned short>(bottom - top)};
  return true;
}

// The window of the given size less every mapped InputOutput child's outline:
// nothing left, and nobody sees any of it.
bool ChildrenCover(int width, int height) {
  XRectangle whole = {0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
  Region uncovered = XCreateRegion();
  XUnionRectWithRegion(&whole, uncovered, uncovered);
  Region covering = XCreateRegion();
  for (const auto& [id, child] : host.children) {
    XRectangle onTheWindow = {};
    if (!child.mapped || !child.inputOutput || !ClipToWindow(child.outline, width, height, onTheWindow)) {
      continue;
    }
    XUnionRectWithRegion(&onTheWindow, covering, covering);
  }
  XSubtractRegion(uncovered, covering, uncovered);
  const bool covered = XEmptyRegion(uncovered);
  XDestroyRegion(covering);
  XDestroyRegion(uncovered);
  return covered;
}

// Clearing the whole window exposes what of it is shown. A rootless X server,
// XWayland's default, shows no root and keeps its visible part empty, so an
// uncovered root that nothing exposes is shown by nothing.
void LookWhetherRootIsShown() {
  XClearArea(host.display, host.window, 0, 0, 0, 0, True);
  XSync(host.display, False);
  XEvent exposure;
  while (XCheckTypedWindowEvent(host.display, host.window, Expose, &exposure)) host.shownSeen = true;
  if (host.shownSeen) return;
  // What came in meanwhile may have covered it: looked at again once followed.
  if (XPending(host.display) > 0) {
    host.coverChanged = true;
  } else {
    host.rootNeverShown = true;
  }
}

void FollowCover(int width, int height) {
  host.coverChanged = false;
  host.coveredByChildren = ChildrenCover(width, height);
  if (!host.coveredByChildren && !host.shownSeen) LookWhetherRootIsShown();
}

void HandleEvent(const XEvent& event) {
  if (event.xany.window != host.window) return;
  if (SubjectOf(event) != host.window) {
    FollowChild(event);
    return;
  }
  switch (event.type) {
    case ConfigureNotify:
      FollowWindowSize(event.xconfigure.width, event.xconfigure.height);
      host.coverChanged = true;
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
  if (host.coverChanged) FollowCover(RecordedWindowWidth(), RecordedWindowHeight());
  // A root that nothing shows ends the run as a window taken away would.
  return !host.windowGone && !host.rootNeverShown;
}

WindowSight HostWindowSight() {
  const bool seen = host.viewable && !host.fullyObscured && !host.coveredByChildren;
  return seen ? WindowSight::kReady : WindowSight::kUnseen;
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
  if (host.rootNeverShown) {
    SayProgramMessage(kRootNotShownMessage);
    return kFailureStatus;
  }
  return status;
}

// The saver owns the keyboard and the mouse: nothing to install, no full
// screen to enter, and the cursor is the saver's business.
const WindowShell hostWindowShell = {
    .installControlsAndEnterStartMode = DoNothing,
    .hideCursor = DoNothing,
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
  if (!host.display) FailStart(CannotOpenDisplayMessage(displayArgument));
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(EndOnLostServer);
  host.window = ChooseWindow(commandLine);
  const XWindowAttributes attributes = SelectEventsAndReadAttributesOrFail();
  // A window that is not mapped yet, or whose parent is not, waits for its
  // map. Whether others cover it cannot be asked, only told when it changes;
  // the root's own children can be read.
  host.viewable = attributes.map_state == IsViewable;
  if (host.followsChildren) {
    // A virtual root is a window like any other, shown where it is not covered.
    host.shownSeen = host.window != DefaultRootWindow(host.display);
    ReadChildren();
    FollowCover(attributes.width, attributes.height);
    if (host.rootNeverShown) FailStart(kRootNotShownMessage);
  }
  CreateContextFor(attributes);
  if (!FollowWindowSize(attributes.width, attributes.height)) {
    FailStart(WindowRefusal());
  }
  windowShell = &hostWindowShell;
  StartRun(commandLine, kHostModeDefaultMaxFps);
  RunFrameLoop();
}
