/*
 * Steps one shared 32-bit state, so each draw shifts the sequence for later callers.
 */
#include "sim/random.h"

namespace {
constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
uint32_t randomState = 1u;
}  // namespace

void SeedRandom(uint32_t seed) { randomState = seed; }

int NextRandom() {
  // From state 1 this gives 2745024, which yields 41.
  randomState = randomState * kMultiplier + kIncrement;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

uint32_t RandomState() { return randomState; }

double RandomUnit(double x) { return NextRandom() / 32768.0 * x; }
