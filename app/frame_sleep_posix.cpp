// The frame cap's sleep on POSIX systems: an absolute sleep on the clock the
// counter reads, which a stop signal interrupts.
#include "app/shell.h"

#include <time.h>

#include <cerrno>

#include "state/clock.h"

namespace {
// The counter is CLOCK_MONOTONIC in nanoseconds (state/clock_posix.cpp).
timespec CounterToTimespec(int64_t ns) {
  timespec t;
  t.tv_sec = static_cast<time_t>(ns / kNanosecondsPerSecond);
  t.tv_nsec = static_cast<long>(ns % kNanosecondsPerSecond);
  return t;
}
}  // namespace

void SleepUntilCounter(int64_t until) {
  const timespec deadline = CounterToTimespec(until);
  // An absolute deadline lets a sleep that another signal interrupted go on
  // without drifting; a stop ends it.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    if (stopRequested) return;
  }
}
