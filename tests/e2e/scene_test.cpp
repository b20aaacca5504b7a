// What the program shows once it runs: stars around a large, textured
// funnel with a black core at its tip.
#include <ostream>
#include <queue>
#include <unordered_set>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kDark = 24;
constexpr int kLit = 60;

struct DarkRegion {
  int size = 0;
  int litNeighbours = 0;
  int neighbours = 0;
  bool touchesEdge = false;
};

// Connected areas (4-neighbourhood) of near-black pixels, with how much of
// what borders them is lit.
std::vector<DarkRegion> FindDarkRegions(const Image& image) {
  std::vector<int> label(static_cast<std::size_t>(image.width * image.height), -1);
  std::vector<DarkRegion> regions;
  const auto index = [&](int x, int y) { return static_cast<std::size_t>(y * image.width + x); };
  for (int startY = 0; startY < image.height; ++startY) {
    for (int startX = 0; startX < image.width; ++startX) {
      if (label[index(startX, startY)] >= 0 || !IsDarkerThan(image.Pixel(startX, startY), kDark)) continue;
      const int id = static_cast<int>(regions.size());
      DarkRegion region;
      std::unordered_set<std::size_t> border;
      std::queue<std::pair<int, int>> open;
      open.push({startX, startY});
      label[index(startX, startY)] = id;
      while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop();
        ++region.size;
        if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1) region.touchesEdge = true;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
          const int nx = x + step[0];
          const int ny = y + step[1];
          if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
          if (!IsDarkerThan(image.Pixel(nx, ny), kDark)) {
            border.insert(index(nx, ny));
          } else if (label[index(nx, ny)] < 0) {
            label[index(nx, ny)] = id;
            open.push({nx, ny});
          }
        }
      }
      for (std::size_t at : border) {
        ++region.neighbours;
        const int bx = static_cast<int>(at % static_cast<std::size_t>(image.width));
        const int by = static_cast<int>(at / static_cast<std::size_t>(image.width));
        if (Brightest(image.Pixel(bx, by)) >= kLit / 2) ++region.litNeighbours;
      }
      regions.push_back(region);
    }
  }
  return regions;
}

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
  report.lit = FindPixels(shot, {0, 0, kWidth, kHeight}, [](std::uint32_t rgb) { return Brightest(rgb) >= kLit; });
  std::unordered_set<std::uint32_t> colours;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (Brightest(shot.Pixel(x, y)) >= kLit) colours.insert(shot.Pixel(x, y));
    }
  }
  report.litColours = colours.size();
  // The core: a black area enclosed by the lit funnel.
  for (const DarkRegion& region : FindDarkRegions(shot)) {
    if (region.size >= 30 && !region.touchesEdge && region.litNeighbours * 2 >= region.neighbours) {
      ++report.enclosedDarkAreas;
    }
  }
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

}  // namespace
}  // namespace e2e
