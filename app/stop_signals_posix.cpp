// The stop signals on POSIX systems: SIGTERM, SIGINT and SIGHUP raise the
// flag and wake a waiting loop through a pipe, and once the program has
// released what it holds it ends by the signal that came.
#include "app/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// The read and write ends of the pipe the stop handler wakes a waiting loop through.
int stopPipe[2] = {-1, -1};
// The first stop signal that came, 0 before any: the one the process ends by.
volatile std::sig_atomic_t stopSignal = 0;
// Should raising the signal not end the process: a shell gives a death by
// signal N the status of this plus N.
constexpr int kSignalDeathStatusBase = 128;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The flags that waking signals raise, by signal number.
volatile std::sig_atomic_t* wakingFlags[NSIG] = {};

void WakeTheWait() {
  // A full pipe is already readable, so a write that cannot be made is no loss.
  if (stopPipe[1] >= 0) {
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], "", 1);
  }
}

void RaiseWakingFlag(int signal) {
  const int savedErrno = errno;
  if (wakingFlags[signal]) *wakingFlags[signal] = 1;
  WakeTheWait();
  errno = savedErrno;
}

void DrainStopPipe() {
  char taken[64];
  while (read(stopPipe[0], taken, sizeof taken) > 0) {
  }
}

void RequestStop(int signal) {
  const int savedErrno = errno;
  if (stopSignal == 0) stopSignal = signal;
  stopRequested = 1;
  WakeTheWait();
  errno = savedErrno;
}

// With its default action back and nothing holding it, the signal ends the
// process the way the parent that sent it expects.
[[noreturn]] void EndBySignal(int signal) {
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(kSignalDeathStatusBase + signal);
}
}  // namespace

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

void InstallStopSignals() {
  // Without the pipe a stop still raises the flag; only a sleeping wait would miss it.
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe[0] = stopPipe[1] = -1;
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  // One handler at a time, so that the first signal stays the one recorded.
  action.sa_mask = StopSignalSet();
  // The libraries that open the window were not written to see their reads
  // and writes interrupted; the frame cap's sleep and the wait below end on
  // a signal whatever this flag says.
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  // Started with them held, as a drawing process is, the program takes a
  // stop that came before its handler was in place now.
  pthread_sigmask(SIG_UNBLOCK, &action.sa_mask, nullptr);
}

void EndProcess(int status) {
  // Held from here on, a stop that comes now can no longer change how the
  // process ends, which was decided by whether one came before.
  const sigset_t stopSignals = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A death by signal skips the flush that exit does.
  fflush(nullptr);
  if (stopSignal != 0) EndBySignal(stopSignal);
  exit(status);
}

void WaitForInputOrStop(int fd, int timeoutMs) { WaitForInputsOrStop(&fd, 1, timeoutMs); }

void WaitForInputsOrStop(const int* fds, int count, int timeoutMs) {
  std::vector<pollfd> watched;
  for (int i = 0; i < count; ++i) watched.push_back({fds[i], POLLIN, 0});
  watched.push_back({stopPipe[0], POLLIN, 0});
  // An interrupted poll returns to the caller, which looks at the flags.
  poll(watched.data(), watched.size(), timeoutMs);
  // What a waking signal wrote is taken, or every later wait would end at
  // once; what a stop wrote stays, as the stop does.
  if (!stopRequested && (watched.back().revents & POLLIN)) DrainStopPipe();
}

void InstallWakingSignal(int signal, volatile std::sig_atomic_t& raised) {
  wakingFlags[signal] = &raised;
  struct sigaction action = {};
  action.sa_handler = RaiseWakingFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}
