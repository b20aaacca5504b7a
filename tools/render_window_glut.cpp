// The frame renderer's window on X: the stand-alone program's GLUT window.
#include "tools/render_window.h"

#include <GL/freeglut.h>

#include <chrono>

#include "app/glut_shell.h"
#include "state/window.h"
#include "tools/window_size.h"

namespace {
// The window must keep the requested size for this many event polls in a row
// before drawing starts: freeglut's full-screen request may still be on its way.
constexpr int kSettledPolls = 20;
constexpr std::chrono::seconds kResizeTimeout{30};

void DrawNothing() {}
}  // namespace

void OpenRenderWindow(int width, int height, char* programName) {
  // The program's own window code, display mode and fallback included; GLUT
  // gets no arguments, the X server comes from DISPLAY.
  windowWidth = static_cast<unsigned>(width);
  windowHeight = static_cast<unsigned>(height);
  char* glutArgv[] = {programName, nullptr};
  windowShell = &glutWindowShell;
  InitWindow(1, glutArgv);
  RegisterShellCallbacks();
  // Frames are drawn on the script's clock, never by the event loop.
  glutDisplayFunc(DrawNothing);
  glutIdleFunc(nullptr);
}

bool SettleRenderWindow(int width, int height) {
  return BringWindowToSize(width, height, kSettledPolls, kResizeTimeout);
}

bool TakeRenderWindowEvents(int width, int height) {
  glutMainLoopEvent();
  return WindowHasSize(width, height);
}

void ShowRenderedFrame() { glutSwapBuffers(); }

std::string RenderWindowSizeText() {
  return std::to_string(glutGet(GLUT_WINDOW_WIDTH)) + " x " + std::to_string(glutGet(GLUT_WINDOW_HEIGHT));
}

bool WriteShotFile(const std::string& path, const RgbImage& image, std::string& error) {
  return WritePng(path, image, error);
}
