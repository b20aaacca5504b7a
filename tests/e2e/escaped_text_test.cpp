// Text from outside that a message of the real program quotes (a display's
// name, an environment variable, the image folder) with a newline and an
// escape sequence in it: the message stays one line on standard error, with
// each control character written as an escape, and nothing reaches the
// terminal raw.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr Seconds kTimeout{60};
// A newline that would split the line, and a colour change for the terminal.
constexpr const char* kOddText = "bad\nname\x1b[31m";
constexpr const char* kOddTextShown = "bad\\nname\\x1b[31m";
// Stands for the case's working folder in its line.
constexpr const char* kHere = "@HERE@";
const char* const kImagesButTheFont[] = {"smoke128.bmp", "aurora2128.bmp", "cloud2128.bmp", "cloudbw2128.bmp"};

struct OddTextCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  // The one line on standard error, before the odd text and after it.
  std::string before;
  std::string after;
  // The exit status; 0 for a program that runs on and is ended with Escape.
  int status;
  bool needsWayland = false;
};

void PrintTo(const OddTextCase& c, std::ostream* os) { *os << c.name; }

std::string WithHere(std::string text, const fs::path& here) {
  const size_t at = text.find(kHere);
  if (at != std::string::npos) text.replace(at, std::string(kHere).size(), here.string());
  return text;
}

const OddTextCase kCases[] = {
    {"DisplayOption", {"--root", "-display", kOddText}, {}, "gravimorph: cannot open the X display '", "'", 1},
    {"SaverWindowVariable",
     {"--root"},
     {std::string("XSCREENSAVER_WINDOW=") + kOddText},
     "gravimorph: XSCREENSAVER_WINDOW is not a window id: '",
     "'",
     2},
    // No compositor's socket is in the root folder, whose path is short
    // enough for libwayland to try it without a complaint of its own.
    {"WaylandDisplayVariable",
     {"--wallpaper"},
     {std::string("WAYLAND_DISPLAY=") + kOddText, "XDG_RUNTIME_DIR=/"},
     "gravimorph: cannot connect to the Wayland display '",
     "'",
     1,
     true},
    // Every image but the font in the folder: one warning.
    {"ImageFolder",
     {"--images", kOddText},
     {},
     std::string("gravimorph: the image font.bmp in ") + kHere + "/",
     " cannot be read: No such file or directory; drawing without it",
     0},
};

class EscapedTextTest : public ::testing::TestWithParam<OddTextCase> {};

TEST_P(EscapedTextTest, TheMessageIsOneLineWithTheControlCharactersEscaped) {
  const OddTextCase& c = GetParam();
#ifndef GRAVIMORPH_WAYLAND
  if (c.needsWayland) GTEST_SKIP() << "this build has no Wayland shell";
#endif
  const fs::path artifacts = ArtifactDirForCurrentTest();
  const fs::path here = fs::canonical(artifacts);
  const fs::path oddFolder = here / kOddText;
  fs::create_directories(oddFolder);
  for (const char* file : kImagesButTheFont) fs::copy_file(DefaultDataDir() / file, oddFolder / file);
  XServer server(kScreenWidth, kScreenHeight, artifacts);
  AppUnderTest app(server, artifacts, here, c.arguments, c.environment);
  // Done once the program has ended or said its line.
  ASSERT_TRUE(WaitUntil(
      [&] { return !app.Process().IsRunning() || app.Stderr().find('\n') != std::string::npos; }, kTimeout))
      << app.Stderr();
  if (app.Process().IsRunning()) {
    const std::string window = app.WaitForWindow(kTimeout);
    server.FocusWindow(window);
    server.PressKey("Escape");
  }
  EXPECT_EQ(app.Process().WaitForExit(kTimeout), std::optional<int>(c.status));
  EXPECT_EQ(app.Stderr(), WithHere(c.before, here) + kOddTextShown + c.after + "\n");
  EXPECT_EQ(app.Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, EscapedTextTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
