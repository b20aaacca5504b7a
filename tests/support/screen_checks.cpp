/*
 * Turns a screenshot into numbers a test can compare: pixels passing a colour test, shades, mean
 * brightness, isolated bright points and dark areas enclosed by light. The simple measurements
 * clip their box to the picture and scan it row by row, while the dark areas come from a flood
 * fill over the whole picture. The funnel reports are built from these, and separate predicates
 * judge them, so a failing test can print the figures behind the verdict.
 */
#include "tests/support/screen_checks.h"

#include <algorithm>
#include <queue>
#include <unordered_set>
#include <utility>
#include <vector>

namespace e2e {
namespace {

// Colours are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x3C1808
// gives 60, 24 and 8.
int Red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

// Keeps the scanning loops inside the picture. A box wholly outside comes back with its sides
// crossed, which the loops treat as empty: in a picture 100 wide, columns 120 to 150 become 120 to
// 100.
Box Clipped(const Image& image, const Box& box) {
  return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, image.width),
          std::min(box.bottom, image.height)};
}

// One flood-filled area. Its neighbours are the distinct pixels beside it that are not dark; those
// also bright enough are the lit ones. The extent excludes its right and bottom, as in any Box.
struct DarkRegion {
  int size = 0;
  int litNeighbours = 0;
  int neighbours = 0;
  bool touchesEdge = false;
  Box extent;
};

// Connected areas (4-neighbourhood) of near-black pixels, with how much of
// what borders them is lit.
std::vector<DarkRegion> FindDarkRegions(const Image& image, int dark, int lit) {
  // -1 marks a pixel not yet taken by a region; otherwise the label is the region's index in the
  // result.
  std::vector<int> label(static_cast<std::size_t>(image.width * image.height), -1);
  std::vector<DarkRegion> regions;
  const auto index = [&](int x, int y) { return static_cast<std::size_t>(y * image.width + x); };
  for (int startY = 0; startY < image.height; ++startY) {
    for (int startX = 0; startX < image.width; ++startX) {
      if (label[index(startX, startY)] >= 0 || !IsDarkerThan(image.Pixel(startX, startY), dark)) continue;
      const int id = static_cast<int>(regions.size());
      DarkRegion region;
      region.extent = {startX, startY, startX + 1, startY + 1};
      // A set, because a pixel in a notch can touch the region on several sides and must count
      // once in the lit share.
      std::unordered_set<std::size_t> border;
      std::queue<std::pair<int, int>> open;
      open.push({startX, startY});
      // Pixels are labelled when queued, not when taken out; otherwise two neighbours could queue
      // the same pixel and it would be counted twice in the size.
      label[index(startX, startY)] = id;
      while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop();
        ++region.size;
        region.extent = {std::min(region.extent.left, x), std::min(region.extent.top, y),
                         std::max(region.extent.right, x + 1), std::max(region.extent.bottom, y + 1)};
        if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1) region.touchesEdge = true;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
          const int nx = x + step[0];
          const int ny = y + step[1];
          if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
          if (!IsDarkerThan(image.Pixel(nx, ny), dark)) {
            border.insert(index(nx, ny));
          } else if (label[index(nx, ny)] < 0) {
            label[index(nx, ny)] = id;
            open.push({nx, ny});
          }
        }
      }
      for (std::size_t at : border) {
        ++region.neighbours;
        // Undoes index(): in a picture 100 wide, 205 is column 5 of row 2.
        const int bx = static_cast<int>(at % static_cast<std::size_t>(image.width));
        const int by = static_cast<int>(at / static_cast<std::size_t>(image.width));
        if (Brightest(image.Pixel(bx, by)) >= lit) ++region.litNeighbours;
      }
      regions.push_back(region);
    }
  }
  return regions;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PixelSet& found) {
  out << found.count << " pixels";
  if (found.count > 0) {
    out << " in x " << found.left << ".." << found.right << ", y " << found.top << ".." << found.bottom;
  }
  return out;
}

PixelSet FindPixels(const Image& image, const Box& box, const PixelTest& test) {
  const Box area = Clipped(image, box);
  PixelSet found;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (!test(image.Pixel(x, y))) continue;
      // The first hit sets the extent. Starting from the default zeros, the minimum would stay at
      // 0 wherever the pixels lie.
      if (found.count == 0) {
        found.left = found.right = x;
        found.top = found.bottom = y;
      }
      ++found.count;
      found.left = std::min(found.left, x);
      found.right = std::max(found.right, x);
      found.top = std::min(found.top, y);
      found.bottom = std::max(found.bottom, y);
    }
  }
  return found;
}

std::size_t CountShades(const Image& image, const Box& box, const PixelTest& test) {
  const Box area = Clipped(image, box);
  std::unordered_set<std::uint32_t> shades;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (test(image.Pixel(x, y))) shades.insert(image.Pixel(x, y));
    }
  }
  return shades.size();
}

bool IsTextPixel(std::uint32_t rgb) {
  const int lowest = std::min({Red(rgb), Green(rgb), Blue(rgb)});
  const int highest = std::max({Red(rgb), Green(rgb), Blue(rgb)});
  // Bright and nearly grey: (200, 190, 186) passes with a spread of 14, (200, 190, 180) fails with
  // 20.
  return lowest >= 128 && highest - lowest <= 16;
}

bool IsTextOverBlackPixel(std::uint32_t rgb) {
  return IsTextPixel(rgb) && Red(rgb) == Green(rgb) && Green(rgb) == Blue(rgb);
}

bool IsDarkerThan(std::uint32_t rgb, int level) { return Brightest(rgb) < level; }

// Takes the strongest channel rather than the mean, so a pure blue of 80 is lit although its mean
// is below 27.
int Brightest(std::uint32_t rgb) { return std::max({Red(rgb), Green(rgb), Blue(rgb)}); }

bool IsLit(std::uint32_t rgb) { return Brightest(rgb) >= kLit; }

double MeanBrightness(const Image& image, const Box& box) {
  const Box area = Clipped(image, box);
  double sum = 0.0;
  long count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t p = image.Pixel(x, y);
      sum += (Red(p) + Green(p) + Blue(p)) / 3.0;
      ++count;
    }
  }
  return count ? sum / static_cast<double>(count) : 0.0;
}

int CountIsolatedPoints(const Image& image, const Box& box, int bright, int dark, int radius) {
  // Centres stay `radius` away from the box's sides so that the ring fits inside it: columns 0 to
  // 100 with radius 3 leave centres 3 to 96, whose rings reach 0 to 99. The radius must be at
  // least 1 for the peak test's neighbours to fit as well.
  const Box area = Clipped(image, {box.left + radius, box.top + radius, box.right - radius,
                                   box.bottom - radius});
  int points = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const int centre = Brightest(image.Pixel(x, y));
      if (centre < bright) continue;
      // Count each point once: at its brightest pixel, the first one in
      // reading order among equals.
      bool peak = true;
      for (int dy = -1; dy <= 1 && peak; ++dy) {
        for (int dx = -1; dx <= 1 && peak; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const int other = Brightest(image.Pixel(x + dx, y + dy));
          const bool before = dy < 0 || (dy == 0 && dx < 0);
          if (other > centre || (other == centre && before)) peak = false;
        }
      }
      if (!peak) continue;
      bool isolated = true;
      for (int d = -radius; d <= radius && isolated; ++d) {
        // One step of d checks a pixel on all four sides of the square; corners are read twice.
        // Pixels between the centre and the ring are not tested, so a point may be a few pixels
        // wide.
        isolated = Brightest(image.Pixel(x + d, y - radius)) < dark &&
                   Brightest(image.Pixel(x + d, y + radius)) < dark &&
                   Brightest(image.Pixel(x - radius, y + d)) < dark &&
                   Brightest(image.Pixel(x + radius, y + d)) < dark;
      }
      if (isolated) ++points;
    }
  }
  return points;
}

int CountEnclosedDarkAreas(const Image& image, int dark, int lit, int leastPixels, const Box& ignored) {
  // An area that sticks out of the ignored box still counts. The default empty box ignores
  // nothing, since an extent is at least one pixel wide.
  const auto inIgnored = [&](const Box& extent) {
    return extent.left >= ignored.left && extent.right <= ignored.right && extent.top >= ignored.top &&
           extent.bottom <= ignored.bottom;
  };
  int count = 0;
  for (const DarkRegion& region : FindDarkRegions(image, dark, lit)) {
    // Doubling tests for at least half without rounding: 5 lit of 10 pass, 4 of 9 do not. A region
    // without neighbours fills the picture and is already dropped for touching the edge.
    if (region.size >= leastPixels && !region.touchesEdge && region.litNeighbours * 2 >= region.neighbours &&
        !inIgnored(region.extent)) {
      ++count;
    }
  }
  return count;
}

namespace {
constexpr int kCoreLeastPixels = 4;

// Divides by the area of the box as given, not as clipped, so the box must lie inside the picture
// for a true share. An empty box gives 0, as the left quarters of a picture one pixel wide do.
double LitShare(const Image& image, const Box& box) {
  const int area = (box.right - box.left) * (box.bottom - box.top);
  return area > 0 ? static_cast<double>(FindPixels(image, box, IsLit).count) / area : 0.0;
}
}  // namespace

// The least quarter's share is printed in the report but does not decide the verdict.
bool ShowsFunnelAndCore(const FunnelReport& r) { return r.litShare >= 0.5 && r.cores >= 1; }

std::ostream& operator<<(std::ostream& out, const FunnelReport& r) {
  return out << r.width << "x" << r.height << " picture, lit share " << r.litShare
             << " (want 0.5), least lit share of a quarter " << r.leastQuarterLitShare
             << ", dark areas enclosed by lit ones " << r.cores << " (want 1)";
}

FunnelReport LookAtFunnel(const Image& shot) {
  FunnelReport report;
  report.width = shot.width;
  report.height = shot.height;
  report.litShare = LitShare(shot, {0, 0, shot.width, shot.height});
  // An odd size gives the extra column or row to the right or bottom quarters: width 101 splits
  // into columns 0 to 49 and 50 to 100.
  const int midX = shot.width / 2;
  const int midY = shot.height / 2;
  report.leastQuarterLitShare = std::min({LitShare(shot, {0, 0, midX, midY}),
                                          LitShare(shot, {midX, 0, shot.width, midY}),
                                          LitShare(shot, {0, midY, midX, shot.height}),
                                          LitShare(shot, {midX, midY, shot.width, shot.height})});
  // The title's letters enclose dark holes of their own in the first
  // seconds; they lie in its corner, which the search leaves out.
  const Box titleCorner{0, 0, shot.width * 3 / 5, shot.height * 2 / 5};
  // Bordering pixels count as lit from 30 (half of kLit), and dark means below 24, so border
  // pixels from 24 to 29 weigh against an area.
  report.cores = CountEnclosedDarkAreas(shot, kDark, kLit / 2, kCoreLeastPixels, titleCorner);
  return report;
}

LitSpread LookAtLitSpread(const Image& shot) {
  const int quarter = shot.width / 4;
  return {FindPixels(shot, {0, 0, quarter, shot.height}, IsLit),
          FindPixels(shot, {quarter, 0, shot.width, shot.height}, IsLit)};
}

// Both conditions must hold: 1500 lit pixels beyond pass with 150 in the first quarter but not
// with 151. With none in the first quarter, the fixed minimum decides alone.
bool LiesBeyondTheFirstQuarter(const LitSpread& s) {
  // Fewer would be a few stars, not the funnel.
  constexpr int kLeastLitBeyond = 1000;
  constexpr int kTimesAsManyBeyond = 10;
  return s.beyond.count >= kLeastLitBeyond && s.beyond.count >= kTimesAsManyBeyond * s.firstQuarter.count;
}

std::ostream& operator<<(std::ostream& out, const LitSpread& s) {
  return out << "lit in the first quarter of the columns: " << s.firstQuarter << "; beyond it: " << s.beyond;
}

}  // namespace e2e
