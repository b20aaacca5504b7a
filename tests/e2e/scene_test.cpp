// What the program shows once it runs: stars around a large, textured
// funnel with a black core at its tip.
#include <ostream>
#include <unordered_set>

#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"

namespace e2e {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCoreLeastPixels = 30;
// The first seconds' title and the message line lie in this corner.
constexpr Box kTextCorner{0, 0, 480, 230};

struct SceneReport {
  int stars = 0;
  PixelSet lit;
  std::size_t litColours = 0;
  int enclosedDarkAreas = 0;

  bool ShowsEverything() const {
    return stars >= 20 && lit.count >= kWidth * kHeight / 12 && litColours >= 500 && enclosedDarkAreas >= 1;
  }
};

std::ostream& operator<<(std::ostream& out, const SceneReport& r) {
  return out << "isolated points in the upper half " << r.stars << " (want 20), lit area " << r.lit
             << " (want " << kWidth * kHeight / 12 << "), shades in it " << r.litColours
             << " (want 500), dark areas enclosed by it " << r.enclosedDarkAreas << " (want 1)";
}

SceneReport Look(const Image& shot) {
  SceneReport report;
  // Stars: small points on black. The first seconds' title and message lie
  // at the top left, so that corner is left out.
  report.stars = CountIsolatedPoints(shot, {0, 0, kWidth, kHeight / 2}, 90, 40, 3) -
                 CountIsolatedPoints(shot, {0, 0, 480, 230}, 90, 40, 3);
  // The funnel: a large lit area of many colours, from its textures and its
  // translucent bands.
  report.lit = FindPixels(shot, {0, 0, kWidth, kHeight}, IsLit);
  std::unordered_set<std::uint32_t> colours;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (IsLit(shot.Pixel(x, y))) colours.insert(shot.Pixel(x, y));
    }
  }
  report.litColours = colours.size();
  // The core: a black area enclosed by the lit funnel.
  report.enclosedDarkAreas = CountEnclosedDarkAreas(shot, kDark, kLit / 2, kCoreLeastPixels);
  return report;
}

class SceneTest : public GravimorphTest {};

// The camera drifts, so a single picture may show the funnel edge-on or the
// core in front of black space; some picture within the first minute shows
// all of it at once.
TEST_F(SceneTest, ShowsStarsAFunnelOfTexturedColourAndADarkCoreInIt) {
  Launch(kWidth, kHeight);
  ASSERT_TRUE(Server().WaitForScreenChanges(5, kStartTimeout));
  Image shot;
  SceneReport report;
  const bool seen = WaitUntil(
      [&] {
        shot = Server().Screenshot();
        report = Look(shot);
        return report.ShowsEverything();
      },
      kStartTimeout, Seconds(0.25));
  SavePng(shot, Artifacts() / "scene.png");
  EXPECT_TRUE(seen) << "last picture: " << report;
}

// A texture's dark holes can pose as the core; untextured bands are smooth,
// so a dark area they enclose is the core itself. Paused, the camera keeps
// its starting place, which looks down the funnel at the core; the drifting
// camera shows it only now and then. The corner of the title and the message
// is left out for the holes of their letters.
TEST_F(SceneTest, TheUntexturedFunnelEnclosesTheDarkCore) {
  Launch(kWidth, kHeight, {"--no-textures", "--paused"});
  ASSERT_TRUE(Server().WaitForScreenChanges(5, kStartTimeout));
  Image shot;
  int cores = 0;
  const bool coreSeen = WaitUntil(
      [&] {
        shot = Server().Screenshot();
        cores = CountEnclosedDarkAreas(shot, kDark, kLit / 2, kCoreLeastPixels, kTextCorner);
        return cores >= 1;
      },
      kStartTimeout, Seconds(0.25));
  SavePng(shot, Artifacts() / "untextured.png");
  EXPECT_TRUE(coreSeen) << "no dark area enclosed by the untextured funnel";
}

}  // namespace
}  // namespace e2e
