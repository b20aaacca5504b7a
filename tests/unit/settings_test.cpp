// ResetSettings: the seventeen defaults, the seed, the fade and the pause, and
// nothing else.
#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "scene/particles.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/support/program_state.h"
#include "tests/support/settings_defaults.h"

namespace {

bool AllFieldsZero(const SimSettings& s) {
  return s.fieldOfView == 0 && s.letterbox == 0 && s.tessellation == 0 && s.universeOn == 0 &&
         s.clearEachFrame == 0 && s.spotlightsOn == 0 && s.texturesOn == 0 &&
         s.polygonMode == 0 && s.textureOption == 0 && s.fpsClockOn == 0 &&
         s.universeRotateSpeed == 0.0f && s.universeMoveSpeed == 0.0f && s.cameraZ == 0.0f &&
         s.objectSize == 0.0f && s.mainSpeed == 0.0f && s.arrowY == 0.0f &&
         s.lightRotateSpeed == 0.0f;
}

// Looked at once all static objects exist but before any test resets the
// record: a global environment's set-up runs ahead of every test.
bool settingsZeroAtStart = false;

class FirstLookAtSettings : public ::testing::Environment {
 public:
  void SetUp() override { settingsZeroAtStart = AllFieldsZero(simSettings); }
};

[[maybe_unused]] ::testing::Environment* const firstLook =
    ::testing::AddGlobalTestEnvironment(new FirstLookAtSettings);

class ResetSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetRunState(); }
};

TEST_F(ResetSettingsTest, FieldsAreZeroUntilTheFirstReset) { EXPECT_TRUE(settingsZeroAtStart); }

TEST_F(ResetSettingsTest, EverySeventeenFieldGetsItsDefault) {
  ScrambleSettings(simSettings);
  ResetSettings();
  ExpectDefaultSettings(simSettings);
}

// The seed is the clock reading, and the reset draws nothing after seeding.
TEST_F(ResetSettingsTest, SeedsTheGeneratorWithTheClock) {
  for (uint32_t ms : {0u, 1u, 4321u, 4294967295u}) {
    SeedRandom(99);
    NextRandom();
    elapsedMs = ms;
    ResetSettings();
    EXPECT_EQ(RandomState(), ms);
  }
  elapsedMs = 0;
  ResetSettings();
  EXPECT_EQ(NextRandom(), 38);
}

TEST_F(ResetSettingsTest, EndsTheFadeAndThePause) {
  fadeLevel = 0.4f;
  paused = 1;
  ResetSettings();
  EXPECT_EQ(fadeLevel, 1.0f);
  EXPECT_EQ(paused, 0);
  // Back to running: the fade step leaves it alone.
  frameDt = 0.05f;
  EXPECT_FALSE(AdvanceExitFade());
  EXPECT_EQ(fadeLevel, 1.0f);
}

TEST_F(ResetSettingsTest, LeavesEverythingElseAlone) {
  helpVisible = 1;
  quitRequested = 1;
  const int fullScreenBefore = fullScreen;
  textOverlay.messageExpiry = 7.5;
  textOverlay.messageX = 33;
  phase[0] = 12.0;
  phase[5] = 3.0;
  velocity[5] = 0.025;
  seeking[5] = 0;
  particleSystem.pool[3].active = 1;
  particleSystem.pool[3].x = 0.75f;

  ResetSettings();

  EXPECT_EQ(helpVisible, 1);
  EXPECT_EQ(quitRequested, 1);
  EXPECT_EQ(fullScreen, fullScreenBefore);
  EXPECT_EQ(textOverlay.messageExpiry, 7.5);
  EXPECT_EQ(textOverlay.messageX, 33);
  EXPECT_EQ(phase[0], 12.0);
  EXPECT_EQ(phase[5], 3.0);
  EXPECT_EQ(velocity[5], 0.025);
  EXPECT_EQ(seeking[5], 0);
  EXPECT_EQ(particleSystem.pool[3].active, 1);
  EXPECT_EQ(particleSystem.pool[3].x, 0.75f);

  textOverlay.messageExpiry = 0.0;
  textOverlay.messageX = 0;
  phase[0] = phase[5] = velocity[5] = 0.0;
  particleSystem.pool[3].active = 0;
}

}  // namespace
