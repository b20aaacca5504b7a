#pragma once
#include <cstdint>

inline constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The frame clock's counter, a monotonic count read by one file per
// platform: clock_posix.cpp reads CLOCK_MONOTONIC in nanoseconds (a fixed
// 10^9 counts per second), clock_windows.cpp the performance counter (its
// frequency fixed at boot). Only differences of readings mean anything, and
// only in counts of this frequency.
int64_t ReadCounterFrequency();
int64_t ReadCounter();

// Milliseconds between two counter readings, in signed 64-bit integer
// arithmetic (difference, then the truncating product-and-division, done on
// whole seconds and the rest so it cannot overflow) cut to 32 bits.
uint32_t CounterToElapsedMs(int64_t now, int64_t start, int64_t frequency);

// Takes the counter's frequency and the reading that elapsedMs counts from.
void StartClock();
// Reads the counter into elapsedMs; each frame does this once, first.
void ReadFrameClock();
