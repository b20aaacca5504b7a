#pragma once
#include <GL/gl.h>

inline constexpr int PARTICLE_CAPACITY = 640;

struct Particle {
  float x, y, z;
  float vx, vy, vz;
  float size;
  float growth;
  float r, g, b;
  float birthTime;
  float deathTime;
  int active;
};

// A fixed pool of smoke sprites that spiral into the funnel.
class ParticleSystem {
 public:
  ParticleSystem();
  virtual ~ParticleSystem();

  void SpawnParticle(float x, float y, float z, float birthTime, float speed);
  void UpdateParticles(float time, float dt, float speed);
  void DrawParticles(float sizeScale, float fade, float angleX, float angleY, float angleZ,
                     float time);
  int LiveCount() const;

  Particle pool[PARTICLE_CAPACITY];
  int capacity;
  GLuint particleTexture;
  float liftStep;
  float growthBase;
  float lifeBase;
  float pullFactor;
};

// The one particle pool, defined with the other long-lived objects in app/.
extern ParticleSystem particleSystem;
