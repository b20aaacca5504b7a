// Every random value is shared by the whole program, so one draw too many or
// too few shifts everything after it: a scene pass must take exactly its
// share of the sequence.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "scene/vortex.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/gl_scene/capture.h"
#include "tests/gl_scene/scene_fixture.h"

namespace scene_test {
namespace {

const OrthoView kView{4.0, 1024};

struct PassCase {
  const char* name;
  float frameDt;
  float lightRotateSpeed;
  bool poolFull;
  int draws;
  int liveAfter;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// No spawn: the spawn test alone. A spawn: the test, the angle, the depth,
// the growth and three colour channels. A full pool: the spawn still draws
// its angle and depth, but the pool takes nothing.
const PassCase kPassCases[] = {
    {"StillFrame", 0.0f, 1.0f, false, 1, 0},
    {"SpawningFrame", 0.05f, 4.0f, false, 7, 1},
    {"SpawnIntoFullPool", 0.05f, 4.0f, true, 3, PARTICLE_CAPACITY},
};

class ScenePass : public SceneTest, public testing::WithParamInterface<PassCase> {};

// Stars and vortex as the frame draws them; the stars draw no random value.
void DrawScenePass() {
  starField.DrawStars();
  DrawVortex();
}

TEST_P(ScenePass, TakesExactlyItsRandomValues) {
  const PassCase& c = GetParam();
  starField.BuildStars(50, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  frameDt = c.frameDt;
  simSettings.lightRotateSpeed = c.lightRotateSpeed;
  simSettings.objectSize = 1.25f;
  timeSec = 1.0f;
  if (c.poolFull) {
    for (Particle& p : particleSystem.pool) {
      p.active = 1;
      p.deathTime = 100.0f;
    }
  }
  const uint32_t seed = 31337;
  SeedRandom(seed);
  kView.Apply();
  DrawScenePass();
  EXPECT_EQ(RandomState(), StateAfter(seed, c.draws));
  EXPECT_EQ(particleSystem.LiveCount(), c.liveAfter);
  if (c.draws > 1) {
    EXPECT_EQ(particleSystem.pullFactor, 2.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScenePass, testing::ValuesIn(kPassCases),
                         [](const testing::TestParamInfo<PassCase>& info) {
                           return std::string(info.param.name);
                         });

// The spawn needs r strictly below 5 x frameDt x lightRotateSpeed: a
// threshold exactly equal to the first value spawns nothing.
TEST_F(SceneTest, SpawnThresholdIsStrict) {
  // A seed whose first value n is a multiple of 5 lets the threshold
  // 5 x 2^-15 x (n / 5) equal n / 32768 exactly.
  uint32_t seed = 1;
  while (ReferenceRandom(seed).Next() % 5 != 0 || ReferenceRandom(seed).Next() == 0) ++seed;
  const int n = ReferenceRandom(seed).Next();
  const struct {
    float speed;
    int draws;
  } kRows[] = {{static_cast<float>(n / 5), 1}, {static_cast<float>(n / 5) + 0.5f, 7}};
  for (const auto& row : kRows) {
    for (Particle& p : particleSystem.pool) p.active = 0;
    frameDt = 1.0f / 32768.0f;
    simSettings.lightRotateSpeed = row.speed;
    SeedRandom(seed);
    kView.Apply();
    DrawVortex();
    EXPECT_EQ(RandomState(), StateAfter(seed, row.draws)) << "speed " << row.speed;
  }
}

// A whole frame, paused and with no time step: the occasional-reseed test
// and the spawn test. Unpaused, the 60 oscillators add two values each.
TEST_F(SceneTest, FrameTakesReseedVortexAndOscillatorValues) {
  starField.BuildStars(STAR_COUNT, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  textOverlay.messageExpiry = 0.0;
  const struct {
    int paused;
    int draws;
  } kRows[] = {{1, 2}, {0, 2 + 60 * 2}};
  for (const auto& row : kRows) {
    elapsedMs = 10000;
    prevTimeSec = 10.0;
    paused = row.paused;
    const uint32_t seed = 2024;
    ASSERT_GE(ReferenceRandom(seed).Next(), 4);  // no reseed this frame
    SeedRandom(seed);
    DrawFrame();
    EXPECT_EQ(frameDt, 0.0f);
    EXPECT_EQ(RandomState(), StateAfter(seed, row.draws)) << "paused " << row.paused;
  }
}

}  // namespace
}  // namespace scene_test
