// The stop signals on POSIX systems: SIGTERM, SIGINT and SIGHUP raise the
// flag and wake a waiting loop through a pipe.
#include "app/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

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
