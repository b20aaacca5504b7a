#pragma once
#include <cstdint>

// The program's own 15-bit linear congruential generator; its results depend
// on its range of 0 to 32767, so no library generator stands in for it.
inline constexpr int kRandomMax = 32767;

void SeedRandom(uint32_t seed);
int NextRandom();
uint32_t RandomState();

// Uniform double in [0, x).
double RandomUnit(double x);
