#include "state/clock.h"

#include "state/frame.h"

// ReadCounterFrequency and ReadCounter are the platform's, in clock_posix.cpp
// or clock_windows.cpp; what follows holds for any counter.

uint32_t CounterToElapsedMs(int64_t now, int64_t start, int64_t frequency) {
  const int64_t counts = now - start;
  // Whole seconds and the rest apart give exactly counts x 1000 / frequency,
  // without the product overflowing after 106 days of a nanosecond counter.
  const int64_t seconds = counts / frequency;
  const int64_t rest = counts % frequency;
  const int64_t milliseconds = seconds * 1000 + rest * 1000 / frequency;
  return static_cast<uint32_t>(milliseconds);
}

void StartClock() {
  counterFrequency = ReadCounterFrequency();
  counterStart = ReadCounter();
}

void ReadFrameClock() {
  const int64_t now = ReadCounter();
  elapsedMs = CounterToElapsedMs(now, counterStart, counterFrequency);
}
