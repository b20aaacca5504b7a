// Particle drawing: camera-facing sprite quads, their size and fade-in
// colour, the additive pass and the state it puts back; and a spawn inside
// DrawVortex as the next drawing shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "scene/particles.h"
#include "scene/vortex.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/gl_scene/capture.h"
#include "tests/gl_scene/scene_fixture.h"
#include "tests/support/gl_state.h"

namespace scene_test {
namespace {

constexpr double kTolerance = 2e-5;
const OrthoView kView{4.0, 1024};

struct LiveParticle {
  int slot;
  Vec3 pos;
  float size;
  std::array<float, 3> rgb;
  float age;
};

void Place(const LiveParticle& lp, float time) {
  Particle& p = particleSystem.pool[lp.slot];
  p = Particle{};
  p.x = static_cast<float>(lp.pos.x);
  p.y = static_cast<float>(lp.pos.y);
  p.z = static_cast<float>(lp.pos.z);
  p.size = lp.size;
  p.r = lp.rgb[0];
  p.g = lp.rgb[1];
  p.b = lp.rgb[2];
  p.birthTime = time - lp.age;
  p.deathTime = time + 100.0f;
  p.active = 1;
}

Vec3 Apply(const std::array<double, 16>& m, const Vec3& v) {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
}

// Splits the feedback into one equal run of primitives per live particle, in
// slot order, and returns each run's vertices.
std::vector<std::vector<FedVertex>> PerSprite(const std::vector<FedPrimitive>& fed, size_t live) {
  std::vector<std::vector<FedVertex>> out(live);
  if (live == 0 || fed.size() % live != 0) {
    ADD_FAILURE() << fed.size() << " primitives for " << live << " sprites";
    return out;
  }
  const size_t each = fed.size() / live;
  for (size_t i = 0; i < fed.size(); ++i) {
    EXPECT_EQ(fed[i].kind, FedKind::kPolygon);
    for (const FedVertex& v : fed[i].vertices) out[i / each].push_back(v);
  }
  return out;
}

// Each of the four corners, picked by its texture coordinate, lies at the
// centre plus (+-h, +-h) on screen, and every vertex has the given colour.
void ExpectSprite(const std::vector<FedVertex>& vertices, const Vec3& centre, double h,
                  const std::array<float, 4>& colour, const std::string& what) {
  const struct {
    float s, t, dx, dy;
  } kCorners[] = {{0, 0, -1, -1}, {1, 0, 1, -1}, {1, 1, 1, 1}, {0, 1, -1, 1}};
  for (const auto& corner : kCorners) {
    int seen = 0;
    for (const FedVertex& v : vertices) {
      if (v.tex[0] != corner.s || v.tex[1] != corner.t) continue;
      ++seen;
      EXPECT_NEAR(v.eye.x, centre.x + corner.dx * h, kTolerance) << what;
      EXPECT_NEAR(v.eye.y, centre.y + corner.dy * h, kTolerance) << what;
      EXPECT_NEAR(v.eye.z, centre.z, kTolerance) << what;
    }
    EXPECT_GE(seen, 1) << what << " corner (" << corner.s << ", " << corner.t << ")";
  }
  for (const FedVertex& v : vertices) {
    const bool corner = (v.tex[0] == 0.0f || v.tex[0] == 1.0f) && (v.tex[1] == 0.0f || v.tex[1] == 1.0f);
    EXPECT_TRUE(corner) << what << " has a vertex off the corners";
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v.colour[k], colour[k], 1e-5) << what << " channel " << k;
  }
}

struct DrawCase {
  const char* name;
  float sizeScale;
  float fade;
  double angles[3];
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

const DrawCase kDrawCases[] = {
    {"PlainCamera", 1.0f, 1.0f, {0.0, 0.0, 0.0}},
    {"TiltedAndFading", 1.5f, 0.5f, {230.0, 0.0, 0.0}},
    {"TurnedAboutAllAxes", 0.8f, 0.25f, {200.0, 35.0, -20.0}},
};

// Ages chosen along the fade-in: 0, half-way (0.15 of the life), its end
// (0.3 of the life, 0.675 s) and late in life.
const LiveParticle kLive[] = {
    {0, {0.5, -0.2, 0.1}, 0.25f, {0.3f, 0.6f, 0.9f}, 0.0f},
    {3, {-0.7, 0.4, -0.3}, 0.4f, {0.8f, 0.5f, 0.35f}, 0.3375f},
    {100, {0.2, 1.1, 0.6}, 0.3f, {0.45f, 0.95f, 0.5f}, 0.675f},
    {639, {-0.1, 0.05, -0.9}, 0.2f, {0.99f, 0.31f, 0.7f}, 2.0f},
};
const float kFadeIn[] = {0.0f, 0.5f, 1.0f, 1.0f};

class SpriteDrawing : public SceneTest, public testing::WithParamInterface<DrawCase> {};

TEST_P(SpriteDrawing, FacesTheCameraWithSizeAndFadeInColour) {
  const DrawCase& c = GetParam();
  const float time = 7.0f;
  for (const LiveParticle& lp : kLive) Place(lp, time);
  const auto camera = RotationXYZ(c.angles[0], c.angles[1], c.angles[2]);
  kView.Apply(camera.data());
  const auto fed = CaptureFeedback(kView, [&] {
    particleSystem.DrawParticles(c.sizeScale, c.fade, static_cast<float>(c.angles[0]),
                                 static_cast<float>(c.angles[1]), static_cast<float>(c.angles[2]),
                                 time);
  });
  const auto sprites = PerSprite(fed, std::size(kLive));
  for (size_t i = 0; i < sprites.size(); ++i) {
    const LiveParticle& lp = kLive[i];
    const float alpha = kFadeIn[i] * c.fade;
    ExpectSprite(sprites[i], Apply(camera, lp.pos), c.sizeScale * lp.size,
                 {lp.rgb[0] * alpha, lp.rgb[1] * alpha, lp.rgb[2] * alpha, alpha},
                 "slot " + std::to_string(lp.slot));
  }

  // The pass puts back what it changed; the colour stays the last sprite's.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(GlInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GlInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)), particleSystem.particleTexture);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  const LiveParticle& last = kLive[std::size(kLive) - 1];
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(colour[k], last.rgb[k] * c.fade, 1e-6);
  EXPECT_NEAR(colour[3], c.fade, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteDrawing, testing::ValuesIn(kDrawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SceneTest, AnEmptyPoolDrawsNothingButStillBindsTheSprite) {
  kView.Apply();
  const auto fed = CaptureFeedback(kView, [] {
    particleSystem.DrawParticles(1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  });
  EXPECT_TRUE(fed.empty());
  EXPECT_EQ(static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)), particleSystem.particleTexture);
  EXPECT_EQ(GlInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
}

// Sprites add their colour times alpha to what lies behind them.
TEST_F(SceneTest, SpritesBlendAdditively) {
  const OrthoView screen{2.0, 480};
  screen.Apply();
  glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  Place({5, {0.0, 0.0, 0.0}, 0.5f, {0.5f, 1.0f, 0.0f}, 1.5f}, 3.0f);
  particleSystem.DrawParticles(1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 3.0f);
  glFinish();
  const auto px = screen.PixelOf({0.1, 0.1, 0.0});
  GLubyte rgba[4];
  glReadPixels(px[0], px[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // 0.2 behind, plus (colour x 0.5) x 0.5.
  const double want[3] = {0.2 + 0.125, 0.2 + 0.25, 0.2};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgba[k] / 255.0, want[k], 2.5 / 255.0) << "channel " << k;
}

// A particle spawned by the vortex is moved once before it is first drawn:
// on the ring of radius objectSize, pulled one step towards the axis, its
// size one frame's growth, transparent at birth; a later frame shows its
// colour.
TEST_F(SceneTest, VortexSpawnIsDrawnWhereTheRandomDrawsPutIt) {
  const uint32_t seed = 4242;
  SeedRandom(seed);
  simSettings.objectSize = 1.3f;
  simSettings.mainSpeed = 1.2f;
  simSettings.lightRotateSpeed = 4.0f;  // with frameDt 0.05 every frame spawns
  simSettings.tessellation = 3;
  frameDt = 0.05f;
  timeSec = 2.0f;
  funnelTexScroll = 0.123f;
  phase[16] = 0.02;

  ReferenceRandom ref(seed);
  ref.Next();  // the spawn test
  const double a = ref.Unit(6.283185307);
  const float y = static_cast<float>(-(ref.Unit(0.1) + 0.2));
  const float growth = static_cast<float>(ref.Unit(0.0025) + 0.0025);
  std::array<float, 3> rgb;
  for (float& channel : rgb) channel = static_cast<float>(ref.Unit(0.7) + 0.3);
  const float x0 = static_cast<float>(std::cos(a) * 1.3);
  const float z0 = static_cast<float>(std::sin(a) * 1.3);
  const double step = 0.05 * 0.2 * 1.2;
  const Vec3 moved{x0 + step * (-2.6 * x0), y, z0 + step * (-2.6 * z0)};
  const double h = 1.3 * 0.05 * growth;

  auto spriteOf = [](const std::vector<FedPrimitive>& fed) {
    std::vector<FedVertex> out;
    for (const FedPrimitive& p : fed) {
      const bool sprite = std::all_of(p.vertices.begin(), p.vertices.end(), [](const FedVertex& v) {
        const bool opaqueBlack = v.colour == std::array<float, 4>{0, 0, 0, 1};
        return !opaqueBlack && (v.tex[0] == 0.0f || v.tex[0] == 1.0f) &&
               (v.tex[1] == 0.0f || v.tex[1] == 1.0f);
      });
      if (sprite) out.insert(out.end(), p.vertices.begin(), p.vertices.end());
    }
    return out;
  };

  kView.Apply();
  const auto first = CaptureFeedback(kView, [] { DrawVortex(); });
  ASSERT_EQ(particleSystem.LiveCount(), 1);
  EXPECT_EQ(RandomState(), StateAfter(seed, 7));
  // The lift follows oscillator 16 at rate 14, scale 0.8, offset 0.2.
  EXPECT_FLOAT_EQ(particleSystem.liftStep,
                  static_cast<float>(((std::sin(14.0 * 0.02) * 0.5 + 0.5) * 0.8 + 0.2) * 0.05 * 3.0));
  ExpectSprite(spriteOf(first), moved, h, {0.0f, 0.0f, 0.0f, 0.0f}, "at birth");

  // A frame with no time step spawns nothing and moves nothing.
  frameDt = 0.0f;
  timeSec = 3.0f;
  const auto later = CaptureFeedback(kView, [] { DrawVortex(); });
  ASSERT_EQ(particleSystem.LiveCount(), 1);
  ExpectSprite(spriteOf(later), moved, h, {rgb[0], rgb[1], rgb[2], 1.0f}, "one second on");
}

}  // namespace
}  // namespace scene_test
