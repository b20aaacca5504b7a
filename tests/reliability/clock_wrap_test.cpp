// The 32-bit millisecond clock wraps after 49.7 days. The counter is started
// so that the wrap comes a few seconds into the test; frames must go on as if
// nothing had happened, apart from one stand-in step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "scene/particles.h"
#include "sim/settings.h"
#include "state/clock.h"
#include "state/frame.h"
#include "tests/reliability/frame_driver.h"

namespace {

using reliability::Join;

constexpr uint64_t kWrapMs = uint64_t{1} << 32;
constexpr int kFramesBeforeWrap = 150;  // five seconds
constexpr int kFramesAfterWrap = 450;   // fifteen seconds
// A frame taken a second before the wrap, to leave a message on the line.
constexpr int kMessageFrame = kFramesBeforeWrap - 30;

class ClockWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reliability::StartFreshRun());
  }
  void TearDown() override { reliability::ResetRunState(); }
};

// The millisecond reading at the edges of the wrap and far beyond it, with
// the program's own counter frequency: whole milliseconds, cut to 32 bits,
// however long the run.
TEST_F(ClockWrapTest, CounterGivesWholeMillisecondsForYears) {
  const int64_t frequency = ReadCounterFrequency();
  ASSERT_EQ(frequency % 1000, 0);
  const int64_t perMs = frequency / 1000;
  const int64_t start = int64_t{1} << 40;
  const uint64_t day = 86400000;
  const uint64_t cases[] = {
      0,         1,         kWrapMs - 1,    kWrapMs,         kWrapMs + 1, 2 * kWrapMs - 1,
      107 * day, 365 * day, 10 * 365 * day, 100 * 365 * day,
  };
  for (const uint64_t ms : cases) {
    // A reading just short of the next millisecond still counts the one before.
    const int64_t now = start + static_cast<int64_t>(ms) * perMs + (perMs - 1);
    EXPECT_EQ(CounterToElapsedMs(now, start, frequency), static_cast<uint32_t>(ms))
        << ms << " ms into the run";
  }
}

TEST_F(ClockWrapTest, FramesGoOnAcrossTheWrap) {
  reliability::SimulatedCounter counter(kWrapMs - kFramesBeforeWrap * 1000 / 30);
  reliability::PrepareSteadyRun();
  simSettings.fpsClockOn = 1;

  int wrapFrame = -1;
  int frameRateTakenAfterWrap = 0;
  uint32_t lastMs = elapsedMs;
  reliability::PoolWatch pool;
  for (int i = 0; i < kFramesBeforeWrap + kFramesAfterWrap; ++i) {
    counter.Advance(reliability::kFrameStepNs);
    const bool wrapsNow = elapsedMs < lastMs;
    lastMs = elapsedMs;
    if (wrapsNow) wrapFrame = i;
    if (i == kMessageFrame) KeyCallback('p', 0, 0);  // any key that shows a message
    const double takenBefore = nextFpsTime;
    reliability::DrawOneFrame();
    const std::string at =
        "frame " + std::to_string(i) + " at " + std::to_string(elapsedMs) + " ms";

    ASSERT_EQ(reliability::FrameProblems(), "") << at;

    if (wrapsNow) {
      EXPECT_EQ(frameDt, 0.05f) << "the step across the wrap";
    }
    if (wrapFrame < 0) continue;

    pool.Observe();
    if (nextFpsTime != takenBefore) frameRateTakenAfterWrap += 1;
    // Nothing may wait on a time from before the wrap: the frame rate is taken
    // within a second, no particle outlives its own lifetime, and the message
    // shown a second before the wrap is gone within its three seconds.
    EXPECT_LE(nextFpsTime, timeSec + 1.0) << at;
    const double life = particleSystem.lifeBase / simSettings.mainSpeed;
    for (const Particle& p : particleSystem.pool) {
      if (!p.active) continue;
      EXPECT_LE(p.birthTime, timeSec) << at << ": a particle born after now";
      EXPECT_LE(p.deathTime, timeSec + life + 1e-3) << at << ": a particle lives too long";
    }
    if (timeSec > 2.5) {
      EXPECT_EQ(textOverlay.messageExpiry, 0.0) << at;
    }
  }
  ASSERT_EQ(wrapFrame, kFramesBeforeWrap) << "the clock never wrapped";
  printf(
      "after the wrap: particles born %d, retired %d, live %d..%d; frame rate taken %d times, "
      "last %d\n",
      pool.births, pool.deaths, pool.fewestLive, pool.mostLive, frameRateTakenAfterWrap,
      framesPerSecond);
  EXPECT_GT(pool.births, 20);
  EXPECT_GT(pool.deaths, 20);
  EXPECT_GE(frameRateTakenAfterWrap, 14);
  EXPECT_NEAR(framesPerSecond, 30, 1);
}

}  // namespace
