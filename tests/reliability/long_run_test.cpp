// Hours and days of running, at a real frame step: the clock is taken to
// several points of a long run, and at each the program draws a stretch of
// real frames. Nothing may drift out of range, leak, stall or stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "scene/particles.h"
#include "scene/vortex.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/reliability/frame_driver.h"

namespace {

using reliability::Join;

constexpr uint64_t kHourMs = 3600ull * 1000;
constexpr uint64_t kDayMs = 24 * kHourMs;
constexpr int kWarmUpFrames = 150;
// Particles are born about five times a second: ten seconds without a birth
// or without a death means the pool has stalled.
constexpr int kPoolWindowFrames = 300;
// The heap in use must not grow at all beyond the odd driver buffer; resident
// memory also counts pages the allocator and driver touch for the first time
// when a frame is busier than any before, so it gets more room.
constexpr uint64_t kHeapSlackBytes = 256u << 10;
constexpr uint64_t kResidentSlackBytes = 4u << 20;
constexpr double kScrollPerSecond = 0.005;
constexpr double kScrollTolerance = 0.00005;  // 1 % of one band's step at 30 frames a second

struct TimePoint {
  const char* name;
  uint64_t startMs;
  int frames;
};

// The first stretch runs from the very start; the others begin where a
// steady run would be after that long, up to far past the 32-bit wrap of the
// millisecond clock and past the limit of a 64-bit product of nanoseconds.
constexpr TimePoint kPoints[] = {
    {"Start", 0, 4500},
    {"OneHour", kHourMs, 1200},
    {"FiveHours", 5 * kHourMs, 1200},
    {"OneDay", kDayMs, 1200},
    {"TenDays", 10 * kDayMs, 1200},
    {"FortyFiveDays", 45 * kDayMs, 1200},
    {"HundredSevenDays", 107 * kDayMs, 1200},
};

void PrintTo(const TimePoint& point, std::ostream* out) { *out << point.name; }

class LongRunTest : public ::testing::TestWithParam<TimePoint> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reliability::StartFreshRun());
  }
  void TearDown() override { reliability::ResetRunState(); }
};

// The millisecond reading a run of the given length must give: the program's
// own counter frequency, no overflow, cut to 32 bits.
uint32_t ExpectedElapsedMs(int64_t now) {
  const int64_t countsPerMs = counterFrequency / 1000;
  return static_cast<uint32_t>((now - counterStart) / countsPerMs);
}

TEST_P(LongRunTest, DrawsOnWithFlatMemoryAndALivelyPool) {
  const TimePoint& point = GetParam();
  reliability::SimulatedCounter counter(point.startMs);
  if (point.startMs != 0) reliability::PrepareSteadyRun();

  for (int i = 0; i < kWarmUpFrames; ++i) {
    counter.Advance(reliability::kFrameStepNs);
    reliability::DrawOneFrame();
  }
  reliability::DrainGlErrors();
  reliability::TakeRaisedGlErrors();

  const uint64_t memoryBefore = reliability::ResidentBytes();
  const uint64_t heapBefore = reliability::HeapInUseBytes();
  reliability::PoolWatch pool;
  pool.Observe();
  int windowBirths = 0, windowDeaths = 0, lastBirths = 0, lastDeaths = 0;
  double worstScrollError = 0.0;
  for (int i = 0; i < point.frames; ++i) {
    const float scrollBefore = funnelTexScroll;
    counter.Advance(reliability::kFrameStepNs);
    ASSERT_EQ(elapsedMs, ExpectedElapsedMs(counter.Now())) << point.name << " frame " << i;
    reliability::DrawOneFrame();
    const std::string at = std::string(point.name) + " frame " + std::to_string(i);

    ASSERT_EQ(reliability::FrameProblems(), "") << at;

    // The bands' texture keeps scrolling at its rate however long the run.
    // The texture repeats, so the scroll counts modulo whole turns.
    double moved = static_cast<double>(funnelTexScroll) - scrollBefore;
    moved -= std::floor(moved);
    const double expected =
        simSettings.tessellation * frameDt * kScrollPerSecond * simSettings.mainSpeed;
    worstScrollError = std::max(worstScrollError, std::fabs(moved - expected));
    ASSERT_NEAR(moved, expected, kScrollTolerance) << at << ", scroll " << funnelTexScroll;

    pool.Observe();
    if ((i + 1) % kPoolWindowFrames == 0) {
      windowBirths = pool.births - lastBirths;
      windowDeaths = pool.deaths - lastDeaths;
      lastBirths = pool.births;
      lastDeaths = pool.deaths;
      ASSERT_GT(windowBirths, 0) << at << ": no particle born in ten seconds";
      ASSERT_GT(windowDeaths, 0) << at << ": no particle retired in ten seconds";
    }
  }
  const uint64_t memoryAfter = reliability::ResidentBytes();
  const uint64_t heapAfter = reliability::HeapInUseBytes();
  printf(
      "%s: %d frames from %.1f s, resident %llu -> %llu KiB, heap in use %llu -> %llu KiB, "
      "particles born %d, retired %d, live %d..%d, worst scroll error %.2g\n",
      point.name, point.frames, point.startMs * 0.001,
      static_cast<unsigned long long>(memoryBefore / 1024),
      static_cast<unsigned long long>(memoryAfter / 1024),
      static_cast<unsigned long long>(heapBefore / 1024),
      static_cast<unsigned long long>(heapAfter / 1024), pool.births, pool.deaths, pool.fewestLive,
      pool.mostLive, worstScrollError);
  EXPECT_LE(heapAfter, heapBefore + kHeapSlackBytes);
  if (reliability::ResidentBytesTellLeaks()) {
    EXPECT_LE(memoryAfter, memoryBefore + kResidentSlackBytes);
  }
  EXPECT_LT(pool.mostLive, PARTICLE_CAPACITY) << "the pool jammed full";
  EXPECT_GT(pool.mostLive, 0) << "the pool stayed empty";
}

INSTANTIATE_TEST_SUITE_P(PointsOfALongRun, LongRunTest, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<TimePoint>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
