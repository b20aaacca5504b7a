// The frame clock's counter on POSIX systems: CLOCK_MONOTONIC in nanoseconds.
#include "state/clock.h"

#include <ctime>

int64_t ReadCounterFrequency() { return kNanosecondsPerSecond; }

int64_t ReadCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}
