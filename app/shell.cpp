#include "app/shell.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "app/clock.h"
#include "app/lifecycle.h"
#include "sim/controls.h"

uint32_t windowWidth = 640;
uint32_t windowHeight = 480;
int64_t counterFrequency = 0;
int64_t counterStart = 0;
uint32_t elapsedMs = 0;
int preInitFullScreen = 0;

namespace {
constexpr unsigned kDisplayModeWithoutMultisample = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;
constexpr int kDefaultWindowedWidth = 640;
constexpr int kDefaultWindowedHeight = 480;

void IgnoreMotion(int, int) {}
void IgnoreMouse(int, int, int, int) {}
void IgnoreSpecialKey(int, int, int) {}

// freeglut ends the process when asked for a visual the server lacks, so ask
// first and drop multisampling where it is not offered.
void ChooseDisplayMode() {
  glutInitDisplayMode(kDisplayMode);
  if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) glutInitDisplayMode(kDisplayModeWithoutMultisample);
}
}  // namespace

bool PreInit() { return true; }

const char* GetAppTitle() { return "Gravimorph"; }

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

void StartClock() {
  counterFrequency = ReadCounterFrequency();
  counterStart = ReadCounter();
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
  const int64_t now = ReadCounter();
  elapsedMs = CounterToElapsedMs(now, counterStart, counterFrequency);
  if (!DrawFrame()) Quit();
  glutSwapBuffers();
}

void IdleCallback() {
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

int RunShell(int argc, char** argv) {
  if (!PreInit()) {
    printf("App returned false on PreInit(), we shouldn't really continue.\n");
    exit(0);
  }
  InitWindow(argc, argv);
  RegisterShellCallbacks();
  StartClock();
  if (!Init()) {
    printf("App failed to initialize.\n");
    exit(0);
  }
  glutMainLoop();
  Quit();
}
