// Measurements on screenshots that stay meaningful while the scene moves:
// counts and extents of pixel classes in a box rather than exact pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "tests/support/harness.h"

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
// A text pixel over black, the same in every channel: where text meets
// the lit scene (a multisampled edge, a letter beyond a black band) the
// scene tints it.
bool IsTextOverBlackPixel(std::uint32_t rgb);
// Drawn from the font, text's edges fade into the black in dozens of grey
// shades; drawn without it, each letter is a solid box of one shade.
constexpr std::size_t kFontShades = 8;
// No channel above the given level.
bool IsDarkerThan(std::uint32_t rgb, int level);
int Brightest(std::uint32_t rgb);

// How the program's picture reads: where its brightest channel reaches kLit
// it shows the lit funnel (or a star or particle); where no channel reaches
// kDark it is black, the space around the funnel or the core inside it.
constexpr int kLit = 60;
constexpr int kDark = 24;
bool IsLit(std::uint32_t rgb);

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

// What a picture of the scene seen from inside the funnel shows: how much
// of it the lit bands fill, overall and in its emptiest quarter, and how many
// dark cores they enclose.
struct FunnelReport {
  int width = 0;
  int height = 0;
  double litShare = 0.0;
  // The least lit share among the picture's four quarters.
  double leastQuarterLitShare = 0.0;
  int cores = 0;
};
std::ostream& operator<<(std::ostream& out, const FunnelReport& r);

FunnelReport LookAtFunnel(const Image& shot);
// Seen from inside, the lit funnel fills the picture around its core.
bool ShowsFunnelAndCore(const FunnelReport& r);

// Where the lit pixels of a very wide picture lie: in its first quarter of
// columns, and beyond. The picture is centred on what GL draws into, so on a
// screen a little wider than GL's largest viewport the funnel lies thousands
// of columns to the right of any ordinary window's width.
struct LitSpread {
  PixelSet firstQuarter;
  PixelSet beyond;
};
std::ostream& operator<<(std::ostream& out, const LitSpread& s);

LitSpread LookAtLitSpread(const Image& shot);
// Most of what is lit lies beyond the first quarter.
bool LiesBeyondTheFirstQuarter(const LitSpread& s);

}  // namespace e2e
