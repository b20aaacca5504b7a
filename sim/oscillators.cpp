/*
 * Advances a bank of phases at speeds that wander at random, and reads them out as bounded sine
 * values. Each update steers a slot's velocity first, then adds a step scaled by the settings to
 * its phase. One slot index ties the four arrays together.
 */
#include "sim/oscillators.h"

#include <cmath>

#include "sim/random.h"
#include "sim/settings.h"

double phase[OSCILLATOR_CAPACITY];
double velocity[OSCILLATOR_CAPACITY];
double targetVelocity[OSCILLATOR_CAPACITY];
int seeking[OSCILLATOR_CAPACITY];

namespace {
constexpr double kChancePerSecond = 0.1;
constexpr double kVelocityBase = 0.02;
constexpr double kVelocitySpread = 0.02;
constexpr double kPositiveTargetChance = 0.45;
constexpr double kEasing = 0.001;
constexpr double kDecay = 0.999;
constexpr double kStarDegreesPerRadian = 57.3;
constexpr int kLastStarSlot = 3;
constexpr int kLastCameraSlot = 6;
constexpr int kLastSceneSlot = 49;

double FreshSpeed() { return RandomUnit(kVelocitySpread) + kVelocityBase; }

// Slot 0 advances by mainSpeed alone; slots 1 to 3, 4 to 6, 7 to 49 and 50 up also multiply in
// their own velocity.
double PhaseStep(int slot, float dt, const SimSettings& settings) {
  if (slot == 0) return dt * settings.mainSpeed;
  const double v = velocity[slot];
  if (slot <= kLastStarSlot) return settings.universeRotateSpeed * v * dt * kStarDegreesPerRadian;
  if (slot <= kLastCameraSlot) return settings.universeMoveSpeed * v * dt;
  if (slot <= kLastSceneSlot) return settings.mainSpeed * v * dt;
  return settings.lightRotateSpeed * v * dt;
}

void SteerVelocity(int slot, float dt) {
  // A dt of 0.016 gives each of the two draws below a chance of 0.0016.
  const double chance = dt * kChancePerSecond;
  if (RandomUnit(1.0) < chance) seeking[slot] = !seeking[slot];
  if (RandomUnit(1.0) < chance) {
    const double speed = FreshSpeed();
    targetVelocity[slot] = RandomUnit(1.0) < kPositiveTargetChance ? speed : -speed;
  }
  if (seeking[slot]) {
    velocity[slot] += (targetVelocity[slot] - velocity[slot]) * kEasing;
  } else {
    // The factor applies once per call, so velocity halves in about 693 calls.
    velocity[slot] *= kDecay;
  }
}
}  // namespace

float CosineBlend(float a, float b, float t) {
  const float w = static_cast<float>((1.0 - std::cos(t * kPi)) * 0.5);
  return a * (1.0f - w) + b * w;
}

void InitOscillators(int count) {
  // Starts at 1, so slot 0 keeps the phase it has.
  for (int i = 1; i < count; ++i) {
    phase[i] = RandomUnit(360.0);
    targetVelocity[i] = FreshSpeed();
    velocity[i] = targetVelocity[i];
    seeking[i] = 1;
  }
}

void UpdateOscillators(int count, float dt, const SimSettings& settings) {
  for (int i = 0; i < count; ++i) {
    SteerVelocity(i, dt);
    phase[i] += PhaseStep(i, dt, settings);
  }
}

double SampleOscillator(int index, double rate, double scale, double offset) {
  // A scale of 4 and an offset of 2 give values from 2 to 6.
  return (std::sin(rate * phase[index]) * 0.5 + 0.5) * scale + offset;
}
