// The stand-alone window, an xdg-shell toplevel (app/wayland_surfaces.cpp,
// app/wayland_shell.cpp): full screen and the 512 x 512 window, the help
// screen, its endings, its frames on a hidden workspace, the GLUT window's
// picture, the choice of X11, and weston.
#include "tests/wayland/wayland_fixture.h"

namespace e2e {
namespace {


TEST_F(WaylandWindowTest, OpensFullScreenAsGravimorphAndShowsTheLitFunnel) {
  STEP_OR_SKIP(StartSway());
  ChildProcess& program = StartWindow(kStillPlainLook);
  EXPECT_TRUE(WaitForFunnel("window.png")) << lastReport_ << "\n" << Stderr();
  SwayWindow window;
  EXPECT_TRUE(WaitForWindowInTree(1, kOutputWidth, kOutputHeight, window)) << window;
  EXPECT_EQ(window.appId, "gravimorph");
  EXPECT_EQ(window.title, "Gravimorph");
  EXPECT_TRUE(program.IsRunning());
  EXPECT_EQ(Stderr(), "");
}

// f makes the 512 x 512 window, with the title bar that sway draws for it,
// and f again full screen.
TEST_F(WaylandWindowTest, FSwitchesToThe512WindowAndBackToFullScreen) {
  STEP_OR_SKIP(StartSway({kFloatTheWindow}));
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  StartWindowAndWaitForQuiet({});
  SwayWindow window;
  ToolOrFail({"wtype", "f"});
  EXPECT_TRUE(WaitForWindowInTree(0, kWindowedSide, kWindowedSide, window)) << window;
  EXPECT_EQ(window.border, "normal") << "sway draws no title bar: " << window;
  SavePng(Screenshot(), artifacts_ / "windowed.png");
  ToolOrFail({"wtype", "f"});
  EXPECT_TRUE(WaitForWindowInTree(1, kOutputWidth, kOutputHeight, window)) << window;
  EXPECT_TRUE(WaitForFunnel("full_screen_again.png")) << lastReport_;
}

TEST_F(WaylandWindowTest, QuestionMarkShowsTheHelpScreenAndItClosesAgain) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  StartWindowAndWaitForQuiet({});
  const int without = TextPixels(Screenshot(), kHelpPage);
  ToolOrFail({"wtype", "?"});
  EXPECT_TRUE(WaitForTextPixels(kHelpPage, without + kHelpTextPixels, false, "help.png")) << "no help screen";
  ToolOrFail({"wtype", "?"});
  EXPECT_TRUE(WaitForTextPixels(kHelpPage, without + kHelpTextPixels / 10, true, "help_closed.png"))
      << "the help screen stays";
}


// Escape, a click and the compositor's close request (the window's close
// button) each end the program with the fade, then 0. The click's press and
// release come in one go, in one message from sway, as a touchpad's tap
// does: both arrive before the next frame, which must still see the press.
struct WindowEnding {
  const char* name;
  std::vector<std::string> command;
};

std::ostream& operator<<(std::ostream& out, const WindowEnding& ending) { return out << ending.name; }

class WindowEndingTest : public WaylandWindowTest, public ::testing::WithParamInterface<WindowEnding> {};

TEST_P(WindowEndingTest, EndsWithZeroAfterTheFade) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  ChildProcess& program = StartWindow(kStillPlainLook);
  ASSERT_TRUE(WaitForFunnel("window.png")) << lastReport_ << "\n" << Stderr();
  const double brightness = MeanBrightness(Screenshot(), {0, 0, kOutputWidth, kOutputHeight});
  ToolOrFail(GetParam().command);
  double fading = brightness;
  EXPECT_TRUE(WaitForFadeInProgress(program, brightness, fading))
      << "no fade seen while the program ran: mean brightness " << fading << " of " << brightness;
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0)) << Stderr();
  EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WindowEndingTest,
    ::testing::Values(WindowEnding{"Escape", {"wtype", "-k", "Escape"}},
                      // Over the window first: sway sends the buttons to the
                      // window under the pointer.
                      WindowEnding{"QuickClick",
                                   {"swaymsg", "seat - cursor set " + std::to_string(kOutputWidth / 2) + " " +
                                                   std::to_string(kOutputHeight / 2) +
                                                   "; seat - cursor press button1; seat - cursor release button1"}},
                      WindowEnding{"CloseRequest", {"swaymsg", "[app_id=gravimorph]", "kill"}}),
    [](const ::testing::TestParamInfo<WindowEnding>& info) { return std::string(info.param.name); });



// On a workspace no one looks at, the window gets no frame callbacks and
// draws nothing, while a window on the workspace shown goes on drawing; back
// on its workspace it draws again.
TEST_F(WaylandWindowTest, OnAHiddenWorkspaceItDrawsNoFrames) {
  STEP_OR_SKIP(StartSway());
  StartWindow(kStillPlainLook, {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("window.png")) << lastReport_;
  ToolOrFail({"swaymsg", "workspace", "2"});
  const int drawnWhileHidden = ProgramFramesWhileAWindowDrawsOverIt("hidden.png");
  const int framesSoFar = CountCommits(ProgramErrPath());
  RecordProperty("frames_while_hidden", drawnWhileHidden);
  EXPECT_LE(drawnWhileHidden, kHandfulOfFrames);
  ToolOrFail({"swaymsg", "workspace", "1"});
  EXPECT_TRUE(WaitUntil([&] { return CountCommits(ProgramErrPath()) > framesSoFar + kHandfulOfFrames; }, kTimeout))
      << "no frames once its workspace is shown again";
}

// The picture of the option-free program is GLUT's: the same still wireframe
// scene, once its title and first message are gone, in the Wayland window
// on sway and in GLUT's window on Xvfb, both drawn by Mesa.
TEST_F(WaylandWindowTest, ThePictureIsTheGlutWindowsPicture) {
  // Channel steps of rounding between the two paths, and a few pixels of
  // the odd particle.
  constexpr int kTolerance = 8;
  constexpr int kFewPixels = 200;
  STEP_OR_SKIP(StartSway());
  StartWindow(kStillWireframe);
  XServer server(kOutputWidth, kOutputHeight, artifacts_);
  AppUnderTest glutWindow(server, artifacts_ / "glut", DefaultDataDir(), kStillWireframe);
  glutWindow.WaitForWindow(kTimeout);
  Image wayland;
  Image glut;
  int differing = 0;
  const bool same = WaitUntil(
      [&] {
        wayland = Screenshot();
        glut = server.Screenshot();
        differing = DifferingPixels(wayland, glut, kTolerance);
        return differing <= kFewPixels;
      },
      kTimeout, Seconds(0.25));
  SavePng(wayland, artifacts_ / "wayland.png");
  SavePng(glut, artifacts_ / "glut.png");
  std::cout << differing << " pixels differ by more than " << kTolerance << "\n";
  EXPECT_TRUE(same) << differing << " pixels differ by more than " << kTolerance << "\n" << Stderr();
}

// X11 stays one option away: --x11, or a WAYLAND_DISPLAY that no compositor
// answers, gives GLUT's window on the X display, and nothing on sway.
struct X11Choice {
  const char* name;
  std::vector<std::string> arguments;
  bool compositorAnswers;
};

std::ostream& operator<<(std::ostream& out, const X11Choice& choice) { return out << choice.name; }

class X11ChoiceTest : public WaylandWindowTest, public ::testing::WithParamInterface<X11Choice> {};

TEST_P(X11ChoiceTest, OpensGlutsWindowOnTheXDisplay) {
  STEP_OR_SKIP(StartSway());
  if (!GetParam().compositorAnswers) socket_ = work_ / "no-compositor-here";
  XServer server(kOutputWidth, kOutputHeight, artifacts_);
  AppUnderTest glutWindow(server, artifacts_ / "glut", DefaultDataDir(), GetParam().arguments, SessionEnvironment());
  EXPECT_NO_THROW(glutWindow.WaitForWindow(kTimeout)) << glutWindow.Stderr();
  EXPECT_EQ(WindowInTree().appId, "") << "a window on sway too";
  EXPECT_EQ(glutWindow.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, X11ChoiceTest,
    ::testing::Values(X11Choice{"X11Option", {"--x11"}, true}, X11Choice{"NoCompositorAnswers", {}, false}),
    [](const ::testing::TestParamInfo<X11Choice>& info) { return std::string(info.param.name); });

// Weston offers xdg-shell but neither the layer shell nor xdg-decoration:
// the window opens full screen there too, asks for no decoration and shows
// the funnel, seen through weston's own screenshooter.
TEST_F(WaylandWindowTest, OnWestonItOpensFullScreenWithoutDecorationAndShowsTheFunnel) {
  if (!OnPath("weston-screenshooter") || !OnPath("convert")) {
    GTEST_SKIP() << "weston-screenshooter (Debian package weston) or convert (imagemagick) is missing";
  }
  // The GL renderer, whose pictures the screenshooter reads back; the
  // screenshooter needs --debug.
  STEP_OR_SKIP(StartWestonWithoutLayerShell({"--use-gl", "--debug", "--width=" + std::to_string(kOutputWidth),
                                            "--height=" + std::to_string(kOutputHeight)}));
  ChildProcess& program = StartWindow(kStillPlainLook, {"WAYLAND_DEBUG=1"});
  Image shot;
  FunnelReport report;
  const bool seen = WaitUntil(
      [&] {
        shot = WestonScreenshot();
        report = LookAtFunnel(shot);
        return report.width == kOutputWidth && ShowsFunnelAndCore(report) && report.leastQuarterLitShare >= 0.5;
      },
      kTimeout, Seconds(0.25));
  SavePng(shot, artifacts_ / "weston_window.png");
  EXPECT_TRUE(seen) << report;
  EXPECT_TRUE(program.IsRunning());
  const std::string log = Stderr();
  EXPECT_NE(log.find("xdg_toplevel@"), std::string::npos);
  EXPECT_NE(log.find(".set_fullscreen("), std::string::npos);
  EXPECT_EQ(log.find("zxdg_toplevel_decoration_v1"), std::string::npos) << "a decoration asked of weston";
}


}  // namespace
}  // namespace e2e
