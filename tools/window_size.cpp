#include "tools/window_size.h"

#include <GL/freeglut.h>

#include <thread>

#include "state/window.h"

namespace {
// A poll that finds the size not yet settled waits this long before the next,
// so a slow X server is not flooded with requests.
constexpr std::chrono::milliseconds kPollPause{1};
}  // namespace

bool WindowHasSize(int width, int height) {
  return glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height &&
         windowWidth == static_cast<unsigned>(width) &&
         windowHeight == static_cast<unsigned>(height);
}

bool BringWindowToSize(int width, int height, int settledPolls, std::chrono::seconds timeout) {
  glutReshapeWindow(width, height);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (int settled = 0; settled < settledPolls;) {
    glutMainLoopEvent();
    settled = WindowHasSize(width, height) ? settled + 1 : 0;
    if (settled >= settledPolls) break;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollPause);
  }
  return true;
}
