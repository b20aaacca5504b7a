// The oscillator bank: start values and their draw order, the per-frame
// update with its strict chances, and sampling; plus the cosine blend.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "tests/support/reference_random.h"

namespace {

// dt = 5/64 makes dt x 0.1 exactly 1/128 = 256/32768 in double precision, so a
// draw of 256 lands exactly on the chance and a draw of 255 just below it.
constexpr float kExactDt = 0.078125f;
constexpr int kExactChanceDraw = 256;

class OscillatorBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < OSCILLATOR_CAPACITY; ++i) {
      phase[i] = 0.0;
      velocity[i] = 0.0;
      targetVelocity[i] = 0.0;
      seeking[i] = 0;
    }
    settings.universeRotateSpeed = 1.0f;
    settings.universeMoveSpeed = 1.0f;
    settings.mainSpeed = 1.0f;
    settings.lightRotateSpeed = 1.0f;
  }

  void Plant(int position, int value, const std::function<bool(const std::vector<int>&)>& accept,
             int lookahead = 0) {
    const std::optional<draws::Plan> found = draws::PlantDraw(position, value, accept, lookahead);
    ASSERT_TRUE(found.has_value());
    plan = *found;
    SeedRandom(plan.seed);
  }

  SimSettings settings;
  draws::Plan plan;
};

TEST_F(OscillatorBankTest, InitDrawsPhaseThenTargetPerSlotAndSkipsSlotZero) {
  phase[0] = 12.5;
  velocity[0] = 0.7;
  targetVelocity[0] = -0.3;
  seeking[0] = 0;
  phase[60] = 4.0;
  seeking[60] = 0;
  SeedRandom(0);
  InitOscillators(OSCILLATOR_COUNT);

  // Seed 0 gives 38, 7719, 21238, 2437: slot 1 takes the first two, slot 2 the next two.
  EXPECT_DOUBLE_EQ(phase[1], 38 / 32768.0 * 360.0);
  EXPECT_DOUBLE_EQ(targetVelocity[1], 7719 / 32768.0 * 0.02 + 0.02);
  EXPECT_DOUBLE_EQ(phase[2], 21238 / 32768.0 * 360.0);
  EXPECT_DOUBLE_EQ(targetVelocity[2], 2437 / 32768.0 * 0.02 + 0.02);

  const std::vector<int> expected = draws::Outputs(0, 2 * (OSCILLATOR_COUNT - 1));
  for (int i = 1; i < OSCILLATOR_COUNT; ++i) {
    const int k = 2 * (i - 1);
    EXPECT_DOUBLE_EQ(phase[i], expected[k] / 32768.0 * 360.0) << "slot " << i;
    EXPECT_DOUBLE_EQ(targetVelocity[i], expected[k + 1] / 32768.0 * 0.02 + 0.02) << "slot " << i;
    EXPECT_GE(targetVelocity[i], 0.02);
    EXPECT_LT(targetVelocity[i], 0.04);
    EXPECT_EQ(velocity[i], targetVelocity[i]) << "slot " << i;
    EXPECT_EQ(seeking[i], 1) << "slot " << i;
  }
  EXPECT_EQ(RandomState(), draws::StateAfter(0, 2 * (OSCILLATOR_COUNT - 1)));

  EXPECT_EQ(phase[0], 12.5);
  EXPECT_EQ(velocity[0], 0.7);
  EXPECT_EQ(targetVelocity[0], -0.3);
  EXPECT_EQ(seeking[0], 0);
  EXPECT_EQ(phase[60], 4.0);
  EXPECT_EQ(seeking[60], 0);
}

TEST_F(OscillatorBankTest, InitStopsBeforeCount) {
  SeedRandom(0);
  InitOscillators(4);
  EXPECT_EQ(seeking[3], 1);
  EXPECT_EQ(seeking[4], 0);
  EXPECT_EQ(phase[4], 0.0);
  EXPECT_EQ(RandomState(), draws::StateAfter(0, 6));
}

// With dt = 0 the chance is 0 and even a draw of exactly 0 triggers nothing,
// yet every slot still draws twice and eases or decays its velocity.
TEST_F(OscillatorBankTest, ZeroStepDrawsTwicePerSlotAndOnlyEasesOrDecays) {
  for (int i = 0; i < OSCILLATOR_COUNT; ++i) {
    seeking[i] = i % 2;
    velocity[i] = 0.03;
    targetVelocity[i] = -0.01;
    phase[i] = i;
  }
  Plant(2, 0, [](const std::vector<int>& out) { return out[0] == 0; });
  UpdateOscillators(OSCILLATOR_COUNT, 0.0f, settings);

  for (int i = 0; i < OSCILLATOR_COUNT; ++i) {
    EXPECT_EQ(seeking[i], i % 2) << "slot " << i;
    EXPECT_EQ(targetVelocity[i], -0.01) << "slot " << i;
    const double eased = 0.03 + (-0.01 - 0.03) * 0.001;
    const double decayed = 0.03 * 0.999;
    EXPECT_DOUBLE_EQ(velocity[i], i % 2 ? eased : decayed) << "slot " << i;
    EXPECT_EQ(phase[i], static_cast<double>(i)) << "slot " << i;
  }
  EXPECT_EQ(RandomState(), draws::StateAfter(plan.seed, 2 * OSCILLATOR_COUNT));
}

// Slot 0 alone (count 1): the flip and retarget chances are strict, the steps
// run for it like for any slot, and its phase moves by dt x mainSpeed only.
TEST_F(OscillatorBankTest, ChancesAreStrictComparisons) {
  struct Case {
    const char* name;
    int position;  // 1: the flip draw, 2: the retarget draw
    int draw;
    bool flips;
    bool retargets;
  };
  const Case cases[] = {
      {"flip draw on the chance", 1, kExactChanceDraw, false, false},
      {"flip draw just below", 1, kExactChanceDraw - 1, true, false},
      {"retarget draw on the chance", 2, kExactChanceDraw, false, false},
      {"retarget draw just below", 2, kExactChanceDraw - 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    seeking[0] = 1;
    velocity[0] = 5.0;
    targetVelocity[0] = 0.5;
    phase[0] = 1.0;
    settings.mainSpeed = 3.0f;
    // The other one of the two draws keeps well clear of the chance.
    if (c.position == 1) {
      Plant(1, c.draw, [](const std::vector<int>& out) { return out[1] > 1000; }, 1);
    } else {
      Plant(2, c.draw, [](const std::vector<int>& out) { return out[0] > 1000; });
    }
    UpdateOscillators(1, kExactDt, settings);

    EXPECT_EQ(seeking[0], c.flips ? 0 : 1);
    const int used = c.retargets ? 4 : 2;
    EXPECT_EQ(RandomState(), draws::StateAfter(plan.seed, used));
    if (c.retargets) {
      const std::vector<int> out = draws::Outputs(plan.seed, 4);
      const double t = out[2] / 32768.0 * 0.02 + 0.02;
      EXPECT_DOUBLE_EQ(targetVelocity[0], out[3] / 32768.0 < 0.45 ? t : -t);
    } else {
      EXPECT_EQ(targetVelocity[0], 0.5);
    }
    const double target = targetVelocity[0];
    if (seeking[0]) {
      EXPECT_DOUBLE_EQ(velocity[0], 5.0 + (target - 5.0) * 0.001);
    } else {
      EXPECT_DOUBLE_EQ(velocity[0], 5.0 * 0.999);
    }
    EXPECT_NEAR(phase[0], 1.0 + 0.078125 * 3.0, 1e-12);
  }
}

// A new target is positive when its sign draw is below 0.45 (14745 / 32768 is,
// 14746 / 32768 is not), and it replaces the old one even while not seeking.
TEST_F(OscillatorBankTest, RetargetSignAndTargetWhileNotSeeking) {
  struct Case {
    int signDraw;
    bool positive;
  };
  const Case cases[] = {{0, true}, {14745, true}, {14746, false}, {32767, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signDraw);
    SetUp();
    const int slot = 7;
    seeking[slot] = 0;
    velocity[slot] = 0.025;
    targetVelocity[slot] = 0.033;
    // Slots 0 to 6 draw first (14 draws); slot 7 then keeps its flag, retargets,
    // draws the new speed and its sign (draw 18).
    Plant(18, c.signDraw, [](const std::vector<int>& out) {
      for (int k = 0; k < 14; ++k)
        if (out[k] < kExactChanceDraw) return false;
      return out[14] >= kExactChanceDraw && out[15] < kExactChanceDraw;
    });
    UpdateOscillators(8, kExactDt, settings);

    const double speed = plan.outputs[16] / 32768.0 * 0.02 + 0.02;
    EXPECT_DOUBLE_EQ(targetVelocity[slot], c.positive ? speed : -speed);
    EXPECT_EQ(seeking[slot], 0);
    EXPECT_DOUBLE_EQ(velocity[slot], 0.025 * 0.999);
    EXPECT_EQ(RandomState(), draws::StateAfter(plan.seed, 18));
  }
}

// Each range of slots advances by its own speed factor; slot 0 ignores its
// velocity, and slots from the count on are left alone.
TEST_F(OscillatorBankTest, PhaseAdvancesByTheSlotsSpeedFactor) {
  const float dt = 0.01f;  // chance 0.001: draws of 32 or less would trigger
  uint32_t seed = 1;
  while (true) {
    bool quiet = true;
    for (int out : draws::Outputs(seed, 2 * OSCILLATOR_COUNT)) quiet = quiet && out > 40;
    if (quiet) break;
    ++seed;
  }
  SeedRandom(seed);
  settings.universeRotateSpeed = 2.0f;
  settings.universeMoveSpeed = 3.0f;
  settings.mainSpeed = 5.0f;
  settings.lightRotateSpeed = 7.0f;
  for (int i = 0; i <= OSCILLATOR_COUNT; ++i) {
    seeking[i] = i % 2 == 0;
    velocity[i] = 0.03;
    targetVelocity[i] = 0.05;
    phase[i] = 100.0;
  }
  UpdateOscillators(OSCILLATOR_COUNT, dt, settings);

  struct Range {
    int first, last;
    double factor;  // multiplies velocity x dt
  };
  const Range ranges[] = {
      {1, 3, 2.0 * 57.3}, {4, 6, 3.0}, {7, 49, 5.0}, {50, 59, 7.0}};
  const double d = dt;
  EXPECT_NEAR(phase[0], 100.0 + d * 5.0, 1e-7);
  for (const Range& r : ranges) {
    for (int i = r.first; i <= r.last; ++i) {
      const double v = i % 2 == 0 ? 0.03 + (0.05 - 0.03) * 0.001 : 0.03 * 0.999;
      EXPECT_DOUBLE_EQ(velocity[i], v) << "slot " << i;
      EXPECT_NEAR(phase[i], 100.0 + r.factor * v * d, 1e-12) << "slot " << i;
    }
  }
  EXPECT_EQ(phase[60], 100.0);
  EXPECT_EQ(velocity[60], 0.03);
  EXPECT_EQ(RandomState(), draws::StateAfter(seed, 2 * OSCILLATOR_COUNT));
}

// Easing and decay act once per call, whatever the step.
TEST_F(OscillatorBankTest, EasingDoesNotScaleWithTheStep) {
  for (float dt : {0.0f, 0.001f, 0.0078125f}) {
    SetUp();
    seeking[1] = 1;
    velocity[1] = 0.02;
    targetVelocity[1] = 0.04;
    seeking[2] = 0;
    velocity[2] = -0.02;
    // Draws far above any of these chances.
    Plant(
        4, 30000,
        [](const std::vector<int>& out) {
          for (int k : {0, 1, 2, 4, 5})
            if (out[k] <= 300) return false;
          return true;
        },
        2);
    UpdateOscillators(3, dt, settings);
    EXPECT_DOUBLE_EQ(velocity[1], 0.02 + 0.02 * 0.001) << dt;
    EXPECT_DOUBLE_EQ(velocity[2], -0.02 * 0.999) << dt;
  }
}

TEST_F(OscillatorBankTest, SampleMapsTheSineOntoOffsetPlusScale) {
  struct Case {
    int slot;
    double phaseValue, rate, scale, offset, expected;
  };
  const double quarter = std::numbers::pi / 16.0;  // 8 x pi/16 = pi/2
  const Case cases[] = {
      // The camera slots at phase 0.
      {4, 0.0, 8.0, 0.4, -0.2, 0.0},
      {5, 0.0, 8.0, 0.25, -0.1, 0.025},
      {6, 0.0, 8.0, 0.9, 0.0, 0.45},
      {6, 0.0, 8.0, -1.0, 0.0, -0.5},
      // The ends of the range, and a negative scale turning it over.
      {4, quarter, 8.0, 0.4, -0.2, 0.2},
      {4, -quarter, 8.0, 0.4, -0.2, -0.2},
      {6, quarter, 8.0, -1.0, 0.0, -1.0},
      {1, 50.0 * std::numbers::pi, 0.01, 720.0, -360.0, 360.0},
      {16, 0.0, 14.0, 0.8, 0.2, 0.6},
      // Rate multiplies the phase: sin(2 x 0.3).
      {30, 0.3, 2.0, 1.0, 0.0, std::sin(0.6) * 0.5 + 0.5},
  };
  for (const Case& c : cases) {
    phase[c.slot] = c.phaseValue;
    EXPECT_NEAR(SampleOscillator(c.slot, c.rate, c.scale, c.offset), c.expected, 1e-12)
        << "slot " << c.slot << " phase " << c.phaseValue;
  }
  // The tilt MoveCamera builds from slot 6 is read back from cameraAngleX in
  // the view's GL test (AllPhasesZero: 230 degrees).
}

TEST(CosineBlend, EasesFromAToB) {
  struct Case {
    float a, b, t, expected;
  };
  // w = (1 - cos(t pi)) / 2: 0 at t = 0, 1/2 at t = 1/2, 1 at t = 1, and
  // (1 - sqrt(2)/2) / 2 = 0.1464466094 at t = 1/4.
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f, 0.0f},
      {0.0f, 1.0f, 1.0f, 1.0f},
      {0.0f, 1.0f, 0.5f, 0.5f},
      {0.0f, 1.0f, 0.25f, 0.1464466094f},
      {0.0f, 1.0f, 0.75f, 0.8535533906f},
      {10.0f, 20.0f, 0.25f, 11.464466094f},
      {2.0f, 6.0f, 0.5f, 4.0f},
      {5.0f, -5.0f, 1.0f, -5.0f},
      // Past 1 the curve comes back down: t = 2 is a again.
      {3.0f, 7.0f, 2.0f, 3.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CosineBlend(c.a, c.b, c.t), c.expected, 2e-6f)
        << c.a << " " << c.b << " " << c.t;
  }
  EXPECT_EQ(CosineBlend(0.0f, 1.0f, 0.0f), 0.0f);
  EXPECT_EQ(CosineBlend(0.0f, 1.0f, 1.0f), 1.0f);
}

}  // namespace
