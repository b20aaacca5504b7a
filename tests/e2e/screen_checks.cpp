/*
 * Measures screenshots by scanning a box of pixels row by row and reducing it to a count with its
 * extent, a mean brightness or a number of star-like points. The scans first cut their box to the
 * picture, then judge each pixel by its red, green and blue channels. Nothing is kept between
 * calls, so they can run in any order.
 */
#include "e2e/screen_checks.h"

#include <algorithm>

namespace e2e {
namespace {

// Pixels are read as 0xRRGGBB; the masks drop any bits above the low 24.
int Red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

// A box wholly outside the picture comes out with right at or below left, or bottom at or below
// top, so loops over it do not run.
Box Clipped(const Image& image, const Box& box) {
  return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, image.width),
          std::min(box.bottom, image.height)};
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
      // The first hit sets the extent, because std::min could never raise left and top from their
      // default 0.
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

bool IsTextPixel(std::uint32_t rgb) {
  const int lowest = std::min({Red(rgb), Green(rgb), Blue(rgb)});
  const int highest = std::max({Red(rgb), Green(rgb), Blue(rgb)});
  // 200, 192, 190 passes with a spread of 10; bright yellow 255, 255, 128 fails with 127.
  return lowest >= 128 && highest - lowest <= 16;
}

// The level itself does not pass: a brightest channel of 40 is not darker than 40.
bool IsDarkerThan(std::uint32_t rgb, int level) { return Brightest(rgb) < level; }

int Brightest(std::uint32_t rgb) { return std::max({Red(rgb), Green(rgb), Blue(rgb)}); }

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
  // An empty area gives 0 rather than a division by zero.
  return count ? sum / static_cast<double>(count) : 0.0;
}

int CountIsolatedPoints(const Image& image, const Box& box, int bright, int dark, int radius) {
  // Shrinking by the radius keeps the ring inside a box that lies within the picture: for x from 0
  // to 1024 and radius 3, centres run from 3 to 1020 and the ring reaches 0 to 1023. The radius
  // must be at least 1, as the peak test reads the direct neighbours.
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
      // Only the ring is tested, not the pixels within it, so with radius 3 a point may be up to 5
      // pixels wide.
      for (int d = -radius; d <= radius && isolated; ++d) {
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

}  // namespace e2e
