// The funnel as GL receives it: one triangle strip per band, its vertices,
// colours, alphas and scrolling texture coordinates, the faces that survive
// culling, and the texture switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "resources/textures.h"
#include "scene/particles.h"
#include "scene/vortex.h"
#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/gl_scene/capture.h"
#include "tests/gl_scene/scene_fixture.h"
#include "tests/support/gl_state.h"

namespace scene_test {
namespace {

constexpr double kTwoPiValue = 6.283185307;
constexpr double kTolerance = 2e-5;

struct FunnelCase {
  const char* name;
  int tessellation;
  float objectSize;
  double pulse;   // oscillator 16 at rate 14, scale 1, offset 0
  double phase0;  // main-flow angle
  int textureOption;
  float mainSpeed;
  float frameDt;
  float scrollAtStart;
  float fade;
};

void PrintTo(const FunnelCase& c, std::ostream* os) { *os << c.name; }

const FunnelCase kFunnelCases[] = {
    {"Coarsest", 3, 1.0f, 1.0, 0.0, 2, 1.0f, 0.02f, 0.0f, 1.0f},
    {"Default", 30, 1.0f, 0.6, 1.5, 2, 1.0f, 0.016f, 0.25f, 1.0f},
    {"FinestAurora", 40, 1.7f, 0.3, -0.7, 0, 2.0f, 0.05f, 3.5f, 0.6f},
    {"FlatCloud", 30, 0.5f, 0.0, 0.2, 1, 0.5f, 0.1f, 0.0f, 0.9f},
};

struct Tint {
  double r, g, b;
};

// Puts the oscillators where the case wants them and returns the band tint.
Tint ApplyCase(const FunnelCase& c) {
  simSettings.tessellation = c.tessellation;
  simSettings.objectSize = c.objectSize;
  simSettings.textureOption = c.textureOption;
  simSettings.mainSpeed = c.mainSpeed;
  frameDt = c.frameDt;
  funnelTexScroll = c.scrollAtStart;
  fadeLevel = c.fade;
  phase[0] = c.phase0;
  phase[16] = PhaseForUnit(c.pulse, 14.0);
  // Three different phases give three different channels, so swapped channels would show up: 0.03
  // gives sin(0.48) = 0.462 and a tint of 0.839.
  phase[13] = 0.03;
  phase[14] = 0.07;
  phase[15] = -0.05;
  if (c.textureOption != 2) return {1.0, 1.0, 1.0};
  auto tint = [](int slot) { return (std::sin(16.0 * phase[slot]) * 0.5 + 0.5) * 0.6 + 0.4; };
  return {tint(13), tint(14), tint(15)};
}

// Half a cosine wave: 0 at t = 0, 0.5 at 0.5, 1 at 1, flat at both ends. It would fall again past
// 1, so the caller clamps t.
double Ease(double t) { return (1.0 - std::cos(t * 3.141592654)) * 0.5; }

// The strip of band b, built from the funnel's geometry rules.
std::vector<ExpectedVertex> ExpectedStrip(const FunnelCase& c, const Tint& tint, int b) {
  const int n = c.tessellation;
  // Signed radius of the band's outer and inner edge, from -1 at the rim to 0 on the axis. With n
  // = 4, band 1 spans -0.75 to -0.5. Because the sign is negative, column 0 lies on the -X side
  // before the turn.
  const double radial[2] = {static_cast<double>(b) / n - 1.0, static_cast<double>(b + 1) / n - 1.0};
  double height[2];
  // Heights run from 0.008 * pulse at the rim to 0.008 * e^6 * pulse, about 3.227 * pulse, at the
  // tip.
  for (int e = 0; e < 2; ++e) height[e] = 0.008 * std::exp(6.0 * (radial[e] + 1.0)) * c.pulse;
  // b + 1 because the scroll moves on before each band is drawn, so band 0 already shows one step.
  // In the Default case a step is 0.016 * 0.005 = 0.00008.
  const double scroll =
      c.scrollAtStart + (b + 1) * static_cast<double>(c.frameDt) * 0.005 * c.mainSpeed;
  const double delta = static_cast<float>(kTwoPiValue / n);
  std::vector<ExpectedVertex> strip;
  // One column more than n: the last repeats the first position, but with u near 1 instead of 0,
  // so the picture does not run backwards across the seam.
  for (int i = 0; i <= n; ++i) {
    const double theta = i * delta;
    const double u = theta / kTwoPiValue;
    for (int e = 0; e < 2; ++e) {
      // The ramp is complete half-way in: with n = 4, the edge at -0.75 gives 2 * 0.25 = 0.5,
      // which eases to 0.5 and is then multiplied by the fade.
      const double w = std::min(Ease(std::min(2.0 * (radial[e] + 1.0), 1.0)) * c.fade, 1.0);
      ExpectedVertex v;
      const Vec3 local{c.objectSize * radial[e] * std::cos(theta), height[e],
                       c.objectSize * radial[e] * std::sin(theta)};
      // The main flow turns the funnel by -20 degrees per unit of phase 0, so 1.5 gives -30.
      v.pos = RotateY(local, -20.0 * c.phase0);
      v.colour = {static_cast<float>(tint.r * w), static_cast<float>(tint.g * w),
                   static_cast<float>(tint.b * w), static_cast<float>(w)};
      v.s = static_cast<float>(u - scroll);
      v.t = static_cast<float>(u - height[e] + scroll);
      strip.push_back(v);
    }
  }
  return strip;
}

const OrthoView kView{4.0, 1024};

class FunnelGeometry : public SceneTest, public testing::WithParamInterface<FunnelCase> {};

TEST_P(FunnelGeometry, EachBandIsOneStripOfTwoVerticesPerColumn) {
  const FunnelCase& c = GetParam();
  const Tint tint = ApplyCase(c);
  kView.Apply();
  // Expected heights are never negative, so -1 cannot pass for a result. The draw callback returns
  // nothing, so the tip comes out through the captured variable.
  float tip = -1.0f;
  const auto fed = CaptureFeedback(kView, [&] { tip = DrawFunnel(); });
  std::vector<std::vector<ExpectedVertex>> strips;
  for (int b = 0; b < c.tessellation; ++b) strips.push_back(ExpectedStrip(c, tint, b));
  for (const auto& strip : strips) ASSERT_EQ(strip.size(), 2u * c.tessellation + 2u);
  EXPECT_TRUE(FedAsStrips(fed, strips, kTolerance));
  EXPECT_NEAR(tip, 0.008 * std::exp(6.0) * c.pulse, 1e-6);
}

TEST_P(FunnelGeometry, ScrollGrowsOncePerBand) {
  const FunnelCase& c = GetParam();
  ApplyCase(c);
  kView.Apply();
  DrawFunnel();
  // FinestAurora goes from 3.5 to 3.5 + 40 * 0.05 * 0.005 * 2 = 3.52. Floats near 3.5 step by
  // 2.4e-7, so forty rounded additions stay within about 5e-6.
  EXPECT_NEAR(funnelTexScroll,
              c.scrollAtStart + c.tessellation * static_cast<double>(c.frameDt) * 0.005 * c.mainSpeed,
              1e-5);
}

TEST_P(FunnelGeometry, LeavesMatrixTextureAndBindingAsStated) {
  const FunnelCase& c = GetParam();
  ApplyCase(c);
  kView.Apply();
  GLdouble before[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, before);
  DrawFunnel();
  GLdouble after[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, after);
  // Exact equality: a matrix saved and restored passes, while one turned back by the opposite
  // angle could keep a rounding error.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(after[k], before[k]) << "element " << k;
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // The chosen picture stays bound after texturing is switched off, so later drawing must bind its
  // own.
  EXPECT_EQ(static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)), textureTable[kFunnelFirstSlot + c.textureOption]);
}

INSTANTIATE_TEST_SUITE_P(Cases, FunnelGeometry, testing::ValuesIn(kFunnelCases),
                         [](const testing::TestParamInfo<FunnelCase>& info) {
                           return std::string(info.param.name);
                         });

// Rim edge at c = 0 is transparent; the ramp reaches full opacity half-way
// in and stays there.
TEST_F(SceneTest, BandAlphaFollowsTheCosineRampToHalfWay) {
  simSettings.tessellation = 4;
  phase[16] = PhaseForUnit(1.0, 14.0);
  // Any option but 2 gives a white tint, so each colour channel equals the alpha.
  simSettings.textureOption = 0;
  kView.Apply();
  const auto fed = CaptureFeedback(kView, [] { DrawFunnel(); });
  ASSERT_EQ(fed.size(), 4u * 8u);
  // Every vertex's alpha by its distance from the axis: c = 1 - radius.
  const struct {
    double c;
    float alpha;
  } kRamp[] = {{0.0, 0.0f}, {0.25, 0.5f}, {0.5, 1.0f}, {0.75, 1.0f}, {1.0, 1.0f}};
  int checked = 0;
  for (const FedPrimitive& p : fed) {
    for (const FedVertex& v : p.vertices) {
      // This holds only at objectSize 1, which the test leaves to the starting settings.
      const double c = 1.0 - std::hypot(v.eye.x, v.eye.z);
      for (const auto& row : kRamp) {
        if (std::fabs(c - row.c) > 1e-4) continue;
        EXPECT_NEAR(v.colour[3], row.alpha, 1e-6) << "c " << c;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.colour[k], row.alpha, 1e-6);
        ++checked;
      }
    }
  }
  // Without this count a vertex matching no row would go unnoticed.
  EXPECT_EQ(checked, 4 * 8 * 3);
}

// Only the underside survives: from below every face of the funnel is drawn,
// from above none is.
struct CullCase {
  const char* name;
  // Degrees about X. At -90 the funnel's +Y axis points away from the viewer, who looks along -Z.
  double tiltDegrees;
  bool seesFunnel;
};

void PrintTo(const CullCase& c, std::ostream* os) { *os << c.name; }

const CullCase kCullCases[] = {{"FromBelow", -90.0, true}, {"FromAbove", 90.0, false}};

class FunnelCulling : public SceneTest,
                      public testing::WithParamInterface<std::tuple<CullCase, int>> {};

// The alpha matters: rim vertices are black too, but with alpha 0.
bool IsCoreVertex(const FedVertex& v) {
  return v.colour[0] == 0.0f && v.colour[1] == 0.0f && v.colour[2] == 0.0f &&
         v.colour[3] == 1.0f;
}

TEST_P(FunnelCulling, VortexDrawsOnlyTheUnderside) {
  const CullCase& view = std::get<0>(GetParam());
  const int n = std::get<1>(GetParam());
  simSettings.tessellation = n;
  phase[16] = PhaseForUnit(0.8, 14.0);
  phase[0] = 0.4;
  const auto tilt = RotationX(view.tiltDegrees);
  kView.Apply(tilt.data());
  const auto fed = CaptureFeedback(kView, [] { DrawVortex(); });
  // Of the 2n triangles in each of n bands, n in the last band have two corners on the axis and
  // project to no area: for n = 3, 18 - 3 = 15 faces remain.
  int faces = 0;
  int flat = 0;
  for (const FedPrimitive& p : fed) {
    if (std::all_of(p.vertices.begin(), p.vertices.end(), IsCoreVertex)) continue;
    const double area = SignedScreenArea(p);
    if (std::fabs(area) < 1e-9) {
      ++flat;
      continue;
    }
    ++faces;
    // What is left turns clockwise on screen: the back of each face.
    EXPECT_LT(area, 0.0);
  }
  // The last band closes on the axis, so half of its triangles have no area.
  EXPECT_EQ(faces, view.seesFunnel ? 2 * n * n - n : 0);
  // Only an upper limit, because culling may drop or keep a triangle of no area.
  EXPECT_LE(flat, n);
}

INSTANTIATE_TEST_SUITE_P(Cases, FunnelCulling,
                         testing::Combine(testing::ValuesIn(kCullCases), testing::Values(3, 30, 40)),
                         [](const testing::TestParamInfo<std::tuple<CullCase, int>>& info) {
                           return std::string(std::get<0>(info.param).name) + "Tessellation" +
                                  std::to_string(std::get<1>(info.param));
                         });

// With textures switched off the bands send the same vertices and lose only
// the picture.
TEST_F(SceneTest, TexturesOffKeepsVerticesAndDropsThePicture) {
  simSettings.tessellation = 12;
  phase[16] = PhaseForUnit(0.7, 14.0);
  phase[13] = 0.02;
  phase[14] = 0.05;
  phase[15] = 0.09;
  const auto below = RotationX(-90.0);
  std::vector<FedPrimitive> fed[2];
  for (int on = 0; on < 2; ++on) {
    simSettings.texturesOn = on;
    // DrawFunnel advances the scroll, so both passes must start from the same value or the texture
    // coordinates compared below would differ.
    funnelTexScroll = 0.125f;
    frameDt = 0.02f;
    kView.Apply(below.data());
    fed[on] = CaptureFeedback(kView, [] { DrawFunnel(); });
  }
  ASSERT_EQ(fed[0].size(), fed[1].size());
  ASSERT_EQ(fed[0].size(), 12u * 24u);
  for (size_t p = 0; p < fed[0].size(); ++p) {
    for (size_t v = 0; v < 3; ++v) {
      const FedVertex& off = fed[0][p].vertices[v];
      const FedVertex& on = fed[1][p].vertices[v];
      EXPECT_EQ(Distance(off.eye, on.eye), 0.0);
      EXPECT_EQ(off.colour, on.colour);
      EXPECT_EQ(off.tex, on.tex);
    }
  }

  // Drawn for real with a black picture: textured bands come out black,
  // untextured ones in their own colour.
  const OrthoView screen{2.0, 480};
  // This is the option 2 tint, so the check relies on that option being the starting setting.
  const double tint[3] = {(std::sin(16.0 * 0.02) * 0.5 + 0.5) * 0.6 + 0.4,
                          (std::sin(16.0 * 0.05) * 0.5 + 0.5) * 0.6 + 0.4,
                          (std::sin(16.0 * 0.09) * 0.5 + 0.5) * 0.6 + 0.4};
  // Only the table entry changes, so DrawFunnel picks up the black picture through its usual
  // lookup.
  textureTable[kFunnelFirstSlot + simSettings.textureOption] = blackTexture;
  for (int on = 0; on < 2; ++on) {
    simSettings.texturesOn = on;
    screen.Apply(below.data());
    glClear(GL_COLOR_BUFFER_BIT);
    DrawFunnel();
    glFinish();
    // A point a quarter of the rim radius out lies in the opaque inner half.
    const auto px = screen.PixelOf({0.25, 0.0, 0.0});
    GLubyte rgba[4];
    glReadPixels(px[0], px[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (int k = 0; k < 3; ++k) {
      const double want = on ? 0.0 : tint[k];
      EXPECT_NEAR(rgba[k] / 255.0, want, 2.5 / 255.0) << "texturesOn " << on << " channel " << k;
    }
  }
}

}  // namespace
}  // namespace scene_test
