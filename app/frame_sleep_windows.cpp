// The frame cap's sleep on Windows: a wait on the stop event with a time limit
// counted from the performance counter.
#include "app/shell.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "state/clock.h"

namespace {
// Rounded up, since a time limit in whole milliseconds cut down would wake the
// loop early; a frame's share is far below the 49 days a DWORD holds.
DWORD MillisecondsUntil(int64_t until, int64_t now, int64_t frequency) {
  return CounterToElapsedMs(until, now, frequency) + 1;
}
}  // namespace

void SleepUntilCounter(int64_t until) {
  static const int64_t frequency = ReadCounterFrequency();
  const HANDLE stop = static_cast<HANDLE>(StopEvent());
  // A time limit shorter than the system timer's tick may end a wait early,
  // so the counter, not the wait, says when the time is up.
  for (int64_t now = ReadCounter(); now < until; now = ReadCounter()) {
    const DWORD timeout = MillisecondsUntil(until, now, frequency);
    if (stop == nullptr) {
      Sleep(timeout);
    } else if (WaitForSingleObject(stop, timeout) == WAIT_OBJECT_0) {
      return;
    }
  }
}
