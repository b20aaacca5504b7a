/*
 * Declares the shared oscillator arrays and the calls that fill, advance and sample them.
 */
#pragma once

class SimSettings;

inline constexpr int OSCILLATOR_COUNT = 60;
// The length of each array, so a count passed to the functions below must not exceed it.
inline constexpr int OSCILLATOR_CAPACITY = 99;

extern double phase[OSCILLATOR_CAPACITY];
extern double velocity[OSCILLATOR_CAPACITY];
extern double targetVelocity[OSCILLATOR_CAPACITY];
extern int seeking[OSCILLATOR_CAPACITY];

inline constexpr double kPi = 3.141592654;
inline constexpr double kTwoPi = 6.283185307;

// Cosine-eased blend from a (t = 0) to b (t = 1).
float CosineBlend(float a, float b, float t);

void InitOscillators(int count);
void UpdateOscillators(int count, float dt, const SimSettings& settings);
double SampleOscillator(int index, double rate, double scale, double offset);
