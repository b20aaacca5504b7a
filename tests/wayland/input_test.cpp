// The window's input (app/wayland_input.cpp): keys through the user's
// layout, their repeat, the hidden pointer and the left button, and the
// seat's devices as they are unplugged and plugged in again.
#include "tests/wayland/wayland_fixture.h"

namespace e2e {
namespace {

TEST_F(WaylandWindowTest, ALetterKeyGivesItsConfirmation) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  StartWindowAndWaitForQuiet({});
  ToolOrFail({"wtype", "p"});
  EXPECT_TRUE(WaitForTextPixels(kMessageRow, kMessageTextPixels, false, "confirmation.png"))
      << "no confirmation of p";
}

// The keys are the characters of the user's layout: on a German keyboard
// '-' lies where the US layout has '/' (the help key) and '=' is Shift with
// '0', yet they are the rotate speed's keys. Pressed one after the other
// they say the same words with other numbers: the speed lowered, then
// raised again, and no help screen.
struct LayoutKey {
  const char* character;
  const char* place;  // the kernel's code of the key, with Shift held or not
};

TEST_F(WaylandWindowTest, TheCharactersOfTheLayoutAreTheControls) {
  // KEY_SLASH, and KEY_0 with Shift.
  const LayoutKey keys[] = {{"minus", "53"}, {"equals", "shift+11"}};
  STEP_OR_SKIP(StartSway({"input type:keyboard xkb_layout de"}));
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  StartWindowAndWaitForQuiet({});
  const int without = TextPixels(Screenshot(), kHelpPage);
  std::vector<PixelSet> lines;
  std::vector<Image> rows;
  for (const LayoutKey& key : keys) {
    ToolOrFail({WAYLAND_KEYS_BINARY, "de", key.place});
    Image shot;
    PixelSet line;
    // The line is whole once its text has stopped growing: the new message
    // replaces the old one within a frame.
    ASSERT_TRUE(WaitForScreen(
        [&](const Image& now) {
          const PixelSet found = FindPixels(now, kMessageRow, IsTextPixel);
          const bool steady = found.count >= kMessageTextPixels && found.count == line.count &&
                              found.right == line.right;
          line = found;
          shot = now;
          return steady && (lines.empty() || Crop(now, kMessageRow) != rows.back());
        },
        std::string("key_") + key.character + ".png"))
        << "no new confirmation of " << key.character;
    EXPECT_LT(TextPixels(shot, kHelpPage), without + kHelpTextPixels / 10)
        << key.character << " opened the help screen";
    lines.push_back(line);
    rows.push_back(Crop(shot, kMessageRow));
  }
  // The same words: the text's extent is the same, and so is its first part.
  EXPECT_EQ(lines[0].left, lines[1].left);
  EXPECT_EQ(lines[0].right, lines[1].right);
  const Box words{lines[0].left, 0, lines[0].left + (lines[0].right - lines[0].left) * 2 / 3, kMessageRow.bottom};
  EXPECT_EQ(Crop(rows[0], words), Crop(rows[1], words)) << "'-' and '=' did not both change the rotate speed";
}

// Over the window the pointer is hidden: where sway would draw its arrow,
// black edged and white, the plain funnel shows nothing of either.
TEST_F(WaylandWindowTest, ThePointerIsHiddenOverTheWindow) {
  constexpr int kPointerX = 300;
  constexpr int kPointerY = 200;
  // The arrow of sway's default cursor is smaller than this box below and
  // right of the pointer's tip.
  constexpr Box kUnderThePointer{kPointerX, kPointerY, kPointerX + 24, kPointerY + 24};
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  StartWindow(Joined(kStillPlainLook, {"--particles", "0.001"}));
  ASSERT_TRUE(WaitForFunnel("window.png")) << lastReport_ << "\n" << Stderr();
  ToolOrFail({"swaymsg", "seat", "-", "cursor", "set", std::to_string(kPointerX), std::to_string(kPointerY)});
  const auto arrowPixel = [](std::uint32_t rgb) { return IsDarkerThan(rgb, kDark) || !IsDarkerThan(rgb, 240); };
  PixelSet arrow;
  // The pointer's entry comes after the move; until then sway shows its arrow.
  EXPECT_TRUE(WaitForScreen(
      [&](const Image& shot) {
        arrow = FindPixels(shot, kUnderThePointer, arrowPixel);
        return arrow.count == 0;
      },
      "pointer.png"))
      << "the arrow shows: " << arrow;
}

// The left button held down holds the fade at its start, as GLUT's mouse
// callback does: through a second and a half of frames or more (sway shows
// at most 60 a second), the picture keeps its brightness; released, it
// fades and the program ends with 0.
TEST_F(WaylandWindowTest, AHeldLeftButtonHoldsTheFadeUntilItsRelease) {
  constexpr int kHeldFrames = 90;
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  ChildProcess& program = StartWindow(kStillPlainLook, {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("window.png")) << lastReport_;
  const Box screen{0, 0, kOutputWidth, kOutputHeight};
  const double brightness = MeanBrightness(Screenshot(), screen);
  // sway sends the buttons to the window under the pointer once it has moved there.
  ToolOrFail({"swaymsg", "seat", "-", "cursor", "set", std::to_string(kOutputWidth / 2), std::to_string(kOutputHeight / 2)});
  ToolOrFail({"swaymsg", "seat", "-", "cursor", "press", "button1"});
  const int pressedAt = CountCommits(ProgramErrPath());
  ASSERT_TRUE(WaitUntil([&] { return CountCommits(ProgramErrPath()) >= pressedAt + kHeldFrames || !program.IsRunning(); },
                        kTimeout));
  ASSERT_TRUE(program.IsRunning()) << "ended while the button was held";
  const Image held = Screenshot();
  SavePng(held, artifacts_ / "held.png");
  EXPECT_GT(MeanBrightness(held, screen), brightness * kFadedShare);
  ToolOrFail({"swaymsg", "seat", "-", "cursor", "release", "button1"});
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0));
}

// A held key repeats at the compositor's rate after its delay (sway: 25 a
// second after 600 ms): Right held for three seconds raises the main speed
// from 1.11 past 10, a number a digit longer on the message line.
TEST_F(WaylandWindowTest, AHeldKeyRepeats) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  StartWindowAndWaitForQuiet({});
  std::vector<int> rightEdges;
  for (const std::vector<std::string>& press :
       {std::vector<std::string>{"wtype", "-k", "Right"}, {"wtype", "-P", "Right", "-s", "3000", "-p", "Right"}}) {
    const int before = rightEdges.empty() ? -1 : rightEdges.back();
    ToolOrFail(press);
    PixelSet line;
    EXPECT_TRUE(WaitForScreen(
        [&](const Image& shot) {
          line = FindPixels(shot, kMessageRow, IsTextPixel);
          return line.count >= kMessageTextPixels && line.right > before;
        },
        "held_" + std::to_string(rightEdges.size()) + ".png"))
        << "the message line ends at " << line.right << ", not beyond " << before;
    rightEdges.push_back(line.right);
  }
}


// A keyboard and a pointer unplugged and others plugged in, as at a dock, a
// KVM switch or a Bluetooth reconnect: the seat's devices go and come back,
// and the new ones end the window and the overlay as the first ones would
// have, with the fade, then 0.
struct Replug {
  const char* name;
  // Empty: the stand-alone window.
  std::vector<std::string> role;
  std::vector<std::vector<std::string>> commands;
};

std::ostream& operator<<(std::ostream& out, const Replug& replug) { return out << replug.name; }

class ReplugTest : public WaylandTest, public ::testing::WithParamInterface<Replug> {};

TEST_P(ReplugTest, TheNewDevicesEndItAfterTheFade) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  ChildProcess& program = StartProgram(Joined(GetParam().role, kStillPlainLook), {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("before.png")) << lastReport_;
  const Box screen{0, 0, kOutputWidth, kOutputHeight};
  const double before = MeanBrightness(Screenshot(), screen);
  ASSERT_NO_FATAL_FAILURE(ReplugSeatDevices());
  // Plugging in is no input of the user's: nothing has ended yet.
  const Image replugged = Screenshot();
  SavePng(replugged, artifacts_ / "replugged.png");
  ASSERT_TRUE(program.IsRunning());
  const double brightness = MeanBrightness(replugged, screen);
  ASSERT_GT(brightness, before * kFadedShare) << "the fade began when the devices came back";
  for (const auto& command : GetParam().commands) ASSERT_NO_FATAL_FAILURE(ToolOrFail(command));
  double fading = brightness;
  EXPECT_TRUE(WaitForFadeInProgress(program, brightness, fading))
      << "no fade seen while the program ran: mean brightness " << fading << " of " << brightness;
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ReplugTest,
    ::testing::Values(
        Replug{"WindowEscape", {}, {{"wtype", "-k", "Escape"}}},
        Replug{"WindowClick",
               {},
               {{"swaymsg", "seat", "-", "cursor", "set", std::to_string(kOutputWidth / 2),
                 std::to_string(kOutputHeight / 2)},
                {"swaymsg", "seat", "-", "cursor", "press", "button1"},
                {"swaymsg", "seat", "-", "cursor", "release", "button1"}}},
        Replug{"OverlayKey", {"--overlay"}, {{"wtype", "x"}}},
        Replug{"OverlayPointerMove", {"--overlay"}, {{"swaymsg", "seat", "-", "cursor", "move", "40", "30"}}}),
    [](const ::testing::TestParamInfo<Replug>& info) { return std::string(info.param.name); });

// The left button held down on a pointer that is then unplugged: no release
// will come from it, so it is let go with the pointer, and the fade it held
// at its start runs on to the end.
TEST_F(WaylandWindowTest, AButtonHeldOnAPointerThatGoesLetsTheFadeRun) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  ChildProcess& program = StartWindow(kStillPlainLook, {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("window.png")) << lastReport_;
  const double brightness = MeanBrightness(Screenshot(), {0, 0, kOutputWidth, kOutputHeight});
  ToolOrFail({"swaymsg", "seat - cursor set " + std::to_string(kOutputWidth / 2) + " " +
                             std::to_string(kOutputHeight / 2) + "; seat - cursor press button1"});
  ASSERT_TRUE(WaitUntil([&] { return Stderr().find(".button(") != std::string::npos; }, kTimeout))
      << "the press never came";
  seat_->Signal(SIGTERM);
  double fading = brightness;
  EXPECT_TRUE(WaitForFadeInProgress(program, brightness, fading))
      << "no fade seen while the program ran: mean brightness " << fading << " of " << brightness;
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0));
}

}  // namespace
}  // namespace e2e
