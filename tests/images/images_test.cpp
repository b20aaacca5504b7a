// The committed pictures in data/ must be exactly what the generator writes
// today, and each must be a plain BMP that any image viewer opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kPictures[] = {"font.bmp", "smoke128.bmp", "aurora2128.bmp", "cloud2128.bmp",
                                 "cloudbw2128.bmp"};

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// The generator's output folder, removed when the test program ends so that
// runs leave nothing behind in the temporary folder.
struct GeneratedDir {
  fs::path path;
  ~GeneratedDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Runs the generator once into a fresh folder and returns that folder.
const fs::path& FreshlyGeneratedDir() {
  static const GeneratedDir dir = [] {
    fs::path out = fs::temp_directory_path() / ("gravimorph_images_" + std::to_string(getpid()));
    fs::create_directories(out);
    const std::string command = std::string("\"") + MAKE_IMAGES_PATH + "\" \"" + out.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return GeneratedDir{out};
  }();
  return dir.path;
}

class CommittedPicture : public testing::TestWithParam<const char*> {};

TEST_P(CommittedPicture, IsExactlyWhatTheGeneratorWrites) {
  const auto committed = ReadAll(fs::path(IMAGES_DATA_DIR) / GetParam());
  const auto generated = ReadAll(FreshlyGeneratedDir() / GetParam());
  ASSERT_FALSE(generated.empty());
  EXPECT_TRUE(committed == generated) << GetParam() << " differs from the generator's output; "
                                      << "run make_images data/ and commit the result";
}

TEST_P(CommittedPicture, HasAPlain24BitBottomUpHeader) {
  const auto b = ReadAll(fs::path(IMAGES_DATA_DIR) / GetParam());
  ASSERT_EQ(b.size(), 54u + 128u * 128u * 3u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), b.size());   // file size
  EXPECT_EQ(Le32(b, 10), 54u);       // pixel data offset
  EXPECT_EQ(Le32(b, 14), 40u);       // info header size
  EXPECT_EQ(Le32(b, 18), 128u);      // width
  EXPECT_EQ(Le32(b, 22), 128u);      // height, positive: bottom-up
  EXPECT_EQ(Le16(b, 26), 1u);        // planes
  EXPECT_EQ(Le16(b, 28), 24u);       // bits per pixel
  EXPECT_EQ(Le32(b, 30), 0u);        // uncompressed
  EXPECT_EQ(Le32(b, 34), 128u * 128u * 3u);
}

INSTANTIATE_TEST_SUITE_P(Data, CommittedPicture, testing::ValuesIn(kPictures),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// Pixel (row, column) in stored order as grey level; the font is white on black.
int StoredGrey(const std::vector<uint8_t>& b, int row, int col) {
  return b[54 + (static_cast<size_t>(row) * 128 + col) * 3];
}

// The text quads sample each cell shifted by 1.28 texels right and down, with
// linear filtering, so the first two columns and lines of every cell, and
// every cell without a glyph, must be black or a neighbour bleeds in.
TEST(FontPicture, KeepsInkInsideEachCellsMargin) {
  const auto b = ReadAll(fs::path(IMAGES_DATA_DIR) / "font.bmp");
  ASSERT_EQ(b.size(), 49206u);
  int inkedCells = 0;
  for (int cell = 0; cell < 128; ++cell) {
    const int top = (cell / 16) * 16;
    const int left = (cell % 16) * 8;
    const bool hasGlyph = cell >= 1 && cell <= 94;  // codes 33 to 126
    int ink = 0;
    for (int line = 0; line < 16; ++line) {
      for (int col = 0; col < 8; ++col) {
        const int v = StoredGrey(b, top + line, left + col);
        if (v == 0) continue;
        ++ink;
        EXPECT_TRUE(hasGlyph) << "cell " << cell << " should be empty";
        EXPECT_GE(line, 2) << "cell " << cell;
        EXPECT_GE(col, 2) << "cell " << cell;
        EXPECT_LE(line, 14) << "cell " << cell;
      }
    }
    if (ink > 0) ++inkedCells;
  }
  EXPECT_EQ(inkedCells, 94);
}

// Each funnel picture tiles: its opposite edges must differ no more than
// neighbouring pixels inside it do, or the wrapping bands show a seam.
class FunnelPicture : public testing::TestWithParam<const char*> {};

TEST_P(FunnelPicture, TilesWithoutASeam) {
  const auto b = ReadAll(fs::path(IMAGES_DATA_DIR) / GetParam());
  ASSERT_EQ(b.size(), 49206u);
  auto at = [&](int row, int col, int ch) { return static_cast<int>(b[54 + (row * 128 + col) * 3 + ch]); };
  long inside = 0, acrossColumns = 0, acrossRows = 0;
  for (int i = 0; i < 128; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      inside += std::abs(at(i, 64, ch) - at(i, 63, ch)) + std::abs(at(64, i, ch) - at(63, i, ch));
      acrossColumns += std::abs(at(i, 0, ch) - at(i, 127, ch));
      acrossRows += std::abs(at(0, i, ch) - at(127, i, ch));
    }
  }
  EXPECT_LE(acrossColumns, inside);
  EXPECT_LE(acrossRows, inside);
}

// The bands show holes where every channel is under the loader's cut-out
// threshold; a picture needs a fair share of such pixels, and a fair share lit.
TEST_P(FunnelPicture, HasHolesBelowItsCutOutThreshold) {
  const std::string name = GetParam();
  const int threshold = name == "aurora2128.bmp" ? 20 : name == "cloud2128.bmp" ? 10 : 25;
  const auto b = ReadAll(fs::path(IMAGES_DATA_DIR) / name);
  ASSERT_EQ(b.size(), 49206u);
  int holes = 0;
  for (size_t i = 54; i < b.size(); i += 3) {
    if (b[i] < threshold && b[i + 1] < threshold && b[i + 2] < threshold) ++holes;
  }
  EXPECT_GT(holes, 128 * 128 / 5);
  EXPECT_LT(holes, 128 * 128 / 2);
}

INSTANTIATE_TEST_SUITE_P(Data, FunnelPicture,
                         testing::Values("aurora2128.bmp", "cloud2128.bmp", "cloudbw2128.bmp"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// The smoke sprite is drawn additively as a square; its border must be black.
TEST(SmokePicture, IsBlackAlongItsBorder) {
  const auto b = ReadAll(fs::path(IMAGES_DATA_DIR) / "smoke128.bmp");
  ASSERT_EQ(b.size(), 49206u);
  for (int i = 0; i < 128; ++i) {
    for (int edge : {0, 127}) {
      EXPECT_EQ(StoredGrey(b, edge, i), 0);
      EXPECT_EQ(StoredGrey(b, i, edge), 0);
    }
  }
  EXPECT_GT(StoredGrey(b, 64, 64), 200);
}

}  // namespace
