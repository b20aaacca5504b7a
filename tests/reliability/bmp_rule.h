// The loader's rule for turning a file's bytes into texels, written out here
// from its description so that a test never takes the decoder's own word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "resources/bmp.h"

namespace bmp_rule {

struct AlphaRule {
  int alpha;
  int threshold;
};

inline uint8_t ExpectedAlpha(uint8_t r, uint8_t g, uint8_t b, const AlphaRule& rule) {
  if (rule.alpha < 0) return static_cast<uint8_t>((r + g + b) / 3);
  if (r < rule.threshold && g < rule.threshold && b < rule.threshold) return 0;
  return static_cast<uint8_t>(rule.alpha);
}

// The texel at (row, column) of the texel image: the file's first stored row
// becomes the image's last row, and each pixel is stored as blue, green, red.
// A pixel the file ends before, even by one byte, is black and transparent.
inline std::array<uint8_t, 4> ExpectedTexel(const uint8_t* file, size_t length, int row,
                                            int column, const AlphaRule& rule) {
  const size_t fileRow = static_cast<size_t>(kBmpSide - 1 - row);
  const size_t at = kBmpHeaderBytes + (fileRow * kBmpSide + static_cast<size_t>(column)) * 3;
  if (at + 3 > length) return {0, 0, 0, 0};
  const uint8_t r = file[at + 2], g = file[at + 1], b = file[at];
  return {r, g, b, ExpectedAlpha(r, g, b, rule)};
}

}  // namespace bmp_rule
