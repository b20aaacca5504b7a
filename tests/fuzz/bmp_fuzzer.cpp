// libFuzzer target for the BMP decoder: any bytes at all, decoded with each
// alpha rule the program uses and one taken from the input itself. The
// sanitizers catch any read or write out of bounds; the checks below catch a
// texel that does not follow from the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "resources/bmp.h"

namespace {

struct AlphaRule {
  int alpha;
  int threshold;
};

// The average rule (font and smoke) and the three funnel pictures' rules.
constexpr AlphaRule kProgramRules[] = {{-1, 0}, {250, 20}, {250, 10}, {250, 25}};

void Check(bool holds) {
  if (!holds) abort();
}

void DecodeAndCheck(const uint8_t* data, size_t size, const AlphaRule& rule) {
  // A heap image of exactly the texel size, so a write past it is caught.
  std::vector<uint8_t> texels(kTexelBytes, 0x5a);
  DecodeBmpTexels(data, size, rule.alpha, rule.threshold, texels.data());
  const size_t pixels = size > kBmpHeaderBytes ? (size - kBmpHeaderBytes) / 3 : 0;
  for (size_t i = 0; i < static_cast<size_t>(kBmpSide) * kBmpSide; ++i) {
    const size_t row = static_cast<size_t>(kBmpSide) - 1 - i / kBmpSide;
    const uint8_t* t = texels.data() + (row * kBmpSide + i % kBmpSide) * 4;
    if (i >= pixels) {
      Check(t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0);
      continue;
    }
    const uint8_t* p = data + kBmpHeaderBytes + i * 3;
    Check(t[0] == p[2] && t[1] == p[1] && t[2] == p[0]);
    if (rule.alpha < 0) {
      Check(t[3] == (p[0] + p[1] + p[2]) / 3);
    } else {
      const bool nearBlack =
          p[0] < rule.threshold && p[1] < rule.threshold && p[2] < rule.threshold;
      Check(t[3] == (nearBlack ? 0 : static_cast<uint8_t>(rule.alpha)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const AlphaRule& rule : kProgramRules) DecodeAndCheck(data, size, rule);
  // Any other rule the signature allows: the first two bytes, when there
  // are any, pick an alpha from -512 to 511 and a threshold from -64 to 191.
  if (size >= 2) {
    const AlphaRule odd = {static_cast<int>(data[0]) * 4 - 512, static_cast<int>(data[1]) - 64};
    DecodeAndCheck(data, size, odd);
  }
  return 0;
}
