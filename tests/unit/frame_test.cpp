// The frame driver's steps that need no GL: the time step and its clamp, the
// frame-rate counter, the quit request, the exit fade and the occasional reseed.
#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "sim/controls.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/support/program_state.h"
#include "tests/support/reference_random.h"

namespace {

class FrameStepTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRunState(); }
  void TearDown() override { ResetRunState(); }
};

TEST_F(FrameStepTest, TimeStepFromTheMillisecondClock) {
  struct Case {
    const char* name;
    double prev;
    uint32_t ms;
    float timeSec;
    float frameDt;
  };
  const Case cases[] = {
      {"first frame after a quick Init", 0.0, 40, 0.04f, 0.04f},
      {"first frame after a slow Init", 0.0, 250, 0.25f, 0.05f},
      {"exactly 0.1 s stays", 0.0, 100, 0.1f, 0.1f},
      {"0.1 s later in the run stays", 1.0, 1100, 1.1f, 0.1f},
      {"just above 0.1 s", 0.0, 101, 0.101f, 0.05f},
      {"a long stall", 2.0, 9000, 9.0f, 0.05f},
      {"no time passed", 5.0, 5000, 5.0f, 0.0f},
      // A step backwards, as when the 32-bit clock wraps, also counts as 0.05.
      {"one ms backwards", 5.0, 4999, 4.999f, 0.05f},
      {"clock wrapped to 0", 4294967.0, 0, 0.0f, 0.05f},
      // The clock is unsigned: its top value is 4294967.295 s, which rounds to
      // the float 4294967.5, not -0.001 s.
      {"top of the unsigned clock", 4294967.25, 4294967295u, 4294967.5f, 0.045f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prevTimeSec = c.prev;
    elapsedMs = c.ms;
    AdvanceFrameTime();
    EXPECT_FLOAT_EQ(timeSec, c.timeSec);
    EXPECT_FLOAT_EQ(frameDt, c.frameDt);
    EXPECT_EQ(prevTimeSec, static_cast<double>(timeSec));
  }
}

// The previous time is kept as the rounded float, so the next step is measured
// from 1.10000002384185791015625, not from 1.1.
TEST_F(FrameStepTest, PreviousTimeIsTheRoundedFloat) {
  elapsedMs = 1100;
  AdvanceFrameTime();
  EXPECT_EQ(prevTimeSec, 1.10000002384185791015625);
  elapsedMs = 1200;
  AdvanceFrameTime();
  EXPECT_EQ(frameDt, 0.09999997913837433f);
  EXPECT_EQ(timeSec, 1.2f);
}

TEST_F(FrameStepTest, FrameRateIsTakenWhenTheClockReachesEachSecond) {
  struct Frame {
    float timeSec;
    int framesPerSecond;
    double nextFpsTime;
    int frameCount;
  };
  const Frame frames[] = {
      // The first second: 30 until timeSec reaches 1.0 on the eleventh frame.
      {0.1f, 30, 1.0, 1}, {0.2f, 30, 1.0, 2}, {0.3f, 30, 1.0, 3}, {0.4f, 30, 1.0, 4},
      {0.5f, 30, 1.0, 5}, {0.6f, 30, 1.0, 6}, {0.7f, 30, 1.0, 7}, {0.8f, 30, 1.0, 8},
      {0.9f, 30, 1.0, 9}, {0.999f, 30, 1.0, 10}, {1.0f, 11, 2.0, 0},
      {1.25f, 11, 2.0, 1}, {1.5f, 11, 2.0, 2},
      // A stall to 5.2 s: the first frame after it reports the three frames
      // counted since the last update, then each frame reports 1 while the
      // next time catches up one second per frame.
      {5.2f, 3, 3.0, 0}, {5.25f, 1, 4.0, 0}, {5.3f, 1, 5.0, 0}, {5.35f, 1, 6.0, 0},
      {5.4f, 1, 6.0, 1}, {5.7f, 1, 6.0, 2}, {6.0f, 3, 7.0, 0},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.timeSec);
    timeSec = f.timeSec;
    CountFrameRate();
    EXPECT_EQ(framesPerSecond, f.framesPerSecond);
    EXPECT_EQ(nextFpsTime, f.nextFpsTime);
    EXPECT_EQ(frameCount, f.frameCount);
  }
}

TEST_F(FrameStepTest, QuitRequestStartsTheFade) {
  simSettings.clearEachFrame = 0;
  helpVisible = 1;
  ApplyQuitRequest();
  EXPECT_EQ(fadeLevel, 1.0f);
  EXPECT_EQ(simSettings.clearEachFrame, 0);
  EXPECT_EQ(helpVisible, 1);

  quitRequested = 1;
  ApplyQuitRequest();
  EXPECT_EQ(fadeLevel, 0.999f);
  EXPECT_EQ(simSettings.clearEachFrame, 1);
  EXPECT_EQ(helpVisible, 0);
}

TEST_F(FrameStepTest, ExitFadeStep) {
  struct Case {
    float fade, dt;
    float after;
    bool ends;
  };
  const Case cases[] = {
      {1.0f, 0.05f, 1.0f, false},    // running: untouched
      {0.999f, 0.05f, 0.974f, false},
      {0.999f, 0.0f, 0.999f, false},
      {0.2f, 0.2f, 0.1f, false},     // exactly 0.1 is not below 0.1
      {0.12f, 0.05f, 0.095f, true},
      {0.5f, 0.1f, 0.45f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    fadeLevel = c.fade;
    frameDt = c.dt;
    EXPECT_EQ(AdvanceExitFade(), c.ends);
    EXPECT_FLOAT_EQ(fadeLevel, c.after);
  }
}

// From 0.999 at 0.5 per second the fade runs 1.8 s of frame time: with steps
// of 0.05 s the 36th frame takes it below 0.1 (0.999 - 36 x 0.025 = 0.099).
TEST_F(FrameStepTest, WholeFadeLastsAboutOnePointEightSeconds) {
  for (float dt : {0.05f, 0.1f}) {
    SCOPED_TRACE(dt);
    fadeLevel = 0.999f;
    frameDt = dt;
    const int expectedFrames = dt == 0.05f ? 36 : 18;
    int frames = 0;
    bool ended = false;
    while (!ended && frames < 1000) {
      ++frames;
      ended = AdvanceExitFade();
    }
    EXPECT_EQ(frames, expectedFrames);
  }
}

// While the request stays set each frame restarts the fade, so it holds just
// below its start; after the release it runs down.
TEST_F(FrameStepTest, HeldRequestHoldsTheFade) {
  quitRequested = 1;
  frameDt = 0.05f;
  for (int i = 0; i < 200; ++i) {
    ApplyQuitRequest();
    ASSERT_FALSE(AdvanceExitFade());
    EXPECT_FLOAT_EQ(fadeLevel, 0.974f);
  }
  quitRequested = 0;
  int frames = 0;
  for (bool ended = false; !ended && frames < 1000; ++frames) {
    ApplyQuitRequest();
    ended = AdvanceExitFade();
  }
  EXPECT_EQ(frames, 35);
}

// The reseed happens when the draw is below 0.0001, that is for draws 0 to 3
// (3 / 32768 = 0.0000916) and not for 4 (0.000122).
TEST_F(FrameStepTest, OccasionalReseedWithTheClock) {
  struct Case {
    int draw;
    bool reseeds;
  };
  const Case cases[] = {{0, true}, {3, true}, {4, false}, {32767, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    const uint32_t next = (static_cast<uint32_t>(c.draw) << 16) | 0x1234u;
    SeedRandom(draws::StateBefore(next, 1));
    elapsedMs = 86400123u;
    MaybeReseedRandom();
    EXPECT_EQ(RandomState(), c.reseeds ? 86400123u : next);
  }
}

}  // namespace
