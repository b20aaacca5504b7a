/*
 * Keeps smoke sprites in a fixed pool and moves, ages and draws them with additive blending. A
 * spawn fills a free slot, and the update moves the sprite and frees the slot once its time is up.
 * Callers set pullFactor before a spawn and liftStep before an update, since both are read from
 * the shared object.
 */
#include "scene/particles.h"

#include "sim/oscillators.h"
#include "sim/random.h"

namespace {
constexpr float kInitialLiftStep = 0.01f;
constexpr float kGrowthBase = 0.0025f;
constexpr float kLifeBase = 2.25f;
constexpr float kInitialPullFactor = 2.0f;
constexpr float kColourBase = 0.3f;
constexpr double kColourSpread = 0.7;
constexpr float kMoveScale = 0.2f;
constexpr float kFadeInShare = 0.3f;

float RandomColourChannel() { return static_cast<float>(RandomUnit(kColourSpread) + kColourBase); }

float FadeInAlpha(float age, float lifeBase) {
  const float f = age / lifeBase;
  return f < kFadeInShare ? CosineBlend(0.0f, 1.0f, f / kFadeInShare) : 1.0f;
}

// Turns the sprite back by the camera's rotation so it faces the viewer.
void FaceViewer(float angleX, float angleY, float angleZ) {
  // MoveCamera turns about x, then y, then z, so the undoing runs z, y, x; another order would
  // leave the sprite askew once more than one angle is nonzero.
  glRotatef(-angleZ, 0.0f, 0.0f, 1.0f);
  glRotatef(-angleY, 0.0f, 1.0f, 0.0f);
  glRotatef(-angleX, 1.0f, 0.0f, 0.0f);
}

void DrawSpriteQuad(float h) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-h, -h, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(h, -h, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(h, h, 0.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-h, h, 0.0f);
  glEnd();
}
}  // namespace

ParticleSystem::ParticleSystem()
    : pool{},
      capacity(PARTICLE_CAPACITY),
      particleTexture(0),
      liftStep(kInitialLiftStep),
      growthBase(kGrowthBase),
      lifeBase(kLifeBase),
      pullFactor(kInitialPullFactor) {}

ParticleSystem::~ParticleSystem() {}

// Takes the first free slot; with the pool full the particle is silently dropped.
void ParticleSystem::SpawnParticle(float x, float y, float z, float birthTime, float speed) {
  for (int i = 0; i < capacity; ++i) {
    Particle& p = pool[i];
    if (p.active) continue;
    // The pull is proportional to the distance from the axis. Over a life of lifeBase / speed the
    // steps sum to 2.25 * 0.2 = 0.45, so a pullFactor of 2 covers 0.9 of the way in, whatever the
    // speed, as long as it holds steady.
    p.vx = -pullFactor * x;
    p.vy = 0.0f;
    p.vz = -pullFactor * z;
    p.growth = static_cast<float>(RandomUnit(growthBase) + growthBase);
    p.size = 0.0f;
    p.r = RandomColourChannel();
    p.g = RandomColourChannel();
    p.b = RandomColourChannel();
    p.active = 1;
    p.x = x;
    p.y = y;
    p.z = z;
    p.birthTime = birthTime;
    p.deathTime = lifeBase / speed + birthTime;
    return;
  }
}

void ParticleSystem::UpdateParticles(float time, float dt, float speed) {
  const float step = dt * kMoveScale * speed;
  for (int i = 0; i < capacity; ++i) {
    Particle& p = pool[i];
    if (!p.active) continue;
    // A particle born after now was born before the millisecond clock
    // wrapped; its death time would keep it alive for another 49 days.
    if (time > p.deathTime || time < p.birthTime) {
      p.active = 0;
      continue;
    }
    p.x += step * p.vx;
    p.y += step * p.vy;
    p.z += step * p.vz;
    // Added once per call without dt, so the caller must scale liftStep by the frame time.
    p.vy += liftStep;
    p.size += dt * p.growth;
  }
}

void ParticleSystem::DrawParticles(float sizeScale, float fade, float angleX, float angleY,
                                   float angleZ, float time) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, particleTexture);
  glEnable(GL_TEXTURE_2D);
  for (int i = 0; i < capacity; ++i) {
    const Particle& p = pool[i];
    if (!p.active) continue;
    const float h = sizeScale * p.size;
    const float alpha = FadeInAlpha(time - p.birthTime, lifeBase) * fade;
    glColor4f(p.r * alpha, p.g * alpha, p.b * alpha, alpha);
    glPushMatrix();
    glTranslatef(p.x, p.y, p.z);
    FaceViewer(angleX, angleY, angleZ);
    DrawSpriteQuad(h);
    glPopMatrix();
  }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  // DrawVortex sets no blend function for the funnel, which relies on this one being put back.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

int ParticleSystem::LiveCount() const {
  int live = 0;
  for (int i = 0; i < capacity; ++i) live += pool[i].active;
  return live;
}
