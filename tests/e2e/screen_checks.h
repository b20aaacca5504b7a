// Measurements on screenshots that stay meaningful while the scene moves:
// counts and extents of pixel classes in a box rather than exact pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "e2e/harness.h"

namespace e2e {

// A box of pixels, left and top included, right and bottom excluded.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct PixelSet {
  int count = 0;
  // Extent of the pixels found, included on all sides; meaningless when
  // count is 0.
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
};
std::ostream& operator<<(std::ostream& out, const PixelSet& found);

using PixelTest = std::function<bool(std::uint32_t rgb)>;

PixelSet FindPixels(const Image& image, const Box& box, const PixelTest& test);
// How many different colours the pixels that pass the test have.
std::size_t CountShades(const Image& image, const Box& box, const PixelTest& test);

// The overlay's text is white modulated by the font's alpha: over a dark
// background its pixels are bright and grey.
bool IsTextPixel(std::uint32_t rgb);
// No channel above the given level.
bool IsDarkerThan(std::uint32_t rgb, int level);
int Brightest(std::uint32_t rgb);

// Mean of (r + g + b) / 3 over the box.
double MeanBrightness(const Image& image, const Box& box);

// Points brighter than `bright` whose ring of pixels at distance `radius`
// (the square around them) is all darker than `dark`: stars, not areas.
int CountIsolatedPoints(const Image& image, const Box& box, int bright, int dark, int radius);

// Connected areas (4-neighbourhood) of pixels darker than `dark` that touch
// no edge of the picture, are at least `leastPixels` large and are bordered
// mostly by pixels at least `lit` bright: the black core inside the funnel,
// not the black of space around it. Areas that lie wholly inside `ignored`
// do not count (the holes of the title's letters, say).
int CountEnclosedDarkAreas(const Image& image, int dark, int lit, int leastPixels, const Box& ignored = {});

}  // namespace e2e
