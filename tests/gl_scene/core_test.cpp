// The core sphere: its strips, vertices, texture coordinates and normals, and
// where and how large DrawVortex puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "scene/particles.h"
#include "scene/vortex.h"
#include "sim/oscillators.h"
#include "sim/settings.h"
#include "tests/gl_scene/capture.h"
#include "tests/gl_scene/scene_fixture.h"

namespace scene_test {
namespace {

constexpr double kTolerance = 2e-5;
// The view spans 8 units over 1024 pixels, so a pixel is about 0.0078 units. Everything drawn must
// stay inside the cube, since clipping would cut triangles and add vertices. The tallest core
// reaches 3.227 + 0.1375 = 3.365, still below 4.
const OrthoView kView{4.0, 1024};

struct SphereCase {
  const char* name;
  double radius;
  int slices;
  int stacks;
  double sScale, tScale, sOffset, tOffset;
};

void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }

const SphereCase kSphereCases[] = {
    {"AsTheCore", 0.5, 15, 15, 1.0, 1.0, 0.0, 0.0},
    {"ScaledAndShifted", 1.25, 15, 15, 2.0, 3.0, 0.25, -0.5},
    {"Coarse", 2.0, 5, 4, 1.0, 1.0, 0.0, 0.0},
};

struct SpherePoint {
  Vec3 normal;
  float s, t;
};

// Row `row`, column `column` (-1 closes the ring where slices - 1 lies).
SpherePoint PointOf(const SphereCase& c, int row, int column) {
  // Dividing by stacks - 1 puts row 0 on the +Y pole and the last row on the -Y pole: with 4
  // stacks the rows lie at 0, 60, 120 and 180 degrees. A case needs at least 2 stacks, or this
  // divides by zero.
  const double phi = row * (3.141592654 / (c.stacks - 1));
  const int longitudeColumn = column < 0 ? c.slices - 1 : column;
  const double lambda = longitudeColumn * (6.283185307 / c.slices);
  // The unit normal doubles as the position before scaling by the radius. s keeps the raw column,
  // so the closing column -1 continues the picture instead of jumping back: unscaled, 15 slices
  // run from 14/15 down to -1/15. t divides by stacks, not stacks - 1, so the last of 15 rows
  // stops at 14/15.
  return {{std::sin(phi) * std::sin(lambda), std::cos(phi), std::sin(phi) * std::cos(lambda)},
          static_cast<float>(column * c.sScale / c.slices + c.sOffset),
          static_cast<float>(row * c.tScale / c.stacks + c.tOffset)};
}

// The strips as drawn: between rows j and j + 1, columns from slices - 1 down
// to -1, the lower row's vertex first. `colourOf` gives each vertex's colour.
template <typename ColourOf>
std::vector<std::vector<ExpectedVertex>> ExpectedSphere(const SphereCase& c, ColourOf colourOf) {
  std::vector<std::vector<ExpectedVertex>> strips;
  for (int j = 0; j < c.stacks - 1; ++j) {
    std::vector<ExpectedVertex> strip;
    for (int k = c.slices - 1; k >= -1; --k) {
      for (int row : {j + 1, j}) {
        const SpherePoint p = PointOf(c, row, k);
        strip.push_back({{c.radius * p.normal.x, c.radius * p.normal.y, c.radius * p.normal.z},
                         colourOf(p.normal),
                         p.s,
                         p.t});
      }
    }
    strips.push_back(strip);
  }
  return strips;
}

class SphereShape : public SceneTest, public testing::WithParamInterface<SphereCase> {};

TEST_P(SphereShape, StripsVerticesAndTextureCoordinates) {
  const SphereCase& c = GetParam();
  kView.Apply();
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  const auto fed = CaptureFeedback(kView, [&] {
    DrawSphere(c.radius, c.slices, c.stacks, c.sScale, c.tScale, c.sOffset, c.tOffset);
  });
  const auto strips = ExpectedSphere(c, [](const Vec3&) {
    return std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f};
  });
  ASSERT_EQ(strips.size(), static_cast<size_t>(c.stacks - 1));
  for (const auto& strip : strips) ASSERT_EQ(strip.size(), 2u * c.slices + 2u);
  EXPECT_TRUE(FedAsStrips(fed, strips, kTolerance));
}

// Lit by one white light along +Z and no ambient light, each vertex's colour
// is the Z part of its normal: the normals point straight out.
TEST_P(SphereShape, NormalsPointOutOfTheCentre) {
  const SphereCase& c = GetParam();
  kView.Apply();
  const GLfloat direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  // GL transforms a light position by the current modelview matrix, so the identity from Apply has
  // to be loaded first. The zero w makes this a direction.
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const auto fed = CaptureFeedback(kView, [&] {
    DrawSphere(c.radius, c.slices, c.stacks, c.sScale, c.tScale, c.sOffset, c.tOffset);
  });
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHTING);
  // Only the model ambient differs from GL's initial state; the values given to light 0 are its
  // defaults, so switching it off is enough for them.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, defaultAmbient);
  const auto strips = ExpectedSphere(c, [](const Vec3& n) {
    // GL clamps the diffuse term at zero, so vertices on the far half are expected black, not
    // negative.
    const float lit = static_cast<float>(std::max(0.0, n.z));
    return std::array<float, 4>{lit, lit, lit, 1.0f};
  });
  EXPECT_TRUE(FedAsStrips(fed, strips, 1e-4));
}

INSTANTIATE_TEST_SUITE_P(Cases, SphereShape, testing::ValuesIn(kSphereCases),
                         [](const testing::TestParamInfo<SphereCase>& info) {
                           return std::string(info.param.name);
                         });

// The core in the vortex: black, 14 strips of 32 vertices, centred on the
// funnel's tip, its radius pulsing with oscillator 16.
struct CoreCase {
  const char* name;
  double pulse;
  float objectSize;
  // Sets the funnel's band count; the core's triangle count must not change with it.
  int tessellation;
};

void PrintTo(const CoreCase& c, std::ostream* os) { *os << c.name; }

const CoreCase kCoreCases[] = {
    {"Tallest", 1.0, 1.0f, 30},
    {"HalfPulseLarger", 0.5, 1.6f, 3},
    {"FlatFunnel", 0.0, 1.0f, 40},
};

class CoreInVortex : public SceneTest, public testing::WithParamInterface<CoreCase> {};

// Exact comparison is enough to tell the core from the bands: a band colour is tint times alpha
// with a tint of at least 0.4, so a black band vertex also has alpha 0.
bool IsBlackOpaque(const FedVertex& v) {
  return v.colour == std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f};
}

TEST_P(CoreInVortex, SitsAtTheTipWithItsPulsingRadius) {
  const CoreCase& c = GetParam();
  simSettings.objectSize = c.objectSize;
  simSettings.tessellation = c.tessellation;
  phase[16] = PhaseForUnit(c.pulse, 14.0);
  phase[0] = 0.3;
  kView.Apply();
  const auto fed = CaptureFeedback(kView, [] { DrawVortex(); });
  // Each strip of 32 vertices yields 30 triangles, and the ones squeezed to nothing at the poles
  // count too.
  std::vector<FedPrimitive> core;
  for (const FedPrimitive& p : fed)
    if (std::all_of(p.vertices.begin(), p.vertices.end(), IsBlackOpaque)) core.push_back(p);
  // The core comes last, after every band.
  ASSERT_EQ(core.size(), 14u * 30u);
  // Counts black primitives back from the end. If this equals the number found anywhere, they form
  // one unbroken run at the end.
  size_t tail = 0;
  while (tail < fed.size() && std::all_of(fed[fed.size() - 1 - tail].vertices.begin(),
                                          fed[fed.size() - 1 - tail].vertices.end(), IsBlackOpaque))
    ++tail;
  EXPECT_EQ(tail, core.size());

  const Vec3 tip{0.0, 0.008 * std::exp(6.0) * c.pulse, 0.0};
  // The 0.1 keeps a core even at pulse 0, where the radius is 0.0125. HalfPulseLarger gives 0.6 *
  // 1.6 * 0.125 = 0.12.
  const double radius = (c.pulse + 0.1) * c.objectSize * 0.125;
  double top = -1e9;
  for (const FedPrimitive& p : core) {
    for (const FedVertex& v : p.vertices) {
      EXPECT_NEAR(Distance(v.eye, tip), radius, kTolerance);
      top = std::max(top, v.eye.y);
    }
  }
  // Distance alone would accept a sphere with its cap missing; row 0 must reach the top.
  EXPECT_NEAR(top, tip.y + radius, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreInVortex, testing::ValuesIn(kCoreCases),
                         [](const testing::TestParamInfo<CoreCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scene_test
