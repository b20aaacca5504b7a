// The real program with damaged image files and with a storm of real key
// presses: it starts, keeps drawing, names a damaged file in one line on
// standard error (and prints nothing else) and ends with code 0 on Escape.
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr Seconds kTimeout{60};
constexpr std::size_t kConformingBytes = 49206;
constexpr uint32_t kRandomBytesSeed = 0x5eedb175;

const char* const kImageFiles[] = {"font.bmp", "smoke128.bmp", "aurora2128.bmp", "cloud2128.bmp",
                                   "cloudbw2128.bmp"};

std::vector<char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What happens to the one damaged file; the good file's bytes are at hand.
struct Damage {
  const char* name;
  void (*apply)(const fs::path& file, const std::vector<char>& good);
  // What the line naming the file on standard error says after the folder,
  // for every damage but trailing bytes after a complete image (null).
  const char* says;
};

constexpr const char* kNotARegularFile = "cannot be read: it is not a regular file; drawing without it";

void Prefix(const fs::path& file, const std::vector<char>& good, std::size_t length) {
  WriteAll(file, std::vector<char>(good.begin(), good.begin() + static_cast<long>(length)));
}

const Damage kDamages[] = {
    {"missing", [](const fs::path&, const std::vector<char>&) {},
     "cannot be read: No such file or directory; drawing without it"},
    // Nothing to draw from, and the texture of no bytes is all clear.
    {"empty", [](const fs::path& f, const std::vector<char>& g) { Prefix(f, g, 0); },
     "is empty; using the bytes it has"},
    {"cut to 10 bytes", [](const fs::path& f, const std::vector<char>& g) { Prefix(f, g, 10); },
     "ends after 10 of its 49206 bytes; using the bytes it has"},
    {"cut to its 54-byte header",
     [](const fs::path& f, const std::vector<char>& g) { Prefix(f, g, 54); },
     "ends after 54 of its 49206 bytes; using the bytes it has"},
    {"random bytes",
     [](const fs::path& f, const std::vector<char>&) {
       std::mt19937 rng(kRandomBytesSeed);
       std::vector<char> bytes(kConformingBytes);
       for (char& b : bytes) b = static_cast<char>(rng() & 0xff);
       WriteAll(f, bytes);
     },
     "is not an uncompressed 128 x 128 BMP of 24 bits a pixel; using the bytes it has"},
    {"ten times too long",
     [](const fs::path& f, const std::vector<char>& g) {
       std::vector<char> bytes;
       for (int i = 0; i < 10; ++i) bytes.insert(bytes.end(), g.begin(), g.end());
       WriteAll(f, bytes);
     },
     nullptr},
    {"a folder in its place",
     [](const fs::path& f, const std::vector<char>&) { fs::create_directory(f); }, kNotARegularFile},
    // Opening a FIFO for reading waits for a writer, for ever; read as an
    // empty file it would say so instead.
    {"a FIFO in its place",
     [](const fs::path& f, const std::vector<char>&) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
     kNotARegularFile},
};

// One line naming the file and the folder it was looked for in and saying
// what is wrong with it, or nothing.
::testing::AssertionResult ReportedAsExpected(const std::string& err, const char* file,
                                              const fs::path& folder, const char* says) {
  if (!says) {
    if (err.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "nothing expected on standard error, got: " << err;
  }
  const std::string line = std::string("gravimorph: the image ") + file + " in " +
                           fs::canonical(folder).string() + " " + says + "\n";
  if (err == line) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want the one line '" << line << "', got: " << err;
}

// A working directory with the four other pictures intact and one damaged.
fs::path MakeWorkingDirectory(const fs::path& root, const char* damagedFile, const Damage& damage) {
  fs::remove_all(root);
  fs::create_directories(root);
  for (const char* file : kImageFiles) {
    if (std::string(file) == damagedFile) continue;
    fs::copy_file(DefaultDataDir() / file, root / file);
  }
  const std::vector<char> good = ReadAll(DefaultDataDir() / damagedFile);
  EXPECT_EQ(good.size(), kConformingBytes);
  damage.apply(root / damagedFile, good);
  return root;
}

std::string Slug(std::string text) {
  for (char& c : text) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

class BadFilesTest : public ::testing::TestWithParam<const char*> {};

// One X server serves the runs of one file, one after the other.
TEST_P(BadFilesTest, EveryKindOfDamageStartsDrawsSaysSoOnceAndEndsOnEscape) {
  const char* file = GetParam();
  const fs::path artifacts = ArtifactDirForCurrentTest();
  XServer server(kScreenWidth, kScreenHeight, artifacts);
  int survived = 0;
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(std::string(file) + " " + damage.name);
    const fs::path caseDir = artifacts / Slug(damage.name);
    const fs::path workDir = MakeWorkingDirectory(caseDir / "data", file, damage);
    AppUnderTest app(server, caseDir, workDir);
    std::string window;
    try {
      window = app.WaitForWindow(kTimeout);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    server.MoveMouse(100, 100);
    server.FocusWindow(window);
    // New pictures on the screen prove that frames are being drawn.
    EXPECT_TRUE(server.WaitForScreenChanges(3, kTimeout)) << "the picture should move";
    EXPECT_TRUE(app.Process().IsRunning());
    server.PressKey("Escape");
    const std::optional<int> code = app.Process().WaitForExit(kTimeout);
    EXPECT_EQ(code, std::optional<int>(0)) << "Escape should end the program with code 0";
    EXPECT_EQ(app.Stdout(), "");
    const ::testing::AssertionResult report =
        ReportedAsExpected(app.Stderr(), file, workDir, damage.says);
    EXPECT_TRUE(report);
    if (code == std::optional<int>(0) && app.Stdout().empty() && report) survived += 1;
  }
  printf("%s: %d of %zu damaged variants ran and ended cleanly\n", file, survived,
         std::size(kDamages));
}

INSTANTIATE_TEST_SUITE_P(Pictures, BadFilesTest, ::testing::ValuesIn(kImageFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return Slug(info.param);
                         });

// Real key presses through the X server, every key the program knows and many
// it does not, in a seeded order; Escape and the left button are left out
// because they end the run. Afterwards the program still draws and Escape
// still ends it cleanly.
class KeyPressStormTest : public GravimorphTest {};

constexpr uint32_t kKeyStormSeed = 0x0badcafe;
constexpr int kKeyPresses = 400;
constexpr int kKeysPerCommand = 25;

const char* const kKeyNames[] = {
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "A",
    "C",
    "F",
    "L",
    "O",
    "P",
    "R",
    "S",
    "T",
    "U",
    "W",
    "0",
    "1",
    "5",
    "9",
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "apostrophe",
    "parenleft",
    "parenright",
    "asterisk",
    "plus",
    "comma",
    "minus",
    "period",
    "slash",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "at",
    "bracketleft",
    "backslash",
    "bracketright",
    "asciicircum",
    "underscore",
    "grave",
    "braceleft",
    "bar",
    "braceright",
    "asciitilde",
    "Left",
    "Right",
    "Up",
    "Down",
    "Home",
    "End",
    "Prior",
    "Next",
    "Insert",
    "Delete",
    "Return",
    "Tab",
    "BackSpace",
    "F1",
    "F2",
    "F5",
    "F11",
    "F12",
    "Shift_L",
    "Control_L",
    "Alt_L",
    "ctrl+c",
    "ctrl+r",
    "shift+Left",
    "alt+x",
    "KP_Add",
    "KP_Subtract",
    "KP_Enter",
    "Menu",
    "Pause",
    "Scroll_Lock",
};

TEST_F(KeyPressStormTest, ProgramSurvivesHundredsOfRandomKeysAndStillEndsOnEscape) {
  Launch(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(Server().WaitForScreenChanges(2, kTimeout));
  std::mt19937 rng(kKeyStormSeed);
  int sent = 0;
  while (sent < kKeyPresses) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "15"};
    for (int i = 0; i < kKeysPerCommand && sent < kKeyPresses; ++i, ++sent) {
      command.push_back(kKeyNames[rng() % std::size(kKeyNames)]);
    }
    const CommandResult result = Server().Run(command);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The buttons that do nothing, now and then.
    if (rng() % 4 == 0) {
      ASSERT_EQ(Server().Run({"xdotool", "click", "3"}).exitCode, 0);
    }
    ASSERT_TRUE(App().Process().IsRunning()) << "after " << sent << " key presses";
  }
  printf("sent %d key presses\n", sent);
  // A reset brings back the default picture, which always moves; the full
  // screen state is the user's and stays as the storm left it.
  Server().PressKey("r");
  EXPECT_TRUE(Server().WaitForScreenChanges(3, kTimeout)) << "the program should still draw";
  ASSERT_TRUE(App().Process().IsRunning());
  Server().PressKey("Escape");
  EXPECT_EQ(App().Process().WaitForExit(kExitTimeout), std::optional<int>(0));
  EXPECT_EQ(App().Stdout(), "");
  EXPECT_EQ(App().Stderr(), "");
}

}  // namespace
}  // namespace e2e
