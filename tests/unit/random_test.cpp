// The program's 15-bit generator: exact values, range, and independence from
// the C library's rand/srand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/lifecycle.h"
#include "scene/particles.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/support/reference_random.h"

namespace {

// Taken during static initialisation, before any test can seed the generator.
const uint32_t stateBeforeAnySeed = RandomState();

TEST(RandomGenerator, StateIsOneBeforeAnySeed) { EXPECT_EQ(stateBeforeAnySeed, 1u); }

TEST(RandomGenerator, FirstDrawsAfterSeedZero) {
  SeedRandom(0);
  // state = state * 214013 + 2531011 (mod 2^32), output = (state >> 16) & 0x7FFF:
  // 2531011 = 0x00269EC3 gives 0x26 = 38, then 505908858 = 0x1E278E7A gives 7719.
  const int expected[] = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285};
  for (int value : expected) EXPECT_EQ(NextRandom(), value);
}

TEST(RandomGenerator, FirstDrawsFromTheUnseededStateOne) {
  SeedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500};
  for (int value : expected) EXPECT_EQ(NextRandom(), value);
}

TEST(RandomGenerator, RandomStateIsTheFullThirtyTwoBitState) {
  SeedRandom(0);
  EXPECT_EQ(RandomState(), 0u);
  NextRandom();
  EXPECT_EQ(RandomState(), 2531011u);
  NextRandom();
  EXPECT_EQ(RandomState(), 505908858u);
  // The state wraps modulo 2^32 and keeps its top bit, which the output drops.
  SeedRandom(0xFFFFFFFFu);
  EXPECT_EQ(NextRandom(), draws::Output(0xFFFFFFFFu * 214013u + 2531011u));
  EXPECT_EQ(RandomState(), 0xFFFFFFFFu * 214013u + 2531011u);
}

// Seeds the generator so that its next output is `value`; `high` sets bit 31 of
// the state, which must not leak into the output.
void NextOutputWillBe(int value, bool high = false) {
  const uint32_t next = (high ? 0x80000000u : 0u) | (static_cast<uint32_t>(value) << 16) | 0xBEEFu;
  SeedRandom(draws::StateBefore(next, 1));
}

TEST(RandomGenerator, OutputIsFifteenBitsEvenWithTheTopStateBitSet) {
  NextOutputWillBe(32767, true);
  EXPECT_EQ(NextRandom(), 32767);
  NextOutputWillBe(0, true);
  EXPECT_EQ(NextRandom(), 0);
}

TEST(RandomUnit, ScalesTheDrawByOneOver32768) {
  struct Case {
    int draw;
    double x;
    double expected;
  };
  const Case cases[] = {
      {0, 1.0, 0.0},
      {0, 360.0, 0.0},
      {16384, 1.0, 0.5},
      {16384, 0.02, 0.01},
      {1, 32768.0, 1.0},
      // The largest value stays below x: 32767 / 32768 x.
      {32767, 1.0, 0.999969482421875},
      {32767, 360.0, 359.989013671875},
      {32767, 6.283185307, 32767.0 / 32768.0 * 6.283185307},
  };
  for (const Case& c : cases) {
    NextOutputWillBe(c.draw, c.draw % 2 == 1);
    const double u = RandomUnit(c.x);
    EXPECT_DOUBLE_EQ(u, c.expected) << "draw " << c.draw << " x " << c.x;
    EXPECT_LT(u, c.x);
  }
}

TEST(RandomUnit, ConsumesExactlyOneDraw) {
  SeedRandom(0);
  EXPECT_DOUBLE_EQ(RandomUnit(1.0), 38 / 32768.0);
  EXPECT_DOUBLE_EQ(RandomUnit(2.0), 7719 / 32768.0 * 2.0);
  EXPECT_EQ(RandomState(), draws::StateAfter(0, 2));
}

// The C library's generator is neither seeded nor drawn by anything in the
// program: its sequence carries on untouched around every random user.
TEST(RandomGenerator, LibraryRandIsLeftAlone) {
  srand(12345);
  rand();
  const int secondLibraryDraw = rand();
  const int thirdLibraryDraw = rand();
  srand(12345);
  rand();

  elapsedMs = 777;
  ResetSettings();
  EXPECT_EQ(RandomState(), 777u);
  InitOscillators(OSCILLATOR_COUNT);
  UpdateOscillators(OSCILLATOR_COUNT, 0.05f, simSettings);
  MaybeReseedRandom();
  ParticleSystem particles;
  particles.SpawnParticle(1.0f, -0.25f, 0.0f, 0.0f, 1.0f);
  particles.UpdateParticles(0.1f, 0.05f, 1.0f);
  RandomUnit(1.0);

  EXPECT_EQ(rand(), secondLibraryDraw);
  EXPECT_EQ(rand(), thirdLibraryDraw);
  elapsedMs = 0;
}

// Seeding the library's generator does not move the program's sequence.
TEST(RandomGenerator, LibrarySrandDoesNotReachTheSequence) {
  SeedRandom(0);
  srand(0);
  EXPECT_EQ(NextRandom(), 38);
  srand(987654);
  rand();
  EXPECT_EQ(NextRandom(), 7719);
  EXPECT_EQ(RandomState(), 505908858u);
}

}  // namespace
