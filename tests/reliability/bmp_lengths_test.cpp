// The decoder against every length a file can have, read from a buffer of
// exactly that length: it reads only the bytes it was given, writes only the
// texel image, and builds whole pixels only.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "resources/bmp.h"
#include "tests/reliability/bmp_rule.h"

namespace {

using bmp_rule::AlphaRule;

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xab;

// Every byte different from its neighbours, so a shifted read shows.
uint8_t PatternByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

const size_t kLengths[] = {
    0,
    1,
    10,
    kBmpHeaderBytes - 1,
    kBmpHeaderBytes,
    kBmpHeaderBytes + 1,
    kBmpHeaderBytes + 2,
    kBmpHeaderBytes + 3,
    kBmpHeaderBytes + 383,
    kBmpHeaderBytes + 384,
    kBmpHeaderBytes + 385,
    kBmpFileBytes / 2,
    kBmpFileBytes - 1,
    kBmpFileBytes,
    kBmpFileBytes + 1,
    10 * kBmpFileBytes,
};

const AlphaRule kRules[] = {
    {-1, 0}, {250, 20}, {250, 10}, {0, 0}, {255, 256}, {1000, -5}, {INT_MIN, INT_MAX},
};

class DecodeLengthTest : public ::testing::TestWithParam<size_t> {};

TEST_P(DecodeLengthTest, ReadsOnlyWhatIsThereAndFillsTheRestWithZero) {
  const size_t length = GetParam();
  // Exactly `length` bytes on the heap, so a sanitizer sees any read past them.
  std::unique_ptr<uint8_t[]> file(new uint8_t[length]);
  for (size_t i = 0; i < length; ++i) file[i] = PatternByte(i);

  for (const AlphaRule& rule : kRules) {
    std::vector<uint8_t> texels(kTexelBytes + kGuardBytes, kGuard);
    DecodeBmpTexels(file.get(), length, rule.alpha, rule.threshold, texels.data());
    for (size_t i = kTexelBytes; i < texels.size(); ++i) {
      ASSERT_EQ(texels[i], kGuard) << "written past the texel image at " << i;
    }

    int mismatches = 0;
    for (int row = 0; row < kBmpSide && mismatches < 5; ++row) {
      for (int column = 0; column < kBmpSide; ++column) {
        const std::array<uint8_t, 4> expected =
            bmp_rule::ExpectedTexel(file.get(), length, row, column, rule);
        const uint8_t* got = texels.data() + (static_cast<size_t>(row) * kBmpSide + column) * 4;
        if (memcmp(got, expected.data(), 4) != 0) {
          ADD_FAILURE() << "length " << length << ", alpha " << rule.alpha << ", threshold "
                        << rule.threshold << ": texel (" << row << ", " << column << ") is "
                        << +got[0] << " " << +got[1] << " " << +got[2] << " " << +got[3]
                        << ", expected " << +expected[0] << " " << +expected[1] << " "
                        << +expected[2] << " " << +expected[3];
          if (++mismatches == 5) break;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileLengths, DecodeLengthTest, ::testing::ValuesIn(kLengths),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "Bytes" + std::to_string(info.param);
                         });

}  // namespace
