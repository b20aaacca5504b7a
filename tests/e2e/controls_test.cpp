// Keys and the mouse as a user presses them, seen on the screen: the help
// screen, a confirmation message and its expiry, the frame-rate line, the
// switch between full screen and a window, the held left button and a quick
// click.
#include <algorithm>
#include <iostream>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"
#include "tests/support/x_record.h"

namespace e2e {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The message row: glyphs 20 pixels high whose bottom edge lies 25 pixels
// below the top, the first one starting 10 pixels from the left.
constexpr Box kMessageRow{0, 0, 400, 32};
// The frame-rate text starts 120 pixels from the right edge, on that row.
constexpr Box kFrameRateRow{kWidth - 200, 0, kWidth, 32};
// The help page: the heading's bottom edge lies at 9 % of the height (69),
// the last line's 436 pixels lower.
constexpr Box kHelpPage{0, 36, 640, 520};
constexpr int kFew = 3;

PixelSet TextIn(const Image& image, const Box& box) { return FindPixels(image, box, IsTextPixel); }

// The extent of the rows and columns that hold at least `least` text
// pixels: lines of text, without the odd bright star.
PixelSet TextLines(const Image& image, const Box& box, int least) {
  PixelSet lines;
  for (int y = box.top; y < box.bottom; ++y) {
    if (TextIn(image, {box.left, y, box.right, y + 1}).count < least) continue;
    if (lines.count == 0) lines.top = y;
    lines.bottom = y;
    ++lines.count;
  }
  bool first = true;
  for (int x = box.left; x < box.right; ++x) {
    if (TextIn(image, {x, box.top, x + 1, box.bottom}).count < least) continue;
    if (first) lines.left = x;
    first = false;
    lines.right = x;
  }
  return lines;
}

class ControlsTest : public GravimorphTest {
 protected:
  PixelSet TextNow(const Box& box) { return TextIn(Server().Screenshot(), box); }

  // Waits until the box shows at least `least` text pixels.
  bool WaitForText(const Box& box, int least, PixelSet& seen) {
    return WaitUntil(
        [&] {
          seen = TextNow(box);
          return seen.count >= least;
        },
        kStartTimeout);
  }
  // Waits until the box shows next to no text pixels.
  bool WaitForNoText(const Box& box, PixelSet& seen) {
    return WaitUntil(
        [&] {
          seen = TextNow(box);
          return seen.count <= kFew;
        },
        kStartTimeout);
  }

  // A backdrop on which text stands out whatever the camera does: the first
  // letterbox step blacks out the top 39 rows, where the message and the
  // frame rate are drawn, and point mode leaves little of the funnel. Waits
  // until the confirmations of these keys have expired, which is also after
  // the title has faded below text brightness.
  void DarkenBackdrop() {
    for (const char* key : {"l", "w", "w"}) Server().PressKey(key);
    PixelSet seen;
    ASSERT_TRUE(WaitForText(kMessageRow, 20, seen)) << "no confirmation of the backdrop keys";
    ASSERT_TRUE(WaitForNoText(kMessageRow, seen)) << "message row still shows " << seen;
    ASSERT_TRUE(WaitForNoText(kFrameRateRow, seen)) << "frame-rate row shows " << seen;
  }
};

TEST_F(ControlsTest, QuestionMarkOpensAndClosesTheHelpScreen) {
  Launch(kWidth, kHeight);
  ASSERT_NO_FATAL_FAILURE(DarkenBackdrop());
  const PixelSet without = TextNow(kHelpPage);

  Server().PressKey("question");
  PixelSet open;
  ASSERT_TRUE(WaitForText(kHelpPage, without.count + 3000, open))
      << "help page shows only " << open << ", against " << without << " without it";
  const Image page = Server().Screenshot();
  SavePng(page, Artifacts() / "help.png");
  // From the heading, 30 pixels high down to row 69, to the last line,
  // "<?> to return", 18 pixels high down to row 505; from x 20 on.
  const PixelSet lines = TextLines(page, kHelpPage, 6);
  EXPECT_GE(lines.top, 39) << lines;
  EXPECT_LE(lines.top, 55) << lines;
  EXPECT_GE(lines.bottom, 490) << lines;
  EXPECT_LE(lines.bottom, 505) << lines;
  EXPECT_GE(lines.left, 20) << lines;
  EXPECT_LE(lines.left, 26) << lines;

  Server().PressKey("question");
  PixelSet closed;
  EXPECT_TRUE(WaitUntil(
      [&] {
        closed = TextNow(kHelpPage);
        return closed.count < without.count + 500;
      },
      kStartTimeout))
      << "help page still shows " << closed << " after the second '?'";
  EXPECT_TRUE(App().Process().IsRunning());
}

TEST_F(ControlsTest, ConfirmationAppearsAtTheTopLeftAndLeavesAfterThreeSeconds) {
  Launch(kWidth, kHeight);
  ASSERT_NO_FATAL_FAILURE(DarkenBackdrop());

  // How long the screen takes to change gives an upper bound for a frame,
  // so that the expiry check below allows for slow machines.
  const auto measureFrom = Clock::now();
  ASSERT_TRUE(Server().WaitForScreenChanges(3, kStartTimeout));
  const Seconds frame = Seconds(Clock::now() - measureFrom) / 3;

  const auto pressed = Clock::now();
  Server().PressKey("s");  // "SpotLights On": 13 glyphs, 9 pixels apart
  PixelSet message;
  ASSERT_TRUE(WaitForText(kMessageRow, 40, message)) << "no confirmation for 's'";
  const auto seen = Clock::now();
  SavePng(Server().Screenshot(), Artifacts() / "message.png");
  EXPECT_GE(message.left, 10) << message;
  EXPECT_LE(message.left, 13) << message;
  EXPECT_GE(message.top, 5) << message;
  EXPECT_LE(message.bottom, 25) << message;
  EXPECT_LE(message.right, 10 + 13 * 9) << message;
  EXPECT_GE(message.right, 10 + 12 * 9) << message;

  PixelSet after;
  ASSERT_TRUE(WaitForNoText(kMessageRow, after)) << "the confirmation never left: " << after;
  const Seconds shown = Clock::now() - pressed;
  // The program times the message from the frame before the key: at most a
  // frame or two earlier than the press.
  EXPECT_GE(shown.count(), (Seconds(3) - 2 * frame - Seconds(0.5)).count())
      << "a frame took about " << frame.count() << " s";
  // It was on screen before it was seen, and it is seen gone within a frame
  // and a look after it left: never much more than 3 s, however slow.
  const Seconds visible = Clock::now() - seen;
  EXPECT_LE(visible.count(), (Seconds(3) + 3 * frame + Seconds(1.5)).count())
      << "a frame took about " << frame.count() << " s";
}

TEST_F(ControlsTest, CShowsAndHidesTheFrameRateAtTheTopRight) {
  Launch(kWidth, kHeight);
  ASSERT_NO_FATAL_FAILURE(DarkenBackdrop());

  Server().PressKey("c");
  PixelSet rate;
  ASSERT_TRUE(WaitForText(kFrameRateRow, 30, rate)) << "no frame rate shown";
  SavePng(Server().Screenshot(), Artifacts() / "frame_rate.png");
  EXPECT_GE(rate.left, kWidth - 120) << rate;
  EXPECT_GE(rate.top, 5) << rate;
  EXPECT_LE(rate.bottom, 25) << rate;
  // "Frame/Second Clock On", 21 glyphs, confirms it on the left.
  const PixelSet confirmation = TextNow(kMessageRow);
  EXPECT_GE(confirmation.right, 10 + 20 * 9) << confirmation;

  Server().PressKey("c");
  PixelSet gone;
  EXPECT_TRUE(WaitForNoText(kFrameRateRow, gone)) << "frame rate still shown: " << gone;
}

TEST_F(ControlsTest, FSwitchesToA512WindowAndBackToFullScreen) {
  Launch(kWidth, kHeight);
  const Geometry screen = Server().ScreenGeometry();
  Geometry window;
  ASSERT_TRUE(WaitUntil(
      [&] {
        window = Server().WindowGeometry(WindowId());
        return window == screen;
      },
      kStartTimeout))
      << "not full screen at start: " << window;

  Server().PressKey("F");
  EXPECT_TRUE(WaitUntil(
      [&] {
        window = Server().WindowGeometry(WindowId());
        return window.width == 512 && window.height == 512;
      },
      kStartTimeout))
      << "after one 'F' the window is " << window;

  Server().PressKey("F");
  EXPECT_TRUE(WaitUntil(
      [&] {
        window = Server().WindowGeometry(WindowId());
        return window == screen;
      },
      kStartTimeout))
      << "after the second 'F' the window is " << window << " on a screen " << screen;
  EXPECT_TRUE(App().Process().IsRunning());
}

// --window starts in the 512 x 512 window and stays there until F, which
// still switches both ways.
TEST_F(ControlsTest, WindowOptionStartsInThe512WindowAndFStillSwitches) {
  Launch(kWidth, kHeight, {"--window"});
  const Geometry screen = Server().ScreenGeometry();
  Geometry window;
  const auto windowBecomes = [&](auto wanted) {
    return WaitUntil(
        [&] {
          window = Server().WindowGeometry(WindowId());
          return wanted(window);
        },
        kStartTimeout);
  };
  const auto isWindowed = [](const Geometry& g) { return g.width == 512 && g.height == 512; };
  const auto isFullScreen = [&](const Geometry& g) { return g == screen; };
  ASSERT_TRUE(windowBecomes(isWindowed)) << "at start the window is " << window;
  ASSERT_TRUE(Server().WaitForScreenChanges(5, kStartTimeout)) << "the picture should move";
  window = Server().WindowGeometry(WindowId());
  EXPECT_TRUE(isWindowed(window)) << "after a few frames the window is " << window;

  Server().PressKey("f");
  EXPECT_TRUE(windowBecomes(isFullScreen)) << "after 'f' the window is " << window;
  Server().PressKey("f");
  EXPECT_TRUE(windowBecomes(isWindowed)) << "after the second 'f' the window is " << window;
  EXPECT_TRUE(App().Process().IsRunning());
}

// The left button is a level: while it is down every frame restarts the
// fade, so the program stays, and it fades out only after the release.
TEST_F(ControlsTest, HeldLeftButtonKeepsTheProgramUntilReleasedThenItExitsWithZero) {
  Launch(kWidth, kHeight);
  ASSERT_NO_FATAL_FAILURE(DarkenBackdrop());
  const PixelSet without = TextNow(kHelpPage);
  Server().PressKey("question");
  PixelSet help;
  ASSERT_TRUE(WaitForText(kHelpPage, without.count + 3000, help)) << "help screen not shown: " << help;

  Server().MouseDown(1);
  // The quit request closes the help screen at once.
  EXPECT_TRUE(WaitUntil(
      [&] {
        help = TextNow(kHelpPage);
        return help.count < without.count + 500;
      },
      kStartTimeout))
      << "help still shown while the button is down: " << help;

  // Hold for longer than a whole fade would take, counted by the program's
  // own clock (a confirmation lasts 3 s of it) and by frames (a slow frame
  // lowers the fade by at most 0.025).
  Server().PressKey("Up");  // "ArrowY: 1.11": a message and nothing else
  PixelSet message;
  EXPECT_TRUE(WaitForText(kMessageRow, 40, message)) << "no confirmation for Up";
  EXPECT_TRUE(WaitForNoText(kMessageRow, message)) << message;
  EXPECT_TRUE(Server().WaitForScreenChanges(40, kStartTimeout));
  ASSERT_TRUE(App().Process().IsRunning()) << "the program ended while the button was held";

  Server().MouseUp(1);
  EXPECT_EQ(App().Process().WaitForExit(kExitTimeout), 0);
  EXPECT_EQ(App().Stdout(), "");
  EXPECT_EQ(App().Stderr(), "");
}

// A quick click, its press and release sent at once as a touchpad's tap
// arrives, starts the fade too: the program draws the fade's frames (from
// 0.999 down to 0.1, a frame lowers it by at most 0.025) and ends with 0.
TEST_F(ControlsTest, AQuickClickStartsTheFadeAndTheProgramExitsWithZeroAfterIt) {
  constexpr int kLeastFadeFrames = 30;
  Launch(kWidth, kHeight);
  const unsigned long window = std::stoul(WindowId());
  RequestRecorder requests(Server());
  int drawn = 0;
  ASSERT_TRUE(WaitUntil([&] { return (drawn += requests.TakeImagesOn(window)) >= kFew; }, kStartTimeout))
      << "frames before the click: " << drawn;

  ASSERT_EQ(Server().Run({"xdotool", "click", "1"}).exitCode, 0);
  requests.TakeImagesOn(window);
  EXPECT_EQ(App().Process().WaitForExit(kExitTimeout), 0) << "the click did not end the program";
  // Every request the program sent has reached the server once it has ended.
  const int fadeFrames = requests.TakeImagesOn(window);
  std::cout << "frames drawn after the click: " << fadeFrames << "\n";
  EXPECT_GE(fadeFrames, kLeastFadeFrames) << "the program ended without its fade";
  EXPECT_EQ(App().Stdout(), "");
  EXPECT_EQ(App().Stderr(), "");
}

}  // namespace
}  // namespace e2e
