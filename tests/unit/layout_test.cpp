// Pure layout rules: the letterbox rows of the scene viewport and the font
// grid cell of every character code.
#include <gtest/gtest.h>

#include <cstdint>

#include "overlay/text.h"
#include "scene/view.h"

namespace {

// bottom = trunc(f h), top = trunc((1 - f) h), with f = letterbox x 0.05 in double.
TEST(ComputeLetterboxRows, BandsTruncatedToWholeRows) {
  struct Case {
    int letterbox;
    uint32_t height;
    int bottom, top;
  };
  const Case cases[] = {
      {0, 480, 0, 480},
      {0, 768, 0, 768},
      {1, 480, 24, 456},
      {1, 768, 38, 729},  // 38.4 and 729.6: bands of 38 and 39 rows
      {6, 480, 144, 336},
      {3, 1024, 153, 870},
      {5, 1000, 250, 750},
      {2, 1080, 108, 972},
      // In double precision 1 - 0.30000000000000004 is 0.69999999999999996, and
      // times 720 that is 503.99999999999997, which truncates to 503.
      {6, 720, 216, 503},
      {6, 360, 108, 251},
      {6, 1, 0, 0},
      {4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const LetterboxRows rows = ComputeLetterboxRows(c.letterbox, c.height);
    EXPECT_EQ(rows.bottom, c.bottom) << "letterbox " << c.letterbox << " height " << c.height;
    EXPECT_EQ(rows.top, c.top) << "letterbox " << c.letterbox << " height " << c.height;
  }
}

// Cell g = (c - 32) mod 256, column g mod 16, row g div 16;
// s0 = column/16 + 0.01 and t0 = 7/8 - row/8 - 0.01.
TEST(GlyphOriginFor, CellOfEachCharacterCode) {
  struct Case {
    int code;
    float s0, t0;
  };
  const Case cases[] = {
      {32, 0.01f, 0.865f},      // space: column 0, row 0
      {33, 0.0725f, 0.865f},    // '!'
      {47, 0.9475f, 0.865f},    // '/': column 15, row 0
      {48, 0.01f, 0.74f},       // '0': row 1
      {65, 0.0725f, 0.615f},    // 'A': column 1, row 2
      {90, 0.635f, 0.49f},      // 'Z': column 10, row 3
      {97, 0.0725f, 0.365f},    // 'a': column 1, row 4
      {126, 0.885f, 0.24f},     // '~': column 14, row 5
      {127, 0.9475f, 0.24f},
      {128, 0.01f, 0.115f},     // row 6
      {138, 0.635f, 0.115f},
      {159, 0.9475f, -0.01f},   // row 7, the last row inside the texture
      // Past row 7 the cells lie below t = 0 and repeat the grid.
      {160, 0.01f, -0.135f},    // row 8
      {255, 0.9475f, -0.76f},   // row 13
      {0, 0.01f, -0.885f},      // row 14
      {10, 0.635f, -0.885f},    // newline: row 14, column 10
      {31, 0.9475f, -1.01f},    // row 15
  };
  for (const Case& c : cases) {
    const GlyphOrigin o = GlyphOriginFor(static_cast<unsigned char>(c.code));
    EXPECT_NEAR(o.s0, c.s0, 1e-6f) << "code " << c.code;
    EXPECT_NEAR(o.t0, c.t0, 1e-6f) << "code " << c.code;
  }
}

// With repeat wrapping a code of 160 or more shows the cell of code - 128, and
// a code below 32 the cell of code + 128: the same s, t one whole texture lower.
TEST(GlyphOriginFor, CodesOutsideTheGridWrapOntoIt) {
  for (int code = 0; code < 256; ++code) {
    const GlyphOrigin o = GlyphOriginFor(static_cast<unsigned char>(code));
    EXPECT_NEAR(o.s0, (code & 15) / 16.0f + 0.01f, 1e-6f) << code;
    if (code >= 160 || code < 32) {
      const int shown = code >= 160 ? code - 128 : code + 128;
      const GlyphOrigin s = GlyphOriginFor(static_cast<unsigned char>(shown));
      EXPECT_NEAR(o.s0, s.s0, 1e-6f) << code;
      EXPECT_NEAR(o.t0 + 1.0f, s.t0, 1e-6f) << code;
    } else {
      EXPECT_GT(o.t0, -0.011f) << code;
      EXPECT_LT(o.t0, 0.875f) << code;
    }
  }
}

}  // namespace
