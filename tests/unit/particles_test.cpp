// The particle pool without drawing: construction, spawning with its random
// draws, the choice of slot, expiry, motion, lift and growth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "scene/particles.h"
#include "sim/random.h"
#include "tests/support/reference_random.h"

namespace {

class ParticlePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool = std::make_unique<ParticleSystem>();
    SeedRandom(0);
  }
  // Makes every slot live with a death time far ahead.
  void FillPool() {
    for (int i = 0; i < PARTICLE_CAPACITY; ++i) pool->SpawnParticle(1.0f, -0.25f, 0.0f, 0.0f, 0.01f);
  }
  std::unique_ptr<ParticleSystem> pool;
};

TEST_F(ParticlePoolTest, StartsEmptyWithItsParameters) {
  EXPECT_EQ(pool->capacity, 640);
  EXPECT_EQ(pool->particleTexture, 0u);
  EXPECT_EQ(pool->liftStep, 0.01f);
  EXPECT_EQ(pool->growthBase, 0.0025f);
  EXPECT_EQ(pool->lifeBase, 2.25f);
  EXPECT_EQ(pool->pullFactor, 2.0f);
  for (int i = 0; i < PARTICLE_CAPACITY; ++i) ASSERT_EQ(pool->pool[i].active, 0) << i;
  EXPECT_EQ(pool->LiveCount(), 0);
}

// Seed 0 draws 38, 7719, 21238, 2437: growth first, then red, green, blue.
TEST_F(ParticlePoolTest, SpawnOnTheRingDrawsGrowthThenColour) {
  // A point of the spawn ring for objectSize 1.2: radius 1.2 about the Y axis,
  // below the rim; the pull is 2 x objectSize.
  const float angle = 0.7f;
  const float x = 1.2f * std::cos(angle);
  const float z = 1.2f * std::sin(angle);
  pool->pullFactor = 2.4f;
  pool->SpawnParticle(x, -0.27f, z, 3.0f, 1.0f);

  const Particle& p = pool->pool[0];
  EXPECT_EQ(p.active, 1);
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, -0.27f);
  EXPECT_EQ(p.z, z);
  EXPECT_FLOAT_EQ(p.vx, -2.4f * x);
  EXPECT_EQ(p.vy, 0.0f);
  EXPECT_FLOAT_EQ(p.vz, -2.4f * z);
  EXPECT_EQ(p.size, 0.0f);
  EXPECT_FLOAT_EQ(p.growth, static_cast<float>(38 / 32768.0 * 0.0025 + 0.0025));
  EXPECT_FLOAT_EQ(p.r, static_cast<float>(7719 / 32768.0 * 0.7 + 0.3));
  EXPECT_FLOAT_EQ(p.g, static_cast<float>(21238 / 32768.0 * 0.7 + 0.3));
  EXPECT_FLOAT_EQ(p.b, static_cast<float>(2437 / 32768.0 * 0.7 + 0.3));
  EXPECT_EQ(p.birthTime, 3.0f);
  EXPECT_FLOAT_EQ(p.deathTime, 5.25f);
  EXPECT_EQ(RandomState(), draws::StateAfter(0, 4));
  EXPECT_EQ(pool->LiveCount(), 1);
}

TEST_F(ParticlePoolTest, LifeIsLifeBaseOverSpeed) {
  struct Case {
    float speed, birth, death;
  };
  const Case cases[] = {{1.0f, 0.0f, 2.25f}, {2.0f, 1.0f, 2.125f}, {0.5f, 10.0f, 14.5f},
                        {4.0f, 0.0f, 0.5625f}};
  for (const Case& c : cases) {
    SetUp();
    pool->SpawnParticle(1.0f, -0.25f, 0.0f, c.birth, c.speed);
    EXPECT_FLOAT_EQ(pool->pool[0].deathTime, c.death) << c.speed;
  }
}

TEST_F(ParticlePoolTest, SpawnTakesTheLowestFreeSlot) {
  for (int i = 0; i < 4; ++i) pool->SpawnParticle(1.0f, -0.25f, 0.0f, 0.0f, 1.0f);
  pool->pool[1].active = 0;
  pool->pool[3].active = 0;
  pool->SpawnParticle(0.5f, -0.2f, 0.5f, 1.0f, 1.0f);
  EXPECT_EQ(pool->pool[1].active, 1);
  EXPECT_EQ(pool->pool[1].x, 0.5f);
  EXPECT_EQ(pool->pool[3].active, 0);
  pool->SpawnParticle(0.25f, -0.2f, 0.5f, 1.0f, 1.0f);
  EXPECT_EQ(pool->pool[3].x, 0.25f);
  EXPECT_EQ(pool->pool[4].active, 0);
}

// A full pool drops the spawn without touching anything, not even the
// generator; once particles expire, the lowest freed slot is taken.
TEST_F(ParticlePoolTest, FullPoolDropsTheSpawnUntilASlotFrees) {
  FillPool();
  ASSERT_EQ(pool->LiveCount(), PARTICLE_CAPACITY);
  auto before = std::make_unique<ParticleSystem>(*pool);
  const uint32_t state = RandomState();
  pool->SpawnParticle(0.3f, -0.3f, 0.3f, 1.0f, 1.0f);
  EXPECT_EQ(RandomState(), state);
  EXPECT_EQ(std::memcmp(before->pool, pool->pool, sizeof(pool->pool)), 0);

  pool->pool[500].deathTime = 1.0f;
  pool->pool[200].deathTime = 1.0f;
  pool->UpdateParticles(1.5f, 0.05f, 1.0f);
  EXPECT_EQ(pool->LiveCount(), PARTICLE_CAPACITY - 2);
  pool->SpawnParticle(0.3f, -0.3f, 0.3f, 1.5f, 1.0f);
  EXPECT_EQ(pool->pool[200].active, 1);
  EXPECT_EQ(pool->pool[200].x, 0.3f);
  EXPECT_EQ(pool->pool[500].active, 0);
  pool->SpawnParticle(0.4f, -0.3f, 0.3f, 1.5f, 1.0f);
  EXPECT_EQ(pool->pool[500].x, 0.4f);
  pool->SpawnParticle(0.5f, -0.3f, 0.3f, 1.5f, 1.0f);
  EXPECT_EQ(pool->LiveCount(), PARTICLE_CAPACITY);
}

// A particle lives through an update at exactly its death time, and moves in it.
TEST_F(ParticlePoolTest, ExpiresOnlyAfterItsDeathTime) {
  pool->SpawnParticle(1.0f, -0.25f, 0.0f, 3.0f, 1.0f);
  Particle& p = pool->pool[0];
  ASSERT_EQ(p.deathTime, 5.25f);
  pool->UpdateParticles(5.25f, 0.05f, 1.0f);
  EXPECT_EQ(p.active, 1);
  EXPECT_LT(p.x, 1.0f);
  const float x = p.x;
  const float size = p.size;
  pool->UpdateParticles(std::nextafter(5.25f, 6.0f), 0.05f, 1.0f);
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.size, size);
}

// Each update moves by dt x 0.2 x speed times the velocity from before the
// update, then adds the lift to the vertical velocity; size grows by dt x
// growth whatever the speed.
TEST_F(ParticlePoolTest, MotionLiftAndGrowth) {
  pool->SpawnParticle(0.8f, -0.25f, 0.6f, 0.0f, 2.0f);
  Particle& p = pool->pool[0];
  pool->liftStep = 0.03f;
  const float growth = p.growth;
  const float vx = p.vx;  // -1.6
  const float vz = p.vz;  // -1.2
  ASSERT_FLOAT_EQ(vx, -1.6f);
  ASSERT_FLOAT_EQ(vz, -1.2f);

  const float dt = 0.05f;
  const float step = 0.05f * 0.2f * 2.0f;  // 0.02
  pool->UpdateParticles(0.05f, dt, 2.0f);
  EXPECT_FLOAT_EQ(p.x, 0.8f + step * vx);
  EXPECT_FLOAT_EQ(p.y, -0.25f);  // moved with the old vertical velocity, 0
  EXPECT_FLOAT_EQ(p.z, 0.6f + step * vz);
  EXPECT_FLOAT_EQ(p.vy, 0.03f);
  EXPECT_EQ(p.vx, vx);
  EXPECT_EQ(p.vz, vz);
  EXPECT_FLOAT_EQ(p.size, dt * growth);

  pool->UpdateParticles(0.1f, dt, 2.0f);
  EXPECT_FLOAT_EQ(p.x, 0.8f + 2.0f * step * vx);
  EXPECT_FLOAT_EQ(p.y, -0.25f + step * 0.03f);
  EXPECT_FLOAT_EQ(p.vy, 0.06f);
  EXPECT_FLOAT_EQ(p.size, 2.0f * dt * growth);

  // Speed scales the motion but not the growth.
  pool->UpdateParticles(0.15f, dt, 0.5f);
  EXPECT_FLOAT_EQ(p.x, 0.8f + 2.0f * step * vx + 0.005f * vx);
  EXPECT_FLOAT_EQ(p.size, 3.0f * dt * growth);
}

// At default settings a particle has covered 90 % of the way to the axis when
// it vanishes: its distance is (1 - 0.4 t) of the spawn radius at age t.
TEST_F(ParticlePoolTest, DrawsNinetyPercentTowardsTheAxisInItsLife) {
  pool->SpawnParticle(1.0f, -0.25f, 0.0f, 0.0f, 1.0f);
  const Particle& p = pool->pool[0];
  const float dt = 0.05f;
  for (int frame = 1; frame <= 45; ++frame) pool->UpdateParticles(frame * 0.05f - 0.001f, dt, 1.0f);
  EXPECT_EQ(p.active, 1);
  EXPECT_NEAR(p.x, 0.1f, 1e-4f);
  EXPECT_NEAR(p.z, 0.0f, 1e-7f);
  // Its size is close to growth x life, between 0.005625 and 0.01125.
  EXPECT_NEAR(p.size, p.growth * 2.25f, 1e-6f);
  EXPECT_GE(p.size, 0.005625f - 1e-6f);
  EXPECT_LT(p.size, 0.01125f);
}

// Free slots are skipped: an update neither moves nor revives them.
TEST_F(ParticlePoolTest, UpdateSkipsFreeSlots) {
  pool->pool[7].x = 2.0f;
  pool->pool[7].vx = 1.0f;
  pool->pool[7].deathTime = -1.0f;
  pool->UpdateParticles(0.0f, 0.05f, 1.0f);
  EXPECT_EQ(pool->pool[7].x, 2.0f);
  EXPECT_EQ(pool->pool[7].vy, 0.0f);
  EXPECT_EQ(pool->pool[7].active, 0);
}

}  // namespace
