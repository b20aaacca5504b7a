// Damaged image files in a real GL context: a file that cannot be read
// leaves 0 in its slot and makes no GL call, any file that can be read gives
// a texture with exactly the texels its bytes allow, and the frames that use
// the damaged slot draw without a GL error.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "resources/bmp.h"
#include "resources/textures.h"
#include "scene/particles.h"
#include "sim/controls.h"
#include "sim/settings.h"
#include "tests/reliability/bmp_rule.h"
#include "tests/reliability/frame_driver.h"

namespace {

namespace fs = std::filesystem;
using reliability::Join;

// A fixed seed, so the RandomBytes damage is the same in every run and a failure can be repeated.
constexpr uint32_t kRandomBytesSeed = 0x5eedb175;

// One row per picture. The slot is its index in textureTable; alpha and threshold go both to
// LoadBmpTexture and to the expected texels. A negative alpha means each texel's alpha is the mean
// of its colours, otherwise alpha is fixed and drops to 0 where all three colours are under the
// threshold.
struct ImageFile {
  const char* name;
  int slot;
  int alpha;
  int threshold;
};

const ImageFile kFiles[] = {
    {"font.bmp", 0, -1, 0},        {"smoke128.bmp", 1, -1, 0},      {"aurora2128.bmp", 2, 250, 20},
    {"cloud2128.bmp", 3, 250, 10}, {"cloudbw2128.bmp", 4, 250, 25},
};

// Readable means that bytes can be read, not that they form a picture: an empty file is kYes and
// must still give a texture.
enum class Readable { kNo, kYes };

// With bytes null and folder false nothing is put in the file's place, which is how Missing is
// made.
struct Damage {
  const char* name;
  Readable readable;
  // The bytes to write, from the good file's; unused when not readable.
  std::vector<uint8_t> (*bytes)(const std::vector<uint8_t>& good);
  bool folder;
};

// Needs n <= good.size(). The test asserts the good file's size before any damage is applied.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& good, size_t n) {
  return {good.begin(), good.begin() + static_cast<long>(n)};
}

const Damage kDamages[] = {
    {"Missing", Readable::kNo, nullptr, false},
    {"Empty", Readable::kYes, [](const std::vector<uint8_t>& g) { return Prefix(g, 0); }, false},
    {"TenBytes", Readable::kYes, [](const std::vector<uint8_t>& g) { return Prefix(g, 10); },
     false},
    {"HeaderOnly", Readable::kYes, [](const std::vector<uint8_t>& g) { return Prefix(g, 54); },
     false},
    {"RandomBytes", Readable::kYes,
     [](const std::vector<uint8_t>& g) {
       // Made anew on each call, so the bytes do not depend on which cases ran before.
       std::mt19937 rng(kRandomBytesSeed);
       std::vector<uint8_t> bytes(g.size());
       for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() & 0xff);
       return bytes;
     },
     false},
    {"TenTimesTooLong", Readable::kYes,
     [](const std::vector<uint8_t>& g) {
       std::vector<uint8_t> bytes;
       for (int i = 0; i < 10; ++i) bytes.insert(bytes.end(), g.begin(), g.end());
       return bytes;
     },
     false},
    {"FolderInItsPlace", Readable::kNo, nullptr, true},
};

struct Case {
  ImageFile file;
  Damage damage;
};

// GoogleTest finds this by argument-dependent lookup and prints the two names rather than the raw
// bytes of the Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.file.name << " " << c.damage.name; }

// Every file with every damage: 5 x 7 = 35 cases.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const ImageFile& f : kFiles) {
    for (const Damage& d : kDamages) cases.push_back({f, d});
  }
  return cases;
}

// Row by row, four bytes a texel in the order red, green, blue, alpha: the layout glGetTexImage
// returns below, so the two vectors compare directly.
std::vector<uint8_t> ExpectedTexels(const std::vector<uint8_t>& bytes, const ImageFile& file) {
  std::vector<uint8_t> texels;
  for (int row = 0; row < kBmpSide; ++row) {
    for (int column = 0; column < kBmpSide; ++column) {
      const auto texel = bmp_rule::ExpectedTexel(bytes.data(), bytes.size(), row, column,
                                                 {file.alpha, file.threshold});
      texels.insert(texels.end(), texel.begin(), texel.end());
    }
  }
  return texels;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BadFilesGlTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // Comes first because the GL calls in the test body and in TearDown need the window's context.
    ASSERT_TRUE(reliability::StartFreshRun());
    // The name of a parameterized test holds a slash, which would make a nested folder. With the
    // process id in front, test programs running side by side do not share a folder.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : test) {
      if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    dir_ = fs::temp_directory_path() /
           ("gravimorph_bad_files_" + std::to_string(getpid()) + "_" + test);
    // Clears what an earlier process with the same id may have left; otherwise a file meant to be
    // missing could be there.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ReleaseTextures();
    textureCount = 0;
    // The working directory belongs to the whole process, so it must leave the folder before the
    // folder is deleted, or later tests would start in one that is gone.
    if (chdir(GRAVIMORPH_DATA_DIR) != 0) ADD_FAILURE() << "no way back to the data folder";
    fs::remove_all(dir_);
    reliability::ResetRunState();
  }

  fs::path dir_;
};

TEST_P(BadFilesGlTest, SlotHoldsWhatTheBytesAllowAndFramesDrawCleanly) {
  const Case& c = GetParam();
  const std::vector<uint8_t> good = ReadAll(fs::path(GRAVIMORPH_DATA_DIR) / c.file.name);
  ASSERT_EQ(good.size(), kBmpFileBytes);
  for (const ImageFile& f : kFiles) {
    // The other four files are good copies, so an empty slot can be put down to the damaged file
    // alone.
    if (std::string(f.name) != c.file.name)
      fs::copy_file(fs::path(GRAVIMORPH_DATA_DIR) / f.name, dir_ / f.name);
  }
  std::vector<uint8_t> bytes;
  if (c.damage.folder) fs::create_directory(dir_ / c.file.name);
  // Opening the stream creates the file even when there are no bytes to write, as for Empty. The
  // stream closes at the end of this block, before the loader opens the file.
  if (c.damage.bytes != nullptr) {
    bytes = c.damage.bytes(good);
    std::ofstream out(dir_ / c.file.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // The loader is given bare file names, so the working directory decides which set of pictures it
  // reads.
  ASSERT_EQ(chdir(dir_.c_str()), 0);

  // The loader on the damaged file alone: nothing is generated or bound for
  // a file it cannot read.
  GLuint marker = 0;
  // A fresh texture bound beforehand as a marker: a failed load that bound anything, even 0, would
  // change the binding read back below.
  glGenTextures(1, &marker);
  glBindTexture(GL_TEXTURE_2D, marker);
  const GLuint name = LoadBmpTexture(c.file.name, c.file.alpha, c.file.threshold);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (c.damage.readable == Readable::kNo) {
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(static_cast<GLuint>(bound), marker) << "a failed load must make no GL call";
  } else {
    ASSERT_NE(name, 0u);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    const std::vector<uint8_t> expected = ExpectedTexels(bytes, c.file);
    if (c.damage.name == std::string("TenTimesTooLong")) {
      EXPECT_EQ(expected, ExpectedTexels(good, c.file))
          << "the bytes after a whole picture are not read";
    }
    // The first pixel takes bytes 54 to 56, so even HeaderOnly, with 54 bytes, has none: 54 + 3 >
    // 54 makes every expected texel four zeros, whatever the alpha rule.
    if (bytes.size() <= kBmpHeaderBytes) {
      EXPECT_EQ(expected, std::vector<uint8_t>(kTexelBytes, 0)) << "no pixel, no texel";
    }
    // Filled with a value other than zero, so a read-back that wrote nothing cannot pass for the
    // all-zero image expected of a short file.
    std::vector<uint8_t> uploaded(kTexelBytes, 0xee);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_EQ(uploaded, expected);
    glDeleteTextures(1, &name);
  }
  glDeleteTextures(1, &marker);

  // The whole table with the damaged file among the good ones.
  ReleaseTextures();
  textureCount = 0;
  LoadTextures();
  HandTexturesToTheirUsers();
  // The count stays 5 with an unreadable file, because that file keeps its slot with 0 in it. With
  // font.bmp missing, slot 0 is 0 and smoke128.bmp is still in slot 1.
  ASSERT_EQ(textureCount, 5);
  for (const ImageFile& f : kFiles) {
    if (f.slot == c.file.slot && c.damage.readable == Readable::kNo) {
      EXPECT_EQ(textureTable[f.slot], 0u) << f.name;
    } else {
      EXPECT_NE(textureTable[f.slot], 0u) << f.name;
    }
  }
  // Also checked when the font or smoke file is the damaged one: its user must then hold 0, not
  // the name of a texture already released.
  EXPECT_EQ(textOverlay.fontTexture, textureTable[kFontSlot]);
  EXPECT_EQ(particleSystem.particleTexture, textureTable[kSmokeSlot]);

  // Frames that use every slot: the funnel cycles through its three
  // options, the text and the particles draw from the others.
  reliability::SimulatedCounter counter(0);
  helpVisible = 1;
  for (int option = 0; option < 3; ++option) {
    simSettings.textureOption = option;
    for (int frame = 0; frame < 10; ++frame) {
      counter.Advance(reliability::kFrameStepNs);
      reliability::DrawOneFrame();
      // Errors are looked for both in the debug callback's list and in glGetError's queue. The
      // first bad frame ends the test.
      const std::vector<std::string> raised = reliability::TakeRaisedGlErrors();
      ASSERT_TRUE(raised.empty()) << Join(raised);
      ASSERT_TRUE(reliability::DrainGlErrors().empty());
      const std::vector<std::string> bad = reliability::StateViolations();
      ASSERT_TRUE(bad.empty()) << Join(bad);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, BadFilesGlTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest takes only letters, digits and underscores here, so
                           // font.bmp with Missing becomes font_bmpMissing.
                           std::string name =
                               std::string(info.param.file.name) + info.param.damage.name;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
