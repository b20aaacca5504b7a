// What DrawVortex leaves behind, and which alpha threshold each of its layers
// draws with, read back from the depth buffer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scene/particles.h"
#include "scene/view.h"
#include "scene/vortex.h"
#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/gl_scene/capture.h"
#include "tests/gl_scene/scene_fixture.h"
#include "tests/support/gl_state.h"

namespace scene_test {
namespace {

// Overwrites the slot with one live particle. Birth and death are set relative to timeSec, so a
// test must set timeSec before calling this: at timeSec 4 and age 1 the particle was born at 3 and
// dies at 14.
void PlaceParticle(int slot, float x, float y, float z, float size, float age) {
  Particle& p = particleSystem.pool[slot];
  p = Particle{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.size = size;
  p.r = p.g = p.b = 0.5f;
  p.birthTime = timeSec - age;
  p.deathTime = timeSec + 10.0f;
  p.active = 1;
}

struct StateCase {
  const char* name;
  int textureOption;
  int texturesOn;
  int liveParticles;
  float fade;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

const StateCase kStateCases[] = {
    {"Defaults", 2, 1, 0, 1.0f},
    {"ParticlesLive", 0, 1, 3, 1.0f},
    {"TexturesOffFading", 1, 0, 2, 0.5f},
};

class VortexLeaves : public SceneTest, public testing::WithParamInterface<StateCase> {};

// Records the matrices and the stack depth, draws once, and then checks that the state matches
// what SetUp established, apart from the colour and the texture binding, which DrawVortex leaves
// at values of its own.
TEST_P(VortexLeaves, TheStateBetweenDrawingSteps) {
  const StateCase& c = GetParam();
  simSettings.textureOption = c.textureOption;
  simSettings.texturesOn = c.texturesOn;
  fadeLevel = c.fade;
  timeSec = 4.0f;
  phase[16] = 0.1;
  // Slots 0, 7 and 14: the live particles have gaps between them, so the pass cannot rely on a
  // packed run at the start of the pool.
  for (int i = 0; i < c.liveParticles; ++i) PlaceParticle(i * 7, 0.1f * i, -0.2f, 0.3f, 0.01f, 1.0f);
  const OrthoView view{4.0, 480};
  // With a tilted view, a draw that ended by loading the identity would fail the matrix comparison
  // below.
  const auto tilt = RotationX(230.0);
  view.Apply(tilt.data());
  GLdouble projectionBefore[16], modelviewBefore[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projectionBefore);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelviewBefore);
  GLint depthBefore = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

  DrawVortex();

  for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_TEXTURE_2D,
                     GL_LIGHTING})
    EXPECT_FALSE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
  EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
  EXPECT_EQ(GlInteger(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_EQ(GlInteger(GL_ALPHA_TEST_FUNC), GL_GREATER);
  // Starts outside the valid range, so a query that wrote nothing could not pass for a threshold
  // of 0.
  GLfloat ref = -1.0f;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  EXPECT_EQ(ref, 0.0f);
  EXPECT_EQ(GlInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GlInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, GL_TRUE);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // SetUp left the colour white, so opaque black here is a colour that DrawVortex itself set.
  EXPECT_EQ(colour[0], 0.0f);
  EXPECT_EQ(colour[1], 0.0f);
  EXPECT_EQ(colour[2], 0.0f);
  EXPECT_EQ(colour[3], 1.0f);
  EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), depthBefore);
  GLdouble projectionAfter[16], modelviewAfter[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelviewAfter);
  // Exact equality is meant: turning back by the opposite angle would leave rounding residue,
  // while restoring a saved matrix leaves none.
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(projectionAfter[k], projectionBefore[k]);
    EXPECT_EQ(modelviewAfter[k], modelviewBefore[k]);
  }
  // The particle pass binds its sprite last, whether or not any is live.
  EXPECT_EQ(static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)), particleSystem.particleTexture);
  EXPECT_EQ(TextureEnvMode(), GL_MODULATE);
}

INSTANTIATE_TEST_SUITE_P(Cases, VortexLeaves, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& info) {
                           return std::string(info.param.name);
                         });

// Seen from below, the funnel passes the alpha test only above 0.1, the
// particles above 0.05, and the core always: what passes writes depth.
struct CutCase {
  const char* name;
  float fade;
  bool innerFunnel;  // c = 0.75, full ramp alpha
  bool midFunnel;    // c = 0.2, ramp alpha 0.345
  bool particle;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// Fade multiplies the layer's own alpha. At 0.2 the inner funnel has 0.2 x 1 = 0.2, above 0.1, but
// the middle has 0.2 x 0.345 = 0.069, below it. A fade of 0.07 lies between the funnel's cut and
// the particles' cut of 0.05, and 0.04 lies below both.
const CutCase kCutCases[] = {
    {"FullOpacity", 1.0f, true, true, true},
    {"FadedToTwoTenths", 0.2f, true, false, true},
    {"BetweenTheCuts", 0.07f, false, false, true},
    {"BelowBothCuts", 0.04f, false, false, false},
};

class AlphaCuts : public SceneTest, public testing::WithParamInterface<CutCase> {};

TEST_P(AlphaCuts, EachLayerWritesDepthOnlyAboveItsThreshold) {
  const CutCase& c = GetParam();
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  // Without a depth buffer the probes below would have nothing to read.
  ASSERT_GT(depthBits, 0);
  fadeLevel = c.fade;
  timeSec = 5.0f;
  simSettings.tessellation = 30;
  // Puts oscillator 16 at its peak when sampled at rate 14.
  phase[16] = PhaseForUnit(1.0, 14.0);
  // The same turn as the view applied below; change the two together.
  cameraAngleX = 270.0;
  // Seen from below, the position (1.5, -0.25, 0) becomes (1.5, 0, 0.25) in eye space. The
  // particle probe uses the same x and y; its depth has no influence on the pixel in an
  // orthographic view.
  PlaceParticle(0, 1.5f, -0.25f, 0.0f, 0.1f, 1.0f);
  const OrthoView view{4.0, 480};
  const auto below = RotationX(270.0);
  view.Apply(below.data());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawVortex();
  glFinish();

  // Eye space from below is (x, z, -y) of the world.
  const struct {
    const char* what;
    Vec3 eye;
    bool written;
  } kProbes[] = {
      {"inner funnel", {-0.25, 0.0, 0.0}, c.innerFunnel},
      {"middle of the ramp", {0.0, 0.8, 0.0}, c.midFunnel},
      {"near the rim", {0.0, -0.95, 0.0}, false},
      {"particle", {1.5, 0.0, 0.0}, c.particle},
      {"core", {0.0, 0.0, 0.0}, true},
      {"empty corner", {-1.8, -1.8, 0.0}, false},
  };
  for (const auto& probe : kProbes) {
    const auto px = view.PixelOf(probe.eye);
    GLfloat depth = -1.0f;
    glReadPixels(px[0], px[1], 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    if (probe.written) {
      EXPECT_LT(depth, 0.99f) << probe.what;
    } else {
      // The clear leaves exactly 1.0, so an untouched pixel can be compared for equality, while a
      // written one only has to lie in front of 0.99.
      EXPECT_EQ(depth, 1.0f) << probe.what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AlphaCuts, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scene_test
