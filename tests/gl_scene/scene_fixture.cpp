/*
 * Brings the GL context and the globals the scene reads to one fixed starting point before each
 * test. SetUp makes sure the shared textures exist, resets run state, oscillators and particle
 * pool, and then sets the GL state by hand. The texture names are static, so the first test
 * creates them and later tests reuse them, which needs one context shared by the tests. TearDown
 * reports a GL error the test left and frees the star list.
 */
#include "tests/gl_scene/scene_fixture.h"

#include <cmath>

#include "overlay/text.h"
#include "resources/textures.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "scene/view.h"
#include "sim/oscillators.h"
#include "tests/support/gl_state.h"
#include "tests/support/program_state.h"

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

namespace scene_test {

GLuint SceneTest::slotTexture[5] = {0, 0, 0, 0, 0};
GLuint SceneTest::blackTexture = 0;

// Inverts unit = sin(rate x phase) / 2 + 1/2. The unit must lie in 0..1, or asin gives NaN, and
// the rate must not be zero. Unit 1 at rate 14 gives asin(1) / 14, about 0.112.
double PhaseForUnit(double unit, double rate) {
  return std::asin(unit * 2.0 - 1.0) / rate;
}

void SceneTest::MakeTextures() {
  if (blackTexture != 0) return;
  const GLubyte white[4] = {255, 255, 255, 255};
  const GLubyte black[4] = {0, 0, 0, 255};
  glGenTextures(5, slotTexture);
  glGenTextures(1, &blackTexture);
  for (int i = 0; i < 6; ++i) {
    glBindTexture(GL_TEXTURE_2D, i < 5 ? slotTexture[i] : blackTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 i < 5 ? white : black);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void SceneTest::SetUp() {
  MakeTextures();
  // An error left from earlier would otherwise be charged to this test by the check in TearDown.
  DrainGlErrors();

  ResetRunState();
  cameraAngleX = cameraAngleY = cameraAngleZ = 0.0;
  for (int i = 0; i < OSCILLATOR_CAPACITY; ++i) {
    phase[i] = velocity[i] = targetVelocity[i] = 0.0;
    seeking[i] = 0;
  }

  for (Particle& p : particleSystem.pool) p = Particle{};
  particleSystem.capacity = PARTICLE_CAPACITY;
  particleSystem.liftStep = 0.01f;
  particleSystem.growthBase = 0.0025f;
  particleSystem.lifeBase = 2.25f;
  particleSystem.pullFactor = 2.0f;

  for (int i = 0; i < 5; ++i) textureTable[i] = slotTexture[i];
  textureCount = 5;
  // Both names are read from the table, so the loop that fills it has to run first.
  particleSystem.particleTexture = textureTable[kSmokeSlot];
  textOverlay.fontTexture = textureTable[kFontSlot];

  // The state Init leaves behind, and nothing enabled between drawing steps.
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glAlphaFunc(GL_GREATER, 0.0f);
  glDisable(GL_DITHER);
  glEnable(GL_POINT_SMOOTH);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // GL starts with multisampling enabled, so it needs switching off like the capabilities the
  // drawing code turns on.
  for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_TEXTURE_2D,
                     GL_LIGHTING, GL_LIGHT0, GL_MULTISAMPLE})
    glDisable(cap);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glPointSize(1.0f);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBindTexture(GL_TEXTURE_2D, 0);
  ClearToIdentityView(640, 480);
}

void SceneTest::TearDown() {
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  starField.ReleaseStars();
}

}  // namespace scene_test
