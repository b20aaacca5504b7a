#include "app/shell.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include "state/clock.h"
#include "state/window.h"

volatile std::sig_atomic_t stopRequested = 0;

namespace {
// The read and write ends of the pipe the stop handler wakes a waiting loop through.
int stopPipe[2] = {-1, -1};

void RequestStop(int) {
  const int savedErrno = errno;
  stopRequested = 1;
  // A full pipe is already readable, so a write that cannot be made is no loss.
  if (stopPipe[1] >= 0) {
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], "", 1);
  }
  errno = savedErrno;
}

timespec ToTimespec(int64_t ns) {
  timespec t;
  t.tv_sec = static_cast<time_t>(ns / kNanosecondsPerSecond);
  t.tv_nsec = static_cast<long>(ns % kNanosecondsPerSecond);
  return t;
}
}  // namespace

void InstallStopSignals() {
  // Without the pipe a stop still raises the flag; only a sleeping wait would miss it.
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe[0] = stopPipe[1] = -1;
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  // The libraries that open the window were not written to see their reads
  // and writes interrupted; the frame cap's sleep and the wait below end on
  // a signal whatever this flag says.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void WaitForInputOrStop(int fd) {
  pollfd watched[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
  // No time limit: only input or a stop can change what the caller does next.
  // An interrupted poll returns to the caller, which looks at the flag.
  poll(watched, 2, -1);
}

void PaceFrame(int maxFps) {
  static int64_t nextFrameNs = 0;
  if (maxFps <= 0 || stopRequested) return;
  const int64_t period = kNanosecondsPerSecond / maxFps;
  const int64_t now = ReadCounter();
  // A frame that ran late starts the schedule afresh instead of letting the
  // next ones hurry to catch up, which would break the cap.
  nextFrameNs = nextFrameNs + period > now ? nextFrameNs + period : now;
  const timespec until = ToTimespec(nextFrameNs);
  // A stop signal cuts the sleep short so the program ends promptly.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    if (stopRequested) return;
  }
}

// GL silently shrinks a larger viewport, but the window's buffers keep the
// window's size, and llvmpipe's rasteriser faults on buffers of 32705 x 32705
// pixels and more: such a window is not drawn into at all.
bool FollowWindowSize(int width, int height) {
  // Left as they are when no context is current to ask.
  GLint largest[2] = {width, height};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  if (width > largest[0] || height > largest[1]) return false;
  windowWidth = static_cast<uint32_t>(width);
  windowHeight = static_cast<uint32_t>(height);
  glViewport(0, 0, width, height);
  return true;
}
