// Loading the BMP pictures into GL textures: the texel image and parameters GL
// holds afterwards, missing and short files, the five slots and their release.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "resources/bmp.h"
#include "resources/textures.h"
#include "scene/particles.h"
#include "tests/gl_ui/ui_support.h"
#include "tests/support/gl_state.h"

namespace {

namespace fs = std::filesystem;

// Channels run red, green, blue here, while the BMP stores blue first, so WriteBmp swaps them as
// it writes each pixel.
struct Rgb {
  uint8_t r, g, b;
};

// A 128 x 128 24-bit BMP; pixel(fileRow, column) gives each pixel in the
// order the file stores them. bytes < full length cuts the file short.
void WriteBmp(const fs::path& path, const std::function<Rgb(int, int)>& pixel,
              size_t bytes = kBmpFileBytes) {
  // The whole file is always built in memory first, and only its leading bytes are written out. A
  // short file therefore keeps a header that still announces the full size. bytes must not exceed
  // kBmpFileBytes, because the buffer holds no more than that.
  std::vector<uint8_t> data(kBmpFileBytes, 0);
  // BMP header numbers are little-endian, lowest byte first: the file size 49206 is 0xC036 and is
  // stored as 36 C0 00 00.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  data[0] = 'B';
  data[1] = 'M';
  put32(2, static_cast<uint32_t>(kBmpFileBytes));
  put32(10, 54);
  put32(14, 40);
  put32(18, 128);
  put32(22, 128);
  data[26] = 1;
  data[28] = 24;
  put32(34, static_cast<uint32_t>(kBmpPixelBytes));
  for (int row = 0; row < 128; ++row) {
    for (int column = 0; column < 128; ++column) {
      const Rgb p = pixel(row, column);
      // A row takes 128 * 3 = 384 bytes, already a multiple of four, so the padding BMP requires
      // at the end of a row is zero and rows can be packed back to back.
      uint8_t* at = &data[kBmpHeaderBytes + (row * 128 + column) * 3];
      at[0] = p.b;
      at[1] = p.g;
      at[2] = p.r;
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(bytes));
}

// Reads level 0 back as four bytes per texel. The buffer starts as 0xAB so that texels GL never
// wrote cannot pass for the zeros many tests expect. The texture stays bound afterwards.
std::vector<uint8_t> TexelsOf(GLuint name) {
  std::vector<uint8_t> texels(kTexelBytes, 0xAB);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

// Row 0 is the first row handed to GL, which is the last row stored in the file: file row r is
// found at texel row 127 - r. Texel (126, 2) starts at byte (126 * 128 + 2) * 4 = 64520 and comes
// from file row 1.
std::array<uint8_t, 4> Texel(const std::vector<uint8_t>& texels, int row, int column) {
  const uint8_t* t = &texels[(static_cast<size_t>(row) * 128 + column) * 4];
  return {t[0], t[1], t[2], t[3]};
}

// Gives each test its own temporary folder and an empty texture table. The table and its count are
// globals that outlive a test, so they are reset on both sides of it.
class TexturesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/gravimorph_textures_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Release goes by textureCount, so it must run before the count is set to 0. It leaves the old
    // names in the table, which is why the slots are then cleared by hand.
    ReleaseTextures();
    textureCount = 0;
    for (GLuint& name : textureTable) name = 0;
  }
  void TearDown() override {
    ReleaseTextures();
    textureCount = 0;
    fs::remove_all(dir_);
  }
  std::string File(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// ---------------------------------------------------------------- one image

// The test pixels of the second stored row, one per column.
const Rgb kProbe[] = {{0, 0, 0},     {255, 255, 255}, {9, 9, 9}, {10, 0, 0},
                      {0, 0, 10},    {255, 255, 254}, {1, 1, 0}, {1, 2, 3}};
// Must equal the number of entries in kProbe: it bounds the index in ProbeImage and sizes the
// expected alphas in AlphaRule.
constexpr int kProbeCount = 8;

// Colour sits only in the first two stored rows and at the start of the last one. An image loaded
// upside down, or with rows shifted, puts it where the tests expect something else.
Rgb ProbeImage(int fileRow, int column) {
  if (fileRow == 0) return {255, 0, 0};  // the first stored row is red
  if (fileRow == 1 && column < kProbeCount) return kProbe[column];
  if (fileRow == 127 && column == 0) return {0, 255, 0};  // the last stored row starts green
  return {0, 0, 0};
}

// One way of deriving alpha. A negative alpha asks for the average of the channels and the
// threshold plays no part. Otherwise a pixel with a channel at or above threshold gets alpha, and
// any other pixel gets 0. probeAlpha follows the order of kProbe; redAlpha is for (255, 0, 0).
struct AlphaRule {
  const char* name;
  int alpha, threshold;
  std::array<uint8_t, kProbeCount> probeAlpha;
  uint8_t redAlpha;
};

// GoogleTest finds this by argument lookup and shows the rule's name in failure messages instead
// of a dump of its bytes.
void PrintTo(const AlphaRule& rule, std::ostream* os) { *os << rule.name; }

// Example with probe (10, 0, 0): the average is 10 / 3 = 3, threshold 10 is just reached and gives
// 250, threshold 20 is not and gives 0, threshold 1 gives 100.
const AlphaRule kRules[] = {
    // (r + g + b) / 3 rounded down: 764 / 3 gives 254, (1, 1, 0) gives 0.
    {"Average", -1, 0, {0, 255, 9, 3, 3, 254, 0, 2}, 85},
    // One channel at or above the threshold keeps the pixel.
    {"CloudThreshold10", 250, 10, {0, 250, 0, 250, 250, 250, 0, 0}, 250},
    {"AuroraThreshold20", 250, 20, {0, 250, 0, 0, 0, 250, 0, 0}, 250},
    {"LowThreshold1", 100, 1, {0, 100, 100, 100, 100, 100, 100, 100}, 100},
};

class AlphaRuleTest : public TexturesTest, public testing::WithParamInterface<AlphaRule> {};

TEST_P(AlphaRuleTest, BuildsTheTexelImageBottomUpWithDerivedAlpha) {
  const AlphaRule& rule = GetParam();
  WriteBmp(File("probe.bmp"), ProbeImage);
  const GLuint name = LoadBmpTexture(File("probe.bmp").c_str(), rule.alpha, rule.threshold);
  ASSERT_NE(name, 0u);
  const std::vector<uint8_t> texels = TexelsOf(name);

  // ASSERT stops at the first wrong texel, so a broken load does not print a failure for each
  // column. The probes below use EXPECT because each one tests a different edge.
  for (int column = 0; column < 128; ++column) {
    const auto red = Texel(texels, 127, column);
    ASSERT_EQ(red, (std::array<uint8_t, 4>{255, 0, 0, rule.redAlpha})) << "column " << column;
  }
  for (int column = 0; column < kProbeCount; ++column) {
    const Rgb& p = kProbe[column];
    EXPECT_EQ(Texel(texels, 126, column),
              (std::array<uint8_t, 4>{p.r, p.g, p.b, rule.probeAlpha[column]}))
        << "probe " << column;
  }
  // Pure green averages 255 / 3 = 85, and its 255 reaches the threshold of each rule in kRules.
  const uint8_t greenAlpha = rule.alpha < 0 ? 85 : static_cast<uint8_t>(rule.alpha);
  EXPECT_EQ(Texel(texels, 0, 0), (std::array<uint8_t, 4>{0, 255, 0, greenAlpha}));
  // Texel rows 1 to 125 are file rows 126 down to 2, which are wholly black. Black must come out
  // with alpha 0 under each rule.
  for (int row = 1; row < 126; ++row) {
    for (int column = 0; column < 128; ++column) {
      ASSERT_EQ(Texel(texels, row, column), (std::array<uint8_t, 4>{0, 0, 0, 0}))
          << "row " << row << " column " << column;
    }
  }
  glDeleteTextures(1, &name);
}

INSTANTIATE_TEST_SUITE_P(Rules, AlphaRuleTest, testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TexturesTest, LeavesTheNewTextureBoundLinearRepeatingAndWithoutMipmaps) {
  WriteBmp(File("probe.bmp"), ProbeImage);
  // Both settings start at values other than those expected below, so the checks pass only if the
  // load itself changes them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

  const GLuint name = LoadBmpTexture(File("probe.bmp").c_str(), -1, 0);

  ASSERT_NE(name, 0u);
  EXPECT_TRUE(glIsTexture(name));
  GLint value = 0;
  // This has to come before anything binds another texture. The parameter queries below also read
  // whatever is bound, so they rely on the load having left its texture there.
  EXPECT_EQ(static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)), name);
  EXPECT_EQ(GlInteger(GL_UNPACK_ALIGNMENT), 1);
  EXPECT_EQ(TextureEnvMode(), GL_MODULATE);
  const std::pair<GLenum, GLint> parameters[] = {{GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                 {GL_TEXTURE_WRAP_T, GL_REPEAT}};
  for (const auto& [parameter, expected] : parameters) {
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    EXPECT_EQ(value, expected) << "parameter 0x" << std::hex << parameter;
  }
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
  EXPECT_EQ(value, 128);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
  EXPECT_EQ(value, 128);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
  EXPECT_EQ(value, GL_RGBA);
  // GL reports width 0 for a level that was never defined. With a single level the minifying
  // filter must not be a mipmap one, as GL's default is, or the texture would be incomplete and
  // not be applied.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
  EXPECT_EQ(value, 0) << "no mipmap level is made";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteTextures(1, &name);
}

TEST_F(TexturesTest, ModulateMultipliesTheTexelByTheCurrentColour) {
  WriteBmp(File("white.bmp"), [](int, int) { return Rgb{255, 255, 255}; });
  // Modulate is also GL's default: only the load can have put it back.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const GLuint name = LoadBmpTexture(File("white.bmp").c_str(), -1, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Makes one unit one pixel in a 640 x 480 viewport, so the pixel read at (150, 150) lies in the
  // middle of the quad.
  glOrtho(0, 640, 0, 480, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glColor3f(0.5f, 1.0f, 0.25f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(100, 100);
  glTexCoord2f(1, 0);
  glVertex2f(200, 100);
  glTexCoord2f(1, 1);
  glVertex2f(200, 200);
  glTexCoord2f(0, 1);
  glVertex2f(100, 200);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  uint8_t rgb[3];
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(150, 150, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // White texels leave just the colour: 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75. The tolerance of
  // 1 allows for rounding either way. Under GL_REPLACE all three channels would read 255.
  EXPECT_NEAR(rgb[0], 128, 1);
  EXPECT_EQ(rgb[1], 255);
  EXPECT_NEAR(rgb[2], 64, 1);
  glDeleteTextures(1, &name);
}

TEST_F(TexturesTest, AFileThatCannotBeReadGivesZeroAndMakesNoGlCall) {
  WriteBmp(File("probe.bmp"), ProbeImage);
  const GLuint bound = LoadBmpTexture(File("probe.bmp").c_str(), -1, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

  // The two paths fail at different points: the missing file cannot be opened, while a folder can
  // be opened for reading on Linux but yields no bytes.
  for (const std::string& path : {File("missing.bmp"), dir_.string()}) {
    EXPECT_EQ(LoadBmpTexture(path.c_str(), -1, 0), 0u) << path;
  }

  // A successful load would change all three of these values, so finding them untouched shows that
  // the failed loads left GL's state alone.
  EXPECT_EQ(static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)), bound);
  EXPECT_EQ(GlInteger(GL_UNPACK_ALIGNMENT), 4);
  EXPECT_EQ(TextureEnvMode(), GL_REPLACE);
  glDeleteTextures(1, &bound);
}

// firstRowRed is set where the file holds the 54 header bytes and the full first row of 384, 438
// bytes in all. For the shorter files only the existence and width of the texture are checked, not
// its contents.
struct ShortFileCase {
  const char* name;
  size_t bytes;
  bool firstRowRed;
};

class ShortFileTest : public TexturesTest, public testing::WithParamInterface<ShortFileCase> {};

TEST_P(ShortFileTest, StillMakesATexture) {
  const ShortFileCase& c = GetParam();
  WriteBmp(File("short.bmp"), ProbeImage, c.bytes);
  const GLuint name = LoadBmpTexture(File("short.bmp").c_str(), 250, 10);
  ASSERT_NE(name, 0u);
  EXPECT_TRUE(glIsTexture(name));
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 128);
  if (c.firstRowRed) {
    // Column 127 is the last pixel of the first stored row, so it is right only if the row was
    // read to its end. Its red of 255 reaches threshold 10 and gives alpha 250.
    EXPECT_EQ(Texel(TexelsOf(name), 127, 127), (std::array<uint8_t, 4>{255, 0, 0, 250}));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteTextures(1, &name);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortFileTest,
                         testing::Values(ShortFileCase{"Empty", 0, false},
                                         ShortFileCase{"HeaderOnly", 54, false},
                                         ShortFileCase{"OneRow", 54 + 384, true},
                                         ShortFileCase{"OneRowAndAPartPixel", 54 + 384 + 2, true},
                                         ShortFileCase{"OneByteShort", kBmpFileBytes - 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the table

const char* const kFiles[] = {"font.bmp", "smoke128.bmp", "aurora2128.bmp", "cloud2128.bmp",
                              "cloudbw2128.bmp"};

// Two pixels that tell the five load rules apart: (15, 15, 15) and (22, 0, 0).
Rgb RuleImage(int fileRow, int column) {
  // (15, 15, 15) averages 15 and passes only threshold 10. (22, 0, 0) averages 7 and passes 10 and
  // 20 but not 25. Together they give the pairs in kSlotAlpha.
  if (fileRow == 0 && column == 0) return {15, 15, 15};
  if (fileRow == 0 && column == 1) return {22, 0, 0};
  return {0, 0, 0};
}

// Alpha of the two pixels per slot: average, average, threshold 20, 10, 25.
const std::array<std::array<uint8_t, 2>, 5> kSlotAlpha = {
    {{15, 7}, {15, 7}, {0, 250}, {250, 250}, {0, 0}}};

struct TableCase {
  const char* name;
  std::set<int> present;  // slots whose file exists
};

class TextureTableTest : public TexturesTest, public testing::WithParamInterface<TableCase> {};

TEST_P(TextureTableTest, FillsFiveSlotsInOrderWhateverIsMissing) {
  const TableCase& c = GetParam();
  for (int slot : c.present) WriteBmp(File(kFiles[slot]), RuleImage);
  // The 77 stands for a stale name, so a slot with no file must visibly overwrite it with 0.
  textOverlay.fontTexture = 77;
  particleSystem.particleTexture = 77;

  // LoadTextures takes no path, so the folder is supplied as the working directory. The hand-over
  // comes second because it passes on what the load put in the table.
  InDirectory(dir_.string(), [] {
    LoadTextures();
    HandTexturesToTheirUsers();
  });

  // The count is 5 even with no files: a missing picture keeps its slot, holding 0, so later
  // pictures do not move up. Releasing such slots is harmless, since glDeleteTextures ignores the
  // name 0.
  EXPECT_EQ(textureCount, 5);
  for (int slot = 0; slot < 5; ++slot) {
    SCOPED_TRACE(testing::Message() << "slot " << slot << " " << kFiles[slot]);
    if (c.present.count(slot) == 0) {
      EXPECT_EQ(textureTable[slot], 0u);
      continue;
    }
    ASSERT_TRUE(glIsTexture(textureTable[slot]));
    const std::vector<uint8_t> texels = TexelsOf(textureTable[slot]);
    EXPECT_EQ(Texel(texels, 127, 0)[3], kSlotAlpha[slot][0]);
    EXPECT_EQ(Texel(texels, 127, 1)[3], kSlotAlpha[slot][1]);
  }
  EXPECT_EQ(textOverlay.fontTexture, textureTable[0]);
  EXPECT_EQ(particleSystem.particleTexture, textureTable[1]);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Folders, TextureTableTest,
                         testing::Values(TableCase{"AllFiles", {0, 1, 2, 3, 4}},
                                         TableCase{"SmokeAndCloudMissing", {0, 2, 4}},
                                         TableCase{"FontMissing", {1, 2, 3, 4}},
                                         TableCase{"OnlyTheLast", {4}},
                                         TableCase{"NoFiles", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TexturesTest, ReleaseDeletesTheCountedNamesAndKeepsTheTable) {
  for (const char* file : kFiles) WriteBmp(File(file), RuleImage);
  InDirectory(dir_.string(), [] { LoadTextures(); });
  std::array<GLuint, 5> names{};
  for (int slot = 0; slot < 5; ++slot) names[slot] = textureTable[slot];

  ReleaseTextures();

  for (int slot = 0; slot < 5; ++slot) {
    EXPECT_FALSE(glIsTexture(names[slot])) << "slot " << slot;
    EXPECT_EQ(textureTable[slot], names[slot]) << "the table is not cleared";
  }
  EXPECT_EQ(textureCount, 5);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The names are already deleted but still in the table; with a count of 0 the fixture's own
  // release does not delete them again.
  textureCount = 0;
}

TEST_F(TexturesTest, ReleaseWithoutALoadDeletesNothing) {
  GLuint name = 0;
  glGenTextures(1, &name);
  // A name from glGenTextures becomes a texture only when first bound; without this glIsTexture
  // would be false whatever the release did.
  glBindTexture(GL_TEXTURE_2D, name);
  textureTable[0] = name;
  // The table holds a live name while the count is 0, which shows that the count, not the slot's
  // contents, decides what is deleted.
  textureCount = 0;
  ReleaseTextures();
  EXPECT_TRUE(glIsTexture(name));
  glDeleteTextures(1, &name);
}

// A file that gives no texture, or not the picture it should, is named on
// standard error once with the folder it was looked for in; a FIFO in the
// folder is not waited on.
TEST_F(TexturesTest, EachBadImageIsNamedOnceAndAFifoDoesNotHoldTheLoadUp) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a load that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(File("smoke128.bmp").c_str(), 0644), 0);
  WriteBmp(File("aurora2128.bmp"), RuleImage);
  WriteBmp(File("cloud2128.bmp"), RuleImage);
  WriteBmp(File("cloudbw2128.bmp"), RuleImage, 1000);
  testing::internal::CaptureStderr();
  InDirectory(dir_.string(), [] {
    LoadTextures();
    // The second load meets the same bad images, which is what tests that each is named once.
    // Releasing in between frees the first load's textures before their slots are filled again.
    ReleaseTextures();
    textureCount = 0;
    LoadTextures();
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(textureTable[0], 0u);
  EXPECT_EQ(textureTable[1], 0u);
  EXPECT_TRUE(glIsTexture(textureTable[4])) << "a short image still draws what it holds";
  // The messages carry the resolved path, which differs from dir_ if a part of it, such as /tmp,
  // is a symbolic link.
  const std::string folder = fs::canonical(dir_).string();
  std::istringstream lines(err);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  const std::vector<std::string> want = {
      "gravimorph: the image font.bmp in " + folder +
          " cannot be read: No such file or directory; drawing without it",
      "gravimorph: the image smoke128.bmp in " + folder +
          " cannot be read: it is not a regular file; drawing without it",
      "gravimorph: the image cloudbw2128.bmp in " + folder +
          " ends after 1000 of its 49206 bytes; using the bytes it has",
  };
  // Comparing whole lists also fixes the order, which is that of the slots, and shows that the two
  // complete pictures produce no message.
  EXPECT_EQ(got, want) << err;
}

}  // namespace
