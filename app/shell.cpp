#include "app/shell.h"

#include <GL/gl.h>

#include <cstdint>
#include <string>

#include "app/run_state.h"
#include "state/clock.h"
#include "state/window.h"

// Set by the platform's stop handler, in stop_signals_posix.cpp or stop_signals_windows.cpp.
volatile std::sig_atomic_t stopRequested = 0;

RunState run;

void PaceFrame(int maxFps) {
  if (maxFps <= 0 || stopRequested) return;
  // Fixed while the program runs, so read once.
  static const int64_t frequency = ReadCounterFrequency();
  // The schedule stays in whole counts of the counter, which cannot overflow
  // in any run; the period is at most one count short, a few parts in a
  // million too fast for a 10 MHz counter.
  const int64_t period = frequency / maxFps;
  const int64_t now = ReadCounter();
  // A frame that ran late starts the schedule afresh instead of letting the
  // next ones hurry to catch up, which would break the cap.
  int64_t& nextFrame = run.nextFrameDue;
  nextFrame = nextFrame + period > now ? nextFrame + period : now;
  // A stop cuts the sleep short so the program ends promptly.
  SleepUntilCounter(nextFrame);
}

namespace {
// The largest signed 16-bit coordinate, which X and pixman (the software
// renderer of many Wayland compositors) place pixels with; a picture with a
// longer side was never shown here: a Wayland output of 33000 x 40 stayed black.
constexpr int64_t kLargestShownSide = 32767;

std::string RefusalMessage(int width, int height, const GLint largest[2]) {
  const std::string size =
      "the window is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, ";
  if (width > kLargestShownSide || height > kLargestShownSide) {
    return size + "and a side longer than " + std::to_string(kLargestShownSide) +
           " pixels cannot be shown";
  }
  return size + "larger than the " + std::to_string(largest[0]) + " x " +
         std::to_string(largest[1]) + " that OpenGL can draw into here";
}

// GL draws into as much of a wider or taller window as its largest viewport
// reaches, but the driver must still hold the whole window's buffers: llvmpipe
// faults on those of more pixels than that viewport has (32705 x 32705), and
// nothing shows a side beyond the largest.
bool DriverCanShow(int64_t width, int64_t height, const GLint largest[2]) {
  const int64_t mostPixels = static_cast<int64_t>(largest[0]) * largest[1];
  return width <= kLargestShownSide && height <= kLargestShownSide &&
         width * height <= mostPixels;
}
}  // namespace

bool FollowWindowSize(int width, int height) {
  // Left as they are when no context is current to ask.
  GLint largest[2] = {width, height};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  if (!DriverCanShow(width, height, largest)) {
    run.windowRefusal = RefusalMessage(width, height, largest);
    return false;
  }
  windowWidth = static_cast<uint32_t>(width);
  windowHeight = static_cast<uint32_t>(height);
  glViewport(0, 0, width, height);
  return true;
}

const std::string& WindowRefusal() { return run.windowRefusal; }
