// The program as a user starts and ends it: one full-screen window, nothing
// printed, and Escape fading the picture out before a clean exit.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"

namespace e2e {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr Box kWholeScreen{0, 0, kWidth, kHeight};

class StartupTest : public GravimorphTest {};

TEST_F(StartupTest, OpensOneQuietFullScreenWindowAndEscapeFadesOutToExitCodeZero) {
  Launch(kWidth, kHeight);
  EXPECT_EQ(Server().WindowName(WindowId()), "Gravimorph");
  const Geometry screen = Server().ScreenGeometry();
  ASSERT_EQ(screen, (Geometry{0, 0, kWidth, kHeight}));
  // The window may be mapped at its first size and switched to full screen
  // a moment later.
  Geometry window;
  EXPECT_TRUE(WaitUntil(
      [&] {
        window = Server().WindowGeometry(WindowId());
        return window == screen;
      },
      kStartTimeout))
      << "window " << window << " on a screen " << screen;
  EXPECT_EQ(Server().FindVisibleWindows("Gravimorph").size(), 1u);

  ASSERT_TRUE(Server().WaitForScreenChanges(3, kStartTimeout)) << "the picture should move";
  Image lit = Server().Screenshot();
  const double before = MeanBrightness(lit, kWholeScreen);
  SavePng(lit, Artifacts() / "before_escape.png");
  ASSERT_GT(before, 8.0) << "the funnel should light up a good part of the screen";

  Server().PressKey("Escape");
  // Watch the fade: a picture counts only if the program was still running
  // after it had been taken.
  int picturesWhileFading = 0;
  double darkest = before;
  Image darkestPicture = lit;
  EXPECT_TRUE(WaitUntil(
      [&] {
        Image shot = Server().Screenshot();
        if (!App().Process().IsRunning()) return true;
        ++picturesWhileFading;
        const double brightness = MeanBrightness(shot, kWholeScreen);
        if (brightness < darkest) {
          darkest = brightness;
          darkestPicture = std::move(shot);
        }
        return false;
      },
      kExitTimeout, Seconds(0)))
      << "Escape should end the program";
  EXPECT_EQ(App().Process().WaitForExit(kExitTimeout), 0);
  SavePng(darkestPicture, Artifacts() / "darkest_while_fading.png");

  EXPECT_GE(picturesWhileFading, 1) << "the program should go on drawing while it fades out";
  // The funnel's colour and opacity both follow the fade, so near its end
  // the picture keeps little more than the stars.
  EXPECT_LT(darkest, 0.6 * before) << "brightness before Escape " << before;
  EXPECT_EQ(App().Stdout(), "");
  EXPECT_EQ(App().Stderr(), "");
}

// Without a display to draw on the program ends at once with status 1, as
// the README and the man page say, stand-alone (one line that names both
// kinds of display looked for, or freeglut's own message for the X display
// named) and in host mode alike, and draws nothing.
struct NoDisplayCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* says;
  std::vector<std::string> environment = {};
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, EndsWithStatusOneAndOneMessage) {
  const NoDisplayCase& c = GetParam();
  std::vector<std::string> argv = {"env", "-u", "DISPLAY"};
  argv.insert(argv.end(), c.environment.begin(), c.environment.end());
  argv.push_back(GravimorphBinary().string());
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  const CommandResult result = RunCommand(argv, "", Seconds(60));
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"StandAlone", {},
                                    "gravimorph: no display to open a window on: neither WAYLAND_DISPLAY nor "
                                    "DISPLAY is set\n"},
                      NoDisplayCase{"Windowed", {"--window"}, "neither WAYLAND_DISPLAY nor DISPLAY is set"},
                      // A compositor's name with no compositor behind it.
                      NoDisplayCase{"NoCompositor",
                                    {},
                                    "'/nonexistent/wayland-9', and DISPLAY is not set\n",
                                    {"WAYLAND_DISPLAY=/nonexistent/wayland-9"}},
                      // A display that no server answers on.
                      NoDisplayCase{"StandAloneNamed", {"-display", ":32000"}, "failed to open display"},
                      NoDisplayCase{"Host", {"--root"}, "gravimorph: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
