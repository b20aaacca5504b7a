// A test fixture that puts every global the scene reads back to a known
// state, and a stand-alone copy of the program's random generator to predict
// what the scene must draw.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace scene_test {

// The 15-bit generator the program carries, kept apart from the program's own
// state so that a test can look ahead without disturbing it.
class ReferenceRandom {
 public:
  explicit ReferenceRandom(uint32_t seed) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }
  double Unit(double x) { return Next() / 32768.0 * x; }
  void Skip(int draws) {
    for (int i = 0; i < draws; ++i) Next();
  }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};

// The generator's state after `draws` values from `seed`.
uint32_t StateAfter(uint32_t seed, int draws);

// Phase that makes SampleOscillator(slot, rate, 1, 0) return `unit` (0..1).
double PhaseForUnit(double unit, double rate);

class SceneTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Distinct 1 x 1 opaque white textures, one per table slot, so a test can
  // tell which slot is bound and texturing changes no colour.
  static GLuint slotTexture[5];
  // A 1 x 1 opaque black texture.
  static GLuint blackTexture;

 private:
  static void MakeTextures();
};

}  // namespace scene_test
