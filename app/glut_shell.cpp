#include "app/glut_shell.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <vector>

#include "app/command_line.h"
#include "app/lifecycle.h"
#include "app/shell.h"
#include "sim/controls.h"

namespace {
constexpr unsigned kDisplayModeWithoutMultisample = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;
constexpr int kDefaultWindowedWidth = 640;
constexpr int kDefaultWindowedHeight = 480;

// Set from the command line before the window opens.
bool startWindowed = false;
int maxFramesPerSecond = 0;

void IgnoreMotion(int, int) {}
void IgnoreMouse(int, int, int, int) {}
void IgnoreSpecialKey(int, int, int) {}

// freeglut ends the process when asked for a visual the server lacks, so ask
// first and drop multisampling where it is not offered.
void ChooseDisplayMode() {
  glutInitDisplayMode(kDisplayMode);
  if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) glutInitDisplayMode(kDisplayModeWithoutMultisample);
}

void InstallControlsAndEnterStartMode() {
  glutKeyboardFunc(HandleKey);
  glutSpecialFunc(HandleSpecialKey);
  glutMouseFunc(HandleMouse);
  glutMotionFunc(nullptr);
  if (startWindowed) {
    fullScreen = 0;
    glutReshapeWindow(kWindowedSize, kWindowedSize);
  } else {
    glutFullScreen();
  }
}

void HideGlutCursor() { glutSetCursor(GLUT_CURSOR_NONE); }
int GlutWindowWidth() { return glutGet(GLUT_WINDOW_WIDTH); }
int GlutWindowHeight() { return glutGet(GLUT_WINDOW_HEIGHT); }
}  // namespace

const WindowShell glutWindowShell = {
    InstallControlsAndEnterStartMode, HideGlutCursor, GlutWindowWidth, GlutWindowHeight, true,
};

void InitWindow(int argc, char** argv) {
  glutInit(&argc, argv);
  ChooseDisplayMode();
  glutInitWindowSize(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
  // Without a window manager freeglut's full screen keeps the offset of the
  // window's unplaced position (-1, -1), leaving it one pixel off the screen.
  glutInitWindowPosition(0, 0);
  glutCreateWindow(GetAppTitle());
}

void RegisterShellCallbacks() {
  glutReshapeFunc(ReshapeCallback);
  glutDisplayFunc(DisplayCallback);
  glutIdleFunc(IdleCallback);
  glutMotionFunc(IgnoreMotion);
  glutMouseFunc(IgnoreMouse);
  glutKeyboardFunc(DefaultKeyboardCallback);
  glutSpecialFunc(IgnoreSpecialKey);
}

void Quit() {
  Shutdown();
  exit(0);
}

void ReshapeCallback(int width, int height) {
  windowWidth = static_cast<uint32_t>(width);
  windowHeight = static_cast<uint32_t>(height);
  glViewport(0, 0, width, height);
}

void DisplayCallback() {
  ReadFrameClock();
  if (!DrawFrame()) Quit();
  glutSwapBuffers();
  PaceFrame(maxFramesPerSecond);
}

void IdleCallback() {
  if (stopRequested) Quit();
  ApplyWindowMode();
  glutPostRedisplay();
}

void DefaultKeyboardCallback(unsigned char key, int, int) {
  if (key == 27) Quit();
  if (key == 'F' || key == 'f') {
    preInitFullScreen = !preInitFullScreen;
    if (preInitFullScreen) {
      glutFullScreen();
    } else {
      glutReshapeWindow(kDefaultWindowedWidth, kDefaultWindowedHeight);
    }
  }
}

void RunGlutShell(const CommandLine& commandLine) {
  startWindowed = commandLine.windowed;
  maxFramesPerSecond = commandLine.maxFps < 0 ? 0 : commandLine.maxFps;
  PreInitOrExit();
  // glutInit may remove the options it takes, so it gets a copy it can edit.
  std::vector<char*> glutArgv;
  for (const std::string& argument : commandLine.glutArguments) {
    glutArgv.push_back(const_cast<char*>(argument.c_str()));
  }
  glutArgv.push_back(nullptr);
  InitWindow(static_cast<int>(glutArgv.size()) - 1, glutArgv.data());
  RegisterShellCallbacks();
  InstallStopSignals();
  StartClock();
  InitOrExit();
  ApplyStartOptions(commandLine);
  glutMainLoop();
  Quit();
}
