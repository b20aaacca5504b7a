#include "support/gl_window.h"

#include <GL/freeglut.h>

#include "app/glut_shell.h"
#include "app/shell.h"

namespace {
int testWindow = 0;
void NoDisplay() {}
}  // namespace

void OpenTestWindow(int argc, char** argv) {
  if (testWindow != 0) return;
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

void ResizeTestWindow(int width, int height) {
  glutReshapeWindow(width, height);
  for (int i = 0; i < 2000; ++i) {
    glutMainLoopEvent();
    if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) break;
  }
  ReshapeCallback(width, height);
}
