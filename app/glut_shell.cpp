#include "app/glut_shell.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/control_input.h"
#include "app/frame_loop.h"
#include "app/lifecycle.h"
#include "app/shell.h"
#include "overlay/title.h"
#include "sim/controls.h"
#include "state/clock.h"
#include "state/frame.h"
#include "state/window.h"

static_assert(kKeyLeft == GLUT_KEY_LEFT && kKeyUp == GLUT_KEY_UP && kKeyRight == GLUT_KEY_RIGHT &&
              kKeyDown == GLUT_KEY_DOWN && kLeftButton == GLUT_LEFT_BUTTON &&
              kButtonDown == GLUT_DOWN && kButtonUp == GLUT_UP);

namespace {
constexpr unsigned kDisplayModeWithoutMultisample = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;
constexpr int kDefaultWindowedWidth = 640;
constexpr int kDefaultWindowedHeight = 480;

// The size and place the window is made with: the start-up size at the top
// left, or with --window what -geometry asks for, its missing parts those of
// the 512 x 512 window at the top left. The explicit calls after glutInit
// would otherwise override the geometry freeglut read itself.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The corner a window manager keeps in place when it adds its frame.
  int gravity = NorthWestGravity;
};

// Everything the stand-alone shell keeps: GLUT keeps the rest.
struct GlutShell {
  // Set from the command line before the window opens.
  bool startWindowed = false;
  bool multisample = true;
  // GLUT's -geometry, the last one given; it places the window only with --window.
  std::string windowGeometry;
  // Cleared while the window is unmapped, iconified or fully covered, when no
  // one could see a frame.
  bool windowVisible = true;
  // The default keyboard's own full-screen flag, used only before Init
  // installs the controls.
  int preInitFullScreen = 0;
  // Set while the window has left full screen and still waits for its
  // windowed size.
  int windowedSizePending = 0;
  // The place of the window glutCreateWindow is making, only while it makes it.
  const Placement* windowBeingCreated = nullptr;
};
GlutShell glut;

void IgnoreMotion(int, int) {}
void IgnoreMouse(int, int, int, int) {}
void IgnoreSpecialKey(int, int, int) {}

// freeglut ends the process when asked for a visual the server lacks, so ask
// first and drop multisampling where it is not offered.
void ChooseDisplayMode() {
  glutInitDisplayMode(glut.multisample ? kDisplayMode : kDisplayModeWithoutMultisample);
  if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) glutInitDisplayMode(kDisplayModeWithoutMultisample);
}

// The corner that -geometry counts from, as ICCCM names it for the window
// manager: a negative offset counts from the right or bottom edge.
int GravityOfCorner(int given) {
  if (given & XNegative) return (given & YNegative) ? SouthEastGravity : NorthEastGravity;
  return (given & YNegative) ? SouthWestGravity : NorthWestGravity;
}

Placement ChoosePlacement() {
  Placement place{0, 0, static_cast<int>(windowWidth), static_cast<int>(windowHeight)};
  if (!glut.startWindowed || glut.windowGeometry.empty()) return place;
  unsigned width = kWindowedSize;
  unsigned height = kWindowedSize;
  const int given = XParseGeometry(glut.windowGeometry.c_str(), &place.x, &place.y, &width, &height);
  place.width = width > 0 ? static_cast<int>(width) : kWindowedSize;
  place.height = height > 0 ? static_cast<int>(height) : kWindowedSize;
  // A negative offset counts from the screen's right or bottom edge.
  if (given & XNegative) place.x += glutGet(GLUT_SCREEN_WIDTH) - place.width;
  if (given & YNegative) place.y += glutGet(GLUT_SCREEN_HEIGHT) - place.height;
  place.gravity = GravityOfCorner(given);
  return place;
}

Placement PlaceWindow() {
  const Placement place = ChoosePlacement();
  glutInitWindowSize(place.width, place.height);
  // Without a window manager freeglut's full screen keeps the offset of the
  // window's unplaced position (-1, -1), leaving it one pixel off the screen.
  glutInitWindowPosition(place.x, place.y);
  return place;
}

// Without a window manager (the window's parent is the root) freeglut's full
// screen moves the window by minus its offset from the screen's corner
// instead of to the corner, so a window placed elsewhere goes to the corner
// first, in a pass of its own. Under a window manager freeglut asks it for
// full screen and the window stays where it is until then.
bool MoveToTheCornerFirst() {
  Display* display = glXGetCurrentDisplay();
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, glXGetCurrentDrawable(), &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  if (parent != root || (glutGet(GLUT_WINDOW_X) == 0 && glutGet(GLUT_WINDOW_Y) == 0)) return false;
  glutPositionWindow(0, 0);
  return true;
}
}  // namespace

// glutCreateWindow hands the window manager's properties to this call with no
// class and no gravity, then maps the window and waits for it before it
// returns, so whatever the program set afterwards came too late for a window
// manager, which reads them at the map. Desktops match a window to its
// launcher's desktop entry (StartupWMClass) by the class, and a window placed
// from the right or bottom needs the gravity to keep its frame on the screen.
// The dynamic linker binds freeglut's call to this definition in the program
// before libX11's, so it adds both to the window being created and passes
// everything on to libX11's.
extern "C" void XSetWMProperties(Display* display, Window window, XTextProperty* windowName,
                                 XTextProperty* iconName, char** argv, int argc, XSizeHints* sizeHints,
                                 XWMHints* wmHints, XClassHint* classHints) {
  static const auto xlibSetWMProperties =
      reinterpret_cast<decltype(&XSetWMProperties)>(dlsym(RTLD_NEXT, "XSetWMProperties"));
  if (!glut.windowBeingCreated) {
    xlibSetWMProperties(display, window, windowName, iconName, argv, argc, sizeHints, wmHints, classHints);
    return;
  }
  XSizeHints placed = sizeHints ? *sizeHints : XSizeHints{};
  placed.flags |= PWinGravity;
  placed.win_gravity = glut.windowBeingCreated->gravity;
  char name[] = "gravimorph";
  char className[] = "Gravimorph";
  XClassHint named = {name, className};
  xlibSetWMProperties(display, window, windowName, iconName, argv, argc, &placed, wmHints,
                      classHints ? classHints : &named);
}

namespace {

// While no one can see the window: sleep until the X server has something
// for it (a map, an exposure, a key) or a stop signal comes. freeglut's own
// sleep, which it takes when no idle callback is set, would not do: after a
// signal's EINTR it goes straight back to select() without calling the
// program, so a stop would wait for the next X event, and a timer to look at
// the flag would wake the program for nothing.
void WaitForTheWindowOrAStop() {
  Display* display = glXGetCurrentDisplay();
  if (stopRequested || XPending(display) > 0) return;
  WaitForInputOrStop(ConnectionNumber(display));
}

void InstallControlsAndEnterStartMode() {
  OpenControlInput();
  glutKeyboardFunc(InputCharacter);
  glutSpecialFunc(InputSpecialKey);
  glutMouseFunc(InputButton);
  glutMotionFunc(nullptr);
  if (glut.startWindowed) {
    fullScreen = 0;
    // A window placed by -geometry already has its size.
    if (glut.windowGeometry.empty()) glutReshapeWindow(kWindowedSize, kWindowedSize);
  } else {
    glutFullScreen();
  }
}

void HideGlutCursor() { glutSetCursor(GLUT_CURSOR_NONE); }
int GlutWindowWidth() { return glutGet(GLUT_WINDOW_WIDTH); }
int GlutWindowHeight() { return glutGet(GLUT_WINDOW_HEIGHT); }

// GLUT runs the loop itself and delivers its events to the callbacks, so
// there is nothing to take here; only the idle callback waits, itself.
bool TakeGlutEvents(bool) { return true; }
WindowSight GlutWindowSight() {
  return glut.windowVisible ? WindowSight::kReady : WindowSight::kUnseen;
}
void SwapGlutBuffers() { glutSwapBuffers(); }
}  // namespace

const WindowShell glutWindowShell = {
    .installControlsAndEnterStartMode = InstallControlsAndEnterStartMode,
    .hideCursor = HideGlutCursor,
    .currentWidth = GlutWindowWidth,
    .currentHeight = GlutWindowHeight,
    .greetsWithHelpHint = true,
    .takeEvents = TakeGlutEvents,
    .sight = GlutWindowSight,
    .showFrame = SwapGlutBuffers,
    // The window is GLUT's, and goes with the process.
    .release = DoNothing,
};

void InitWindow(int argc, char** argv) {
  glutInit(&argc, argv);
  ChooseDisplayMode();
  const Placement place = PlaceWindow();
  glut.windowBeingCreated = &place;
  glutCreateWindow(GetAppTitle());
  glut.windowBeingCreated = nullptr;
}

void RegisterShellCallbacks() {
  glutReshapeFunc(ReshapeCallback);
  glutDisplayFunc(DisplayCallback);
  glutIdleFunc(IdleCallback);
  glutMotionFunc(IgnoreMotion);
  glutMouseFunc(IgnoreMouse);
  glutKeyboardFunc(DefaultKeyboardCallback);
  glutSpecialFunc(IgnoreSpecialKey);
  glutWindowStatusFunc(WindowStatusCallback);
}

void Quit() { EndRun(0); }

void ReshapeCallback(int width, int height) { FollowWindowSize(width, height); }

void DisplayCallback() { DrawAndShowFrame(); }

void IdleCallback() {
  EndRunIfStoppedOrRefused();
  const bool windowChanging = ApplyWindowMode();
  if (FrameWanted()) {
    glutPostRedisplay();
  } else if (!windowChanging) {
    // A change just asked for is carried out in the next pass, not after the
    // next event.
    WaitForTheWindowOrAStop();
  }
}

void WindowStatusCallback(int state) {
  glut.windowVisible = state == GLUT_FULLY_RETAINED || state == GLUT_PARTIALLY_RETAINED;
}

void DefaultKeyboardCallback(unsigned char key, int, int) {
  if (key == kEscapeKey) Quit();
  if (key == 'F' || key == 'f') {
    glut.preInitFullScreen = !glut.preInitFullScreen;
    if (glut.preInitFullScreen) {
      glutFullScreen();
    } else {
      glutReshapeWindow(kDefaultWindowedWidth, kDefaultWindowedHeight);
    }
  }
}

bool ApplyWindowMode() {
  const bool windowIsFullScreen = glutGet(GLUT_FULL_SCREEN) != 0;
  if (fullScreen && !windowIsFullScreen) {
    glut.windowedSizePending = 0;
    if (!MoveToTheCornerFirst()) glutFullScreen();
  } else if (!fullScreen && windowIsFullScreen) {
    // Leaving full screen makes freeglut restore the size from before it;
    // asked for in the same pass, 512 x 512 would lose to that restore, so it
    // is asked for on the next pass.
    glutLeaveFullScreen();
    glut.windowedSizePending = 1;
  } else if (!fullScreen && glut.windowedSizePending) {
    glut.windowedSizePending = 0;
    glutReshapeWindow(kWindowedSize, kWindowedSize);
  } else {
    return false;
  }
  return true;
}

void RunGlutShell(const CommandLine& commandLine) {
  glut.startWindowed = commandLine.windowed;
  glut.multisample = !commandLine.noMultisample;
  glut.windowGeometry = GlutOptionValue(commandLine, "-geometry");
  windowShell = &glutWindowShell;
  BeginRun();
  // glutInit may remove the options it takes, so it gets a copy it can edit.
  std::vector<char*> glutArgv;
  for (const std::string& argument : commandLine.glutArguments) {
    glutArgv.push_back(const_cast<char*>(argument.c_str()));
  }
  glutArgv.push_back(nullptr);
  // Before Init nothing needs releasing: a stop that came during start-up
  // ends the program here, or in the first pass of the main loop after Init.
  if (stopRequested) EndProcess(0);
  InitWindow(static_cast<int>(glutArgv.size()) - 1, glutArgv.data());
  RegisterShellCallbacks();
  StartRun(commandLine, 0);
  glutMainLoop();
  Quit();
}
