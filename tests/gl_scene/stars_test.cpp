// The star field: the points its display list holds, drawn twice at two
// sizes, its rebuild and release, and the frame's switch that shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "scene/view.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/gl_scene/capture.h"
#include "tests/gl_scene/scene_fixture.h"

namespace scene_test {
namespace {

// Exact: with this view every star coordinate maps to a float without loss.
const OrthoView kView{4.0, 1024};

struct Star {
  Vec3 pos;
  std::array<float, 3> rgb;
  int attempts;
};

// The stars a generator at this point of its sequence must give.
std::vector<Star> ExpectedStars(ReferenceRandom& r, int count, double outer, double inner) {
  const double span = outer + outer;
  const double limit = inner + 0.01;
  std::vector<Star> stars;
  for (int i = 0; i < count; ++i) {
    Star s{{0.0, 0.0, 0.0}, {}, 0};
    while (std::fabs(s.pos.x) < limit && std::fabs(s.pos.y) < limit && std::fabs(s.pos.z) < limit) {
      s.pos.x = r.Unit(span) - outer;
      s.pos.y = r.Unit(span) - outer;
      s.pos.z = r.Unit(span) - outer;
      ++s.attempts;
    }
    const bool tinted = r.Unit(1.0) < 0.1;
    const double base = tinted ? 0.3 : 0.5;
    const double spread = tinted ? 0.5 : 0.3;
    const float blue = static_cast<float>(r.Unit(spread) + base);
    const float green = static_cast<float>(r.Unit(spread) + base);
    const float red = static_cast<float>(r.Unit(spread) + base);
    s.rgb = {red, green, blue};
    stars.push_back(s);
  }
  return stars;
}

std::vector<FedPrimitive> FedStars() {
  kView.Apply();
  return CaptureFeedback(kView, [] { starField.DrawStars(); });
}

// Both copies of the field: as built, then turned by 120 degrees about Y.
void ExpectField(const std::vector<FedPrimitive>& fed, const std::vector<Star>& stars) {
  ASSERT_EQ(fed.size(), 2 * stars.size());
  for (size_t copy = 0; copy < 2; ++copy) {
    for (size_t i = 0; i < stars.size(); ++i) {
      const FedPrimitive& p = fed[copy * stars.size() + i];
      ASSERT_EQ(p.kind, FedKind::kPoint);
      const Vec3 want = copy == 0 ? stars[i].pos : RotateY(stars[i].pos, 120.0);
      ASSERT_LT(Distance(p.vertices[0].eye, want), copy == 0 ? 1e-9 : 1e-5)
          << "copy " << copy << " star " << i;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(p.vertices[0].colour[k], stars[i].rgb[k]) << "star " << i;
      ASSERT_EQ(p.vertices[0].colour[3], 1.0f);
    }
  }
}

class StarSeeds : public SceneTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(StarSeeds, FieldFollowsTheRandomSequence) {
  const uint32_t seed = GetParam();
  SeedRandom(seed);
  starField.BuildStars(STAR_COUNT, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  ReferenceRandom ref(seed);
  const std::vector<Star> stars = ExpectedStars(ref, 1000, 2.0, 0.5);
  EXPECT_EQ(RandomState(), ref.State());
  const auto fed = FedStars();
  ExpectField(fed, stars);

  // Whatever the seed: the inner cube stays empty and every coordinate lies
  // on the 1/8192 grid within [-2, 2).
  int tinted = 0;
  for (size_t i = 0; i < 1000 && i < fed.size(); ++i) {
    const Vec3& v = fed[i].vertices[0].eye;
    EXPECT_GE(std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}), 0.51);
    for (double coordinate : {v.x, v.y, v.z}) {
      EXPECT_GE(coordinate, -2.0);
      EXPECT_LE(coordinate, 2.0 - 1.0 / 8192.0);
      EXPECT_EQ(coordinate * 8192.0, std::round(coordinate * 8192.0));
    }
    const auto& c = fed[i].vertices[0].colour;
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(c[k], 0.3f);
      EXPECT_LT(c[k], 0.8f);
    }
    if (std::min({c[0], c[1], c[2]}) < 0.5f) ++tinted;
  }
  // About a tenth belong to the strongly tinted class; some of those still
  // fall in the pale range on all three channels.
  EXPECT_GT(tinted, 30);
  EXPECT_LT(tinted, 150);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StarSeeds, testing::Values(1u, 777u, 65535u, 3000000000u));

// Init seeds with 0, the oscillators take a phase and a target speed for each
// of slots 1 to 59, and the field is built from what follows.
TEST_F(SceneTest, FieldBuiltInInitOrderFollowsSeedZero) {
  elapsedMs = 0;
  ASSERT_TRUE(Init());
  ReferenceRandom ref(0);
  ref.Skip(59 * 2);
  ExpectField(FedStars(), ExpectedStars(ref, 1000, 2.0, 0.5));
}

// A first attempt inside the inner cube costs three values; the star then
// takes values 4 to 6 and its colour class the seventh.
TEST_F(SceneTest, RejectedFirstAttemptTakesTheNextThreeValues) {
  uint32_t seed = 0;
  for (;; ++seed) {
    ReferenceRandom probe(seed);
    const double x = probe.Unit(4.0) - 2.0, y = probe.Unit(4.0) - 2.0, z = probe.Unit(4.0) - 2.0;
    if (std::fabs(x) < 0.51 && std::fabs(y) < 0.51 && std::fabs(z) < 0.51) {
      ReferenceRandom second = probe;
      const double x2 = second.Unit(4.0) - 2.0, y2 = second.Unit(4.0) - 2.0,
                   z2 = second.Unit(4.0) - 2.0;
      if (std::max({std::fabs(x2), std::fabs(y2), std::fabs(z2)}) >= 0.51 && second.Unit(1.0) < 0.1)
        break;
    }
  }
  SeedRandom(seed);
  starField.BuildStars(1, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  EXPECT_EQ(RandomState(), StateAfter(seed, 10));
  ReferenceRandom ref(seed);
  ref.Skip(3);
  const double x = ref.Unit(4.0) - 2.0, y = ref.Unit(4.0) - 2.0, z = ref.Unit(4.0) - 2.0;
  ref.Next();  // the seventh value: below 0.1, the tinted class
  const float blue = static_cast<float>(ref.Unit(0.5) + 0.3);
  const float green = static_cast<float>(ref.Unit(0.5) + 0.3);
  const float red = static_cast<float>(ref.Unit(0.5) + 0.3);
  const auto fed = FedStars();
  ASSERT_EQ(fed.size(), 2u);
  EXPECT_LT(Distance(fed[0].vertices[0].eye, {x, y, z}), 1e-9);
  EXPECT_EQ(fed[0].vertices[0].colour, (std::array<float, 4>{red, green, blue, 1.0f}));
}

TEST_F(SceneTest, EmptyFieldCompilesAnEmptyList) {
  SeedRandom(5);
  starField.BuildStars(0, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  EXPECT_EQ(RandomState(), 5u);
  ASSERT_NE(starField.displayList, kNoDisplayList);
  EXPECT_TRUE(glIsList(starField.displayList));
  EXPECT_TRUE(FedStars().empty());
}

// A rebuild replaces the list: the old name no longer draws the old field.
TEST_F(SceneTest, RebuildReplacesTheList) {
  SeedRandom(11);
  starField.BuildStars(5, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  const GLuint first = starField.displayList;
  ASSERT_TRUE(glIsList(first));
  SeedRandom(12);
  starField.BuildStars(5, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  const GLuint second = starField.displayList;
  ASSERT_TRUE(glIsList(second));
  ReferenceRandom ref(12);
  const std::vector<Star> fresh = ExpectedStars(ref, 5, 2.0, 0.5);
  const auto fed = FedStars();
  ExpectField(fed, fresh);
  kView.Apply();
  const auto old = CaptureFeedback(kView, [&] { glCallList(first); });
  if (first != second) {
    EXPECT_FALSE(glIsList(first));
    EXPECT_TRUE(old.empty());
  } else {
    ASSERT_EQ(old.size(), fresh.size());
    EXPECT_LT(Distance(old[0].vertices[0].eye, fresh[0].pos), 1e-9);
  }
}

TEST_F(SceneTest, ReleaseDeletesTheListOnce) {
  StarField fresh;
  EXPECT_EQ(fresh.displayList, kNoDisplayList);
  fresh.ReleaseStars();
  EXPECT_EQ(fresh.displayList, kNoDisplayList);

  starField.BuildStars(3, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  const GLuint list = starField.displayList;
  ASSERT_TRUE(glIsList(list));
  starField.ReleaseStars();
  EXPECT_FALSE(glIsList(list));
  EXPECT_EQ(starField.displayList, kNoDisplayList);
  starField.ReleaseStars();
  EXPECT_EQ(starField.displayList, kNoDisplayList);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Drawn for real with smoothing off: the first copy's point covers one pixel,
// the turned copy's covers two by two. The matrix comes back unchanged and
// the point size stays at 2.
TEST_F(SceneTest, CopiesAreDrawnAtPointSizesOneAndTwo) {
  const OrthoView screen{4.0, 480};
  uint32_t seed = 1;
  Star star{};
  for (;; ++seed) {
    ReferenceRandom probe(seed);
    star = ExpectedStars(probe, 1, 2.0, 0.5)[0];
    if (std::fabs(RotateY(star.pos, 120.0).x - star.pos.x) > 0.3) break;
  }
  SeedRandom(seed);
  starField.BuildStars(1, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  glDisable(GL_POINT_SMOOTH);
  screen.Apply();
  GLdouble before[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, before);
  glClear(GL_COLOR_BUFFER_BIT);
  starField.DrawStars();
  glFinish();
  glEnable(GL_POINT_SMOOTH);

  GLdouble after[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, after);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(after[k], before[k]);
  GLfloat size = 0.0f;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(size, 2.0f);

  const struct {
    Vec3 at;
    int pixels;
  } kCopies[] = {{star.pos, 1}, {RotateY(star.pos, 120.0), 4}};
  for (const auto& copy : kCopies) {
    const auto px = screen.PixelOf(copy.at);
    constexpr int kReach = 5;
    GLubyte block[(2 * kReach + 1) * (2 * kReach + 1) * 4];
    glReadPixels(px[0] - kReach, px[1] - kReach, 2 * kReach + 1, 2 * kReach + 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, block);
    int lit = 0;
    for (size_t i = 0; i < sizeof block; i += 4) lit += (block[i] | block[i + 1] | block[i + 2]) != 0;
    EXPECT_EQ(lit, copy.pixels) << "at (" << copy.at.x << ", " << copy.at.y << ")";
  }
}

// In a whole frame the field shows only while universeOn is set, turned by
// oscillators 1 to 3, and the same field comes back when it is set again.
TEST_F(SceneTest, FrameShowsTheTurnedFieldOnlyWithUniverseOn) {
  SeedRandom(99);
  starField.BuildStars(STAR_COUNT, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  // A still frame with everything in view: no time passes, the oscillators
  // are paused, the eye stands back and the field of view is nearly flat.
  elapsedMs = 10000;
  prevTimeSec = 10.0;
  paused = 1;
  textOverlay.messageExpiry = 0.0;
  simSettings.cameraZ = 5.0f;
  simSettings.fieldOfView = 170;
  for (int i = 4; i <= 6; ++i) phase[i] = 0.3 * i;
  // Turns about Y, X and Z: (sin(0.01 x phase) / 2 + 1/2) x 720 - 360 degrees.
  const double turns[3] = {72.0, -144.0, 36.0};
  for (int i = 0; i < 3; ++i) phase[i + 1] = PhaseForUnit((turns[i] + 360.0) / 720.0, 0.01);
  auto pointsOfFrame = [](int universeOn) {
    simSettings.universeOn = universeOn;
    return OnlyKind(CaptureFeedback(kView, [] { DrawFrame(); }), FedKind::kPoint);
  };
  const auto shown = pointsOfFrame(1);
  const auto hidden = pointsOfFrame(0);
  const auto again = pointsOfFrame(1);
  EXPECT_EQ(shown.size(), 2000u);
  // The same camera with the field turned by the rule's angles.
  const auto drawTurned = [&] {
    SetupView();
    MoveCamera();
    glRotated(turns[0], 0.0, 1.0, 0.0);
    glRotated(turns[1], 1.0, 0.0, 0.0);
    glRotated(turns[2], 0.0, 0.0, 1.0);
    starField.DrawStars();
  };
  const auto turned = OnlyKind(CaptureFeedback(kView, drawTurned), FedKind::kPoint);
  ASSERT_EQ(turned.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    ASSERT_LT(Distance(shown[i].vertices[0].eye, turned[i].vertices[0].eye), 1e-3) << "point " << i;
  }
  EXPECT_TRUE(hidden.empty());
  ASSERT_EQ(again.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(Distance(again[i].vertices[0].eye, shown[i].vertices[0].eye), 0.0);
    EXPECT_EQ(again[i].vertices[0].colour, shown[i].vertices[0].colour);
  }
}

}  // namespace
}  // namespace scene_test
