#include "tests/support/gl_window.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/glut_shell.h"
#include "state/window.h"
#include "tools/window_size.h"

namespace {
constexpr std::chrono::seconds kWindowSizeTimeout{60};
// The first poll that shows the size is enough: the tests draw after it.
constexpr int kSettledPolls = 1;

int testWindow = 0;
void NoDisplay() {}
}  // namespace

void OpenTestWindow(int argc, char** argv) {
  if (testWindow != 0) return;
  windowShell = &glutWindowShell;
  InitWindow(argc, argv);
  testWindow = glutGetWindow();
  glutDisplayFunc(NoDisplay);
  glutReshapeFunc(ReshapeCallback);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  PumpEvents();
}

void PumpEvents() {
  for (int i = 0; i < 5; ++i) glutMainLoopEvent();
}

bool ResizeTestWindow(int width, int height) {
  // The reshape callback runs only when the size changes, and a test may have
  // set the size globals itself: start from the window as it is.
  ReshapeCallback(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
  const bool sized = BringWindowToSize(width, height, kSettledPolls, kWindowSizeTimeout);
  ReshapeCallback(width, height);
  return sized;
}

bool WaitForWindowSize(int width, int height) {
  const auto deadline = std::chrono::steady_clock::now() + kWindowSizeTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    glutMainLoopEvent();
    if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void EnsureWindowSize(int width, int height) {
  if (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height) {
    // freeglut answers the first reshape of a full-screen window by restoring
    // the size from before full screen, so leave full screen first.
    glutLeaveFullScreen();
    PumpEvents();
    ASSERT_TRUE(ResizeTestWindow(width, height)) << width << " x " << height;
    // Mesa's software drawable picks up a new window size at a buffer swap.
    glutSwapBuffers();
  }
  ReshapeCallback(width, height);
}
