// make_images OUTPUT_DIR [FONT_PATH]
//
// Draws the five 128 x 128 pictures that Gravimorph reads at start-up and
// writes them into OUTPUT_DIR as 24-bit uncompressed BMP files. The output is
// a pure function of this source and the font file: all noise comes from an
// integer hash with fixed seeds, and the arithmetic uses only IEEE operations
// that round the same everywhere (no sin, exp or pow from the C library).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 128;
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

struct Colour {
  double r;
  double g;
  double b;
};

// Pixels in file order: row 0 is the first row stored in the file, which the
// program's loader puts at the top (t = 1) edge of the texture.
class Picture {
 public:
  Rgb& At(int row, int col) { return pixels_[static_cast<size_t>(row * kSide + col)]; }
  const Rgb& At(int row, int col) const { return pixels_[static_cast<size_t>(row * kSide + col)]; }

 private:
  std::vector<Rgb> pixels_ = std::vector<Rgb>(kSide * kSide);
};

// A value per pixel, indexed like Picture, used while a picture is shaped.
using Field = std::vector<double>;

size_t FieldIndex(int row, int col) { return static_cast<size_t>(row * kSide + col); }

uint8_t ToByte(double value) {
  const double clamped = std::clamp(value, 0.0, 255.0);
  return static_cast<uint8_t>(clamped + 0.5);
}

Rgb ToRgb(const Colour& c) { return Rgb{ToByte(c.r), ToByte(c.g), ToByte(c.b)}; }

Colour Mix(const Colour& a, const Colour& b, double t) {
  return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(const Colour& c, double factor) {
  return Colour{c.r * factor, c.g * factor, c.b * factor};
}

double Square(double x) { return x * x; }

double SmoothStep(double t) {
  const double u = std::clamp(t, 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

// ---------------------------------------------------------------------------
// BMP output

void PutLe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFFu));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFFu));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  PutLe16(out, value & 0xFFFFu);
  PutLe16(out, value >> 16);
}

std::vector<uint8_t> EncodeBmp(const Picture& picture) {
  constexpr uint32_t kHeaderBytes = 54;
  constexpr uint32_t kPixelBytes = kSide * kSide * 3;
  constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + kPixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, kHeaderBytes + kPixelBytes);
  PutLe32(out, 0);  // two reserved 16-bit fields
  PutLe32(out, kHeaderBytes);
  PutLe32(out, 40);  // BITMAPINFOHEADER
  PutLe32(out, kSide);
  PutLe32(out, kSide);  // positive height: a bottom-up file
  PutLe16(out, 1);      // planes
  PutLe16(out, 24);     // bits per pixel
  PutLe32(out, 0);      // no compression
  PutLe32(out, kPixelBytes);
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, 0);  // colours in the palette
  PutLe32(out, 0);  // important colours
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const Rgb& p = picture.At(row, col);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  const bool closed = std::fclose(file) == 0;
  return written == bytes.size() && closed;
}

// ---------------------------------------------------------------------------
// Periodic gradient noise. Coordinates are in pixels; an octave with period P
// has P lattice cells across the 128 pixels, and the lattice indices wrap
// modulo P, so every octave repeats exactly every 128 pixels.

uint32_t HashMix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

uint32_t LatticeHash(int ix, int iy, uint32_t seed) {
  const uint32_t h = HashMix(static_cast<uint32_t>(ix) + seed * 0x9E3779B9u);
  return HashMix(h ^ (static_cast<uint32_t>(iy) * 0x85EBCA6Bu + 0x632BE5ABu));
}

int WrapIndex(int i, int period) {
  const int m = i % period;
  return m < 0 ? m + period : m;
}

double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double GradientDot(uint32_t hash, double dx, double dy) {
  constexpr double kDiagonal = 0.70710678118654752;
  switch (hash & 7u) {
    case 0: return dx;
    case 1: return -dx;
    case 2: return dy;
    case 3: return -dy;
    case 4: return (dx + dy) * kDiagonal;
    case 5: return (dy - dx) * kDiagonal;
    case 6: return (dx - dy) * kDiagonal;
    default: return -(dx + dy) * kDiagonal;
  }
}

struct NoisePeriod {
  int x;
  int y;
};

// One octave, roughly in [-0.7, 0.7].
double PeriodicNoise(double x, double y, NoisePeriod period, uint32_t seed) {
  const double lx = x * period.x / kSide;
  const double ly = y * period.y / kSide;
  const double fx0 = std::floor(lx);
  const double fy0 = std::floor(ly);
  const int x0 = static_cast<int>(fx0);
  const int y0 = static_cast<int>(fy0);
  const double dx = lx - fx0;
  const double dy = ly - fy0;
  const int ax = WrapIndex(x0, period.x);
  const int bx = WrapIndex(x0 + 1, period.x);
  const int ay = WrapIndex(y0, period.y);
  const int by = WrapIndex(y0 + 1, period.y);
  const double n00 = GradientDot(LatticeHash(ax, ay, seed), dx, dy);
  const double n10 = GradientDot(LatticeHash(bx, ay, seed), dx - 1.0, dy);
  const double n01 = GradientDot(LatticeHash(ax, by, seed), dx, dy - 1.0);
  const double n11 = GradientDot(LatticeHash(bx, by, seed), dx - 1.0, dy - 1.0);
  const double u = Fade(dx);
  const double v = Fade(dy);
  const double bottom = n00 + (n10 - n00) * u;
  const double top = n01 + (n11 - n01) * u;
  return bottom + (top - bottom) * v;
}

// Sum of octaves, each with twice the periods and half the weight of the one
// before; normalised so it stays in the range of a single octave.
double PeriodicFbm(double x, double y, NoisePeriod base, int octaves, uint32_t seed) {
  double sum = 0.0;
  double weight = 1.0;
  double total = 0.0;
  NoisePeriod period = base;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += weight * PeriodicNoise(x, y, period, seed + static_cast<uint32_t>(octave) * 101u);
    total += weight;
    weight *= 0.5;
    period = NoisePeriod{period.x * 2, period.y * 2};
  }
  return sum / total;
}

// The value below which the given share of the field lies.
double QuantileOf(const Field& field, double share) {
  Field sorted = field;
  std::sort(sorted.begin(), sorted.end());
  const auto index = static_cast<size_t>(share * static_cast<double>(sorted.size()));
  return sorted[std::min(index, sorted.size() - 1)];
}

double MaxOf(const Field& field) { return *std::max_element(field.begin(), field.end()); }

// ---------------------------------------------------------------------------
// Funnel pictures. Each starts from a periodic field; its lowest share becomes
// the holes, which stay below the loader's cut-out threshold so the alpha
// test punches them out of the funnel bands, and the rest is lit clearly
// above it.

// Where a pixel stands relative to the holes: below 0 inside a hole (down to
// -1 at the darkest point), otherwise 0 at the hole's edge up to 1 at the
// brightest point.
Field LevelsAroundCut(const Field& field, double holeShare) {
  const double cut = QuantileOf(field, holeShare);
  const double low = *std::min_element(field.begin(), field.end());
  const double high = MaxOf(field);
  Field levels(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    const double v = field[i];
    levels[i] = v < cut ? -(cut - v) / (cut - low) : (v - cut) / (high - cut);
  }
  return levels;
}

// Inside a hole the colour fades from just under the threshold to black, so
// the cut-out edge lies in already dark texels.
Colour HoleColour(const Colour& rim, double level, int threshold) {
  const double peak = std::max({rim.r, rim.g, rim.b});
  const double depth = SmoothStep(-level * 3.0);
  const double scale = (threshold - 1.0) / peak * (1.0 - depth);
  return Scale(rim, scale);
}

Colour PaletteAt(const std::vector<Colour>& stops, double t) {
  const double position = std::clamp(t, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
  const auto index = std::min(static_cast<size_t>(position), stops.size() - 2);
  return Mix(stops[index], stops[index + 1], position - static_cast<double>(index));
}

Field FlameField() {
  Field field(kSide * kSide);
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const double x = col;
      const double y = row;
      // A strong sideways warp bends the long streaks into licking tongues.
      const double bend = 26.0 * PeriodicFbm(x, y, {1, 3}, 3, 11u);
      const double drift = 6.0 * PeriodicFbm(x, y, {3, 2}, 3, 23u);
      const double n = PeriodicFbm(x + bend, y + drift, {2, 8}, 4, 37u);
      const double ridge = 1.0 - std::fabs(n) * 2.2;
      const double body = 0.5 + 0.5 * PeriodicFbm(x, y, {2, 2}, 2, 53u);
      field[FieldIndex(row, col)] = Square(std::max(ridge, 0.0)) * (0.45 + 0.55 * body);
    }
  }
  return field;
}

Picture MakeAurora() {
  constexpr int kThreshold = 20;
  const std::vector<Colour> palette = {
      {70, 6, 0}, {165, 22, 0}, {225, 75, 4}, {250, 140, 18}, {255, 205, 60}, {255, 245, 170}};
  const Field levels = LevelsAroundCut(FlameField(), 0.30);
  Picture picture;
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const double level = levels[FieldIndex(row, col)];
      const Colour c =
          level < 0.0 ? HoleColour(palette[0], level, kThreshold) : PaletteAt(palette, level);
      picture.At(row, col) = ToRgb(c);
    }
  }
  return picture;
}

Field CloudField(uint32_t seed) {
  Field field(kSide * kSide);
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const double x = col;
      const double y = row;
      const double wx = x + 10.0 * PeriodicFbm(x, y, {2, 2}, 3, seed + 7u);
      const double wy = y + 10.0 * PeriodicFbm(x, y, {2, 2}, 3, seed + 13u);
      field[FieldIndex(row, col)] = PeriodicFbm(wx, wy, {3, 3}, 5, seed);
    }
  }
  return field;
}

// A slowly varying tint across the picture, blended between a few hues.
Colour CloudTint(int row, int col) {
  const std::vector<Colour> hues = {
      {40, 90, 255}, {140, 60, 255}, {255, 70, 190}, {255, 150, 80}, {60, 220, 255}, {40, 90, 255}};
  const double n = PeriodicFbm(col, row, {2, 2}, 2, 71u);
  return PaletteAt(hues, 0.5 + n * 1.1);
}

Picture MakeCloud() {
  constexpr int kThreshold = 10;
  const Field levels = LevelsAroundCut(CloudField(101u), 0.28);
  Picture picture;
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const double level = levels[FieldIndex(row, col)];
      const Colour tint = CloudTint(row, col);
      if (level < 0.0) {
        picture.At(row, col) = ToRgb(HoleColour(Scale(tint, 0.25), level, kThreshold));
        continue;
      }
      // Thick parts of the cloud glow brighter and wash out towards white.
      const Colour lit = Scale(tint, 0.25 + 0.75 * SmoothStep(level * 1.4));
      picture.At(row, col) = ToRgb(Mix(lit, Colour{255, 255, 255}, Square(level) * 0.45));
    }
  }
  return picture;
}

Picture MakeCloudBw() {
  constexpr int kThreshold = 25;
  const Colour rim{48, 48, 48};
  const Field levels = LevelsAroundCut(CloudField(307u), 0.30);
  Picture picture;
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const double level = levels[FieldIndex(row, col)];
      const Colour c = level < 0.0 ? HoleColour(rim, level, kThreshold)
                                   : Mix(rim, Colour{255, 255, 255}, SmoothStep(level * 1.15));
      picture.At(row, col) = ToRgb(c);
    }
  }
  return picture;
}

// ---------------------------------------------------------------------------
// Smoke sprite: a soft grey puff, brightest in the middle, torn into wisps
// towards its edge and exactly black beyond a radius well inside the square,
// so the additive sprite never shows its edges.

Picture MakeSmoke() {
  constexpr double kCentre = 64.0;
  constexpr double kBlackBeyond = 56.0;
  constexpr double kPuffRadius = 44.0;
  Picture picture;
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      const double x = col + 0.5;
      const double y = row + 0.5;
      const double r = std::sqrt(Square(x - kCentre) + Square(y - kCentre));
      if (r >= kBlackBeyond) continue;
      const double edgeNoise = PeriodicFbm(x, y, {3, 3}, 3, 401u);
      const double q = std::clamp((r + 14.0 * edgeNoise) / kPuffRadius, 0.0, 1.0);
      const double body = Square(1.0 - q * q) * (1.0 - q * q);
      const double wisps = 0.5 + 0.5 * PeriodicFbm(x, y, {6, 6}, 4, 409u) * 2.0;
      const double torn = 1.0 - q * (1.0 - std::clamp(wisps, 0.0, 1.0)) * 1.1;
      picture.At(row, col) = ToRgb(Scale(Colour{255, 255, 255}, body * std::max(torn, 0.0)));
    }
  }
  return picture;
}

// ---------------------------------------------------------------------------
// Font: glyphs for codes 32 to 126 in a grid of 16 x 8 cells of 8 x 16 pixels,
// cell g = code - 32 at column g % 16 and row g / 16, row 0 in the first
// stored rows, each glyph upright (its top line stored first).
//
// The program samples each cell shifted by 1.28 texels to the right and
// 1.28 texels downwards, with linear filtering, so it also reads the first two
// columns of the cell to the right and the first two lines of the cell below.
// Those must stay black; the ink of a glyph is therefore kept inside columns
// 2 to 7 and lines 2 to 14 of its cell.

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kInkLeft = 2;
constexpr int kInkRight = 7;  // last column with ink
constexpr int kInkTop = 2;
constexpr int kInkBottom = 14;  // last line with ink
constexpr int kBaseline = 12;   // the first line below the baseline
constexpr int kEmWidth = 10;    // pixel sizes the font is rendered at
constexpr int kEmHeight = 13;

struct GlyphBitmap {
  int width = 0;
  int rows = 0;
  int left = 0;
  int top = 0;  // lines from the baseline up to the first line
  std::vector<uint8_t> coverage;
};

bool RenderGlyph(FT_Face face, int code, int emWidth, GlyphBitmap& glyph) {
  if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(emWidth), kEmHeight) != 0) return false;
  if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL) != 0)
    return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.left = face->glyph->bitmap_left;
  glyph.top = face->glyph->bitmap_top;
  glyph.coverage.assign(static_cast<size_t>(glyph.width * glyph.rows), 0);
  for (int y = 0; y < glyph.rows; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      glyph.coverage[static_cast<size_t>(y * glyph.width + x)] = bitmap.buffer[y * bitmap.pitch + x];
    }
  }
  return true;
}

// Renders a glyph, narrowing it until its ink fits the columns of a cell.
bool RenderFittingGlyph(FT_Face face, int code, GlyphBitmap& glyph) {
  constexpr int kInkColumns = kInkRight - kInkLeft + 1;
  for (int emWidth = kEmWidth; emWidth > 4; --emWidth) {
    if (!RenderGlyph(face, code, emWidth, glyph)) return false;
    if (glyph.width <= kInkColumns) return true;
  }
  return true;  // whatever still sticks out is cut off when placed
}

// The first line of the glyph in its cell: on the common baseline, moved
// up or down only if it would leave the ink lines.
int GlyphTopLine(const GlyphBitmap& glyph) {
  int top = kBaseline - glyph.top;
  top = std::min(top, kInkBottom + 1 - glyph.rows);
  return std::max(top, kInkTop);
}

// Centred in the ink columns by its own width, as in a monospaced font.
int GlyphLeftColumn(const GlyphBitmap& glyph) {
  constexpr int kInkColumns = kInkRight - kInkLeft + 1;
  return kInkLeft + std::max(0, (kInkColumns - glyph.width) / 2);
}

void PlaceGlyph(const GlyphBitmap& glyph, int cell, Picture& picture) {
  const int cellRow = (cell / 16) * kCellHeight;
  const int cellCol = (cell % 16) * kCellWidth;
  const int top = GlyphTopLine(glyph);
  const int left = GlyphLeftColumn(glyph);
  for (int y = 0; y < glyph.rows; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      const int line = top + y;
      const int column = left + x;
      if (line > kInkBottom || column > kInkRight) continue;
      const uint8_t v = glyph.coverage[static_cast<size_t>(y * glyph.width + x)];
      picture.At(cellRow + line, cellCol + column) = Rgb{v, v, v};
    }
  }
}

bool MakeFont(const std::string& fontPath, Picture& picture) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool ok = FT_New_Face(library, fontPath.c_str(), 0, &face) == 0;
  for (int code = 33; ok && code <= 126; ++code) {
    GlyphBitmap glyph;
    ok = RenderFittingGlyph(face, code, glyph);
    if (ok) PlaceGlyph(glyph, code - 32, picture);
  }
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

// ---------------------------------------------------------------------------

bool WritePicture(const std::string& directory, const char* name, const Picture& picture) {
  const std::string path = directory + "/" + name;
  if (WriteFile(path, EncodeBmp(picture))) return true;
  std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_images OUTPUT_DIR [FONT_PATH]\n");
    return 2;
  }
  const std::string directory = argv[1];
  const std::string fontPath = argc == 3 ? argv[2] : kDefaultFont;
  Picture font;
  if (!MakeFont(fontPath, font)) {
    std::fprintf(stderr, "make_images: cannot render the font %s\n", fontPath.c_str());
    return 1;
  }
  const bool ok = WritePicture(directory, "font.bmp", font) &&
                  WritePicture(directory, "smoke128.bmp", MakeSmoke()) &&
                  WritePicture(directory, "aurora2128.bmp", MakeAurora()) &&
                  WritePicture(directory, "cloud2128.bmp", MakeCloud()) &&
                  WritePicture(directory, "cloudbw2128.bmp", MakeCloudBw());
  return ok ? 0 : 1;
}
