// Decoding a 24-bit BMP's bytes into the RGBA texel image: row and channel
// order, both alpha rules at their boundaries, and files that end early.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/bmp.h"

namespace {

struct Bgr {
  uint8_t b, g, r;
};
struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

constexpr int kAverage = -1;
constexpr size_t kFull = 54 + 128 * 128 * 3;  // 49206

// Bytes needed to reach the end of pixel number `index` in file order.
constexpr size_t Through(size_t index) { return 54 + 3 * (index + 1); }

struct DecodeCase {
  const char* name;
  int fileRow, column;  // the one pixel that differs from the rest
  Bgr pixel;
  Bgr fill;            // every other pixel of the file
  size_t length;       // bytes handed to the decoder
  int alpha, threshold;
  int texelRow;        // where the pixel must land
  Rgba expected;
  Rgba fillExpected;   // every other texel the file reaches
};

const Bgr kBlack{0, 0, 0};
const Bgr kWhite{255, 255, 255};
const Rgba kClear{0, 0, 0, 0};

const DecodeCase kCases[] = {
    // Row order: the first stored row is the last texel row (t = 1).
    {"first stored row becomes texel row 127", 0, 0, {0, 0, 255}, kBlack, kFull, kAverage, 0, 127,
     {255, 0, 0, 85}, kClear},
    {"last stored row becomes texel row 0", 127, 127, {0, 0, 255}, kBlack, kFull, kAverage, 0, 0,
     {255, 0, 0, 85}, kClear},
    {"row 5 column 77 lands on row 122", 5, 77, {0, 255, 0}, kBlack, kFull, 250, 10, 122,
     {0, 255, 0, 250}, kClear},
    // Channel order: the file stores blue, green, red.
    {"blue green red become red green blue", 40, 3, {1, 2, 3}, kBlack, kFull, kAverage, 0, 87,
     {3, 2, 1, 2}, kClear},
    {"channel order with fixed alpha", 40, 4, {10, 20, 30}, kBlack, kFull, 250, 25, 87,
     {30, 20, 10, 250}, kClear},
    // Both rules: black is transparent, white is opaque.
    {"black, average rule", 9, 9, kBlack, kWhite, kFull, kAverage, 0, 118, kClear,
     {255, 255, 255, 255}},
    {"black, fixed rule", 9, 9, kBlack, kWhite, kFull, 250, 10, 118, kClear,
     {255, 255, 255, 250}},
    {"white, average rule", 9, 9, kWhite, kBlack, kFull, kAverage, 0, 118, {255, 255, 255, 255},
     kClear},
    {"white, fixed rule", 9, 9, kWhite, kBlack, kFull, 250, 10, 118, {255, 255, 255, 250}, kClear},
    // The fixed rule cuts a pixel only when all three channels are below the threshold.
    {"threshold 10: (9,9,9) cut", 64, 64, {9, 9, 9}, kBlack, kFull, 250, 10, 63, {9, 9, 9, 0},
     kClear},
    {"threshold 10: red 10 kept", 64, 64, {0, 0, 10}, kBlack, kFull, 250, 10, 63, {10, 0, 0, 250},
     kClear},
    {"threshold 10: blue 10 kept", 64, 64, {10, 0, 0}, kBlack, kFull, 250, 10, 63, {0, 0, 10, 250},
     kClear},
    {"threshold 10: green 10 kept", 64, 64, {0, 10, 0}, kBlack, kFull, 250, 10, 63, {0, 10, 0, 250},
     kClear},
    {"threshold 20: (19,19,19) cut", 1, 2, {19, 19, 19}, kBlack, kFull, 250, 20, 126,
     {19, 19, 19, 0}, kClear},
    {"threshold 25: (24,24,24) cut", 1, 2, {24, 24, 24}, kBlack, kFull, 250, 25, 126,
     {24, 24, 24, 0}, kClear},
    {"threshold 25: (25,24,24) kept", 1, 2, {24, 24, 25}, kBlack, kFull, 250, 25, 126,
     {25, 24, 24, 250}, kClear},
    {"threshold 0 keeps even black", 1, 2, kBlack, kBlack, kFull, 250, 0, 126, {0, 0, 0, 250},
     {0, 0, 0, 250}},
    // The average rounds down.
    {"average of (255,255,254) is 254", 100, 0, {254, 255, 255}, kBlack, kFull, kAverage, 0, 27,
     {255, 255, 254, 254}, kClear},
    {"average of (1,1,0) is 0", 100, 0, {0, 1, 1}, kBlack, kFull, kAverage, 0, 27, {1, 1, 0, 0},
     kClear},
    {"average of (2,2,1) is 1", 100, 0, {1, 2, 2}, kBlack, kFull, kAverage, 0, 27, {2, 2, 1, 1},
     kClear},
    // Files that end early: texels not reached stay black and transparent,
    // although the bytes past the given length are white.
    {"empty file", 0, 0, kWhite, kWhite, 0, kAverage, 0, 127, kClear, kClear},
    {"ends inside the header", 0, 0, kWhite, kWhite, 30, kAverage, 0, 127, kClear, kClear},
    {"ends right after the header", 0, 0, kWhite, kWhite, 54, 250, 10, 127, kClear, kClear},
    {"ends after 200 pixels", 0, 5, {0, 0, 200}, kWhite, Through(199), kAverage, 0, 127,
     {200, 0, 0, 66}, {255, 255, 255, 255}},
    {"ends inside pixel 200", 1, 72, kWhite, kWhite, Through(199) + 2, 250, 10, 126, kClear,
     {255, 255, 255, 250}},
    {"ends one pixel short", 127, 127, kWhite, kWhite, kFull - 3, 250, 10, 0, kClear,
     {255, 255, 255, 250}},
    // Bytes past the pixel data are ignored.
    {"trailing bytes", 127, 127, {7, 8, 9}, kWhite, kFull + 100, kAverage, 0, 0, {9, 8, 7, 8},
     {255, 255, 255, 255}},
};

TEST(DecodeBmpTexels, RowsChannelsAlphaAndShortFiles) {
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The header is filled with bytes that would show if it were read as pixels.
    std::vector<uint8_t> file(kFull + 100, 0);
    for (size_t i = 0; i < 54; ++i) file[i] = static_cast<uint8_t>(0xA5 ^ i);
    for (size_t i = 0; i < 128 * 128; ++i) {
      const Bgr& p = i == static_cast<size_t>(c.fileRow * 128 + c.column) ? c.pixel : c.fill;
      file[54 + 3 * i] = p.b;
      file[54 + 3 * i + 1] = p.g;
      file[54 + 3 * i + 2] = p.r;
    }
    for (size_t i = kFull; i < file.size(); ++i) file[i] = 0x77;

    std::vector<uint8_t> texels(kTexelBytes, 0xCD);
    DecodeBmpTexels(file.data(), c.length, c.alpha, c.threshold, texels.data());

    int wrong = 0;
    for (int row = 0; row < 128 && wrong < 5; ++row) {
      for (int col = 0; col < 128 && wrong < 5; ++col) {
        const size_t fileIndex = static_cast<size_t>(127 - row) * 128 + col;
        const bool reached = Through(fileIndex) <= c.length;
        Rgba want = kClear;
        if (reached) want = row == c.texelRow && col == c.column ? c.expected : c.fillExpected;
        const uint8_t* t = &texels[(static_cast<size_t>(row) * 128 + col) * 4];
        const Rgba got{t[0], t[1], t[2], t[3]};
        if (!(got == want)) {
          ++wrong;
          ADD_FAILURE() << "texel row " << row << " column " << col << ": got (" << +got.r << ","
                        << +got.g << "," << +got.b << "," << +got.a << ") want (" << +want.r
                        << "," << +want.g << "," << +want.b << "," << +want.a << ")";
        }
      }
    }
  }
}

// What the loader says of a file's bytes: nothing for a complete 128 x 128
// 24-bit BMP, else the first thing wrong.
std::vector<uint8_t> ConformingBmp() {
  std::vector<uint8_t> bytes(kFull, 0);
  auto put = [&](size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, kFull, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 128, 4);
  put(22, 128, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return bytes;
}

struct ContentCase {
  size_t at;  // the byte changed, or kFull for none
  uint8_t value;
  size_t length;
  const char* problem;
};

TEST(BmpContentProblem, NamesWhatKeepsTheBytesFromBeingTheImage) {
  constexpr const char* kNotABmp = "is not an uncompressed 128 x 128 BMP of 24 bits a pixel";
  const ContentCase cases[] = {
      {kFull, 0, kFull, ""},
      {kFull, 0, kFull + 1000, ""},  // bytes after the pixels are never read
      {kFull, 0, 0, "is empty"},
      {kFull, 0, 10, "ends after 10 of its 49206 bytes"},
      {kFull, 0, kFull - 1, "ends after 49205 of its 49206 bytes"},
      {1, 'A', kFull, kNotABmp},    // signature
      {10, 138, kFull, kNotABmp},   // pixels after a longer header
      {14, 124, kFull, kNotABmp},   // a newer information header
      {18, 64, kFull, kNotABmp},    // width
      {25, 0xFF, kFull, kNotABmp},  // a negative height: rows stored top down
      {28, 32, kFull, kNotABmp},    // bits a pixel
      {30, 1, kFull, kNotABmp},     // compression
  };
  for (const ContentCase& c : cases) {
    std::vector<uint8_t> bytes = ConformingBmp();
    bytes.resize(c.length > kFull ? c.length : kFull, 0);
    if (c.at < kFull) bytes[c.at] = c.value;
    EXPECT_EQ(BmpContentProblem(bytes.data(), c.length), c.problem)
        << "byte " << c.at << " = " << int{c.value} << ", " << c.length << " bytes";
  }
}

}  // namespace
