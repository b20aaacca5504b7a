// A test fixture that puts every global the scene reads back to a known
// state; the support layer's copy of the program's random generator predicts
// what the scene must draw.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/support/reference_random.h"

namespace scene_test {

// The tests' own copy of the generator, and the state it reaches.
using draws::ReferenceRandom;
using draws::StateAfter;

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
