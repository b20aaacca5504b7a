// The layer surface of the wallpaper and the overlay (app/wayland_surfaces.cpp)
// on sway: where it is drawn, at which scale and size, how it ends, that it
// draws nothing while covered, and the overlay's end on the first input;
// and --root on Xwayland beside it.
#include "tests/wayland/wayland_fixture.h"

namespace e2e {
namespace {

TEST_F(WaylandTest, WallpaperShowsTheFunnelBehindTheWorkspaceAndAWindowCoversIt) {
  STEP_OR_SKIP(StartSway());
  ChildProcess& program = StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  EXPECT_TRUE(WaitForFunnel("wallpaper.png")) << lastReport_ << "\n" << Stderr();
  ASSERT_NO_FATAL_FAILURE(OpenWindowAndWaitForIt());
  EXPECT_TRUE(program.IsRunning());
}

// One process draws one output: the one named, and not the other.
TEST_F(WaylandTest, WallpaperDrawsOnTheOutputItNames) {
  STEP_OR_SKIP(StartSway());
  ToolOrFail({"swaymsg", "create_output"});
  StartProgram(Joined({"--wallpaper", "--output", "HEADLESS-2"}, kStillPlainLook));
  EXPECT_TRUE(WaitForFunnel("named_output.png", kOutputWidth, kOutputHeight, "HEADLESS-2"))
      << lastReport_ << "\n" << Stderr();
  // The other shows the compositor's own plain background.
  const Image other = Screenshot("HEADLESS-1");
  SavePng(other, artifacts_ / "other_output.png");
  EXPECT_GE(ShareOfCornerColour(other), kPlainShare) << "the other output: " << LookAtFunnel(other);
}

TEST_F(WaylandTest, AnOutputThatDoesNotExistIsNamedInOneLineWithThoseThatDo) {
  STEP_OR_SKIP(StartSway());
  ChildProcess& program = StartProgram({"--overlay", "--output", "DP-9"});
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1));
  EXPECT_EQ(Stderr(), "gravimorph: the Wayland compositor has no output named 'DP-9' (outputs: HEADLESS-1)\n");
}

// On an output of scale 2 the picture is drawn in the output's own pixels,
// not at half of them and blown up.
TEST_F(WaylandTest, WallpaperDrawsInTheOutputsPixelsAtItsScale) {
  STEP_OR_SKIP(StartSway());
  StartProgram(Joined({"--wallpaper"}, kStillPlainLook), {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("scale_1.png")) << lastReport_;
  ToolOrFail({"swaymsg", "output", "HEADLESS-1", "scale", "2"});
  const auto scaled = [&] { return ReadFile(ProgramErrPath()).find(".set_buffer_scale(2)") != std::string::npos; };
  EXPECT_TRUE(WaitUntil(scaled, kTimeout)) << "no wl_surface.set_buffer_scale(2) in the program's protocol log";
  EXPECT_TRUE(WaitForFunnel("scale_2.png")) << lastReport_;
}

// An output at scale 2 from the start, the only one or the one named beside
// one at scale 1: the surface takes its scale before the first picture is
// attached, so not even the first frames are drawn at half its pixels and
// blown up.
struct ScaledFromTheStart {
  const char* name;
  const char* configLine;
  std::vector<std::string> arguments;
  // The output drawn on, made while sway runs; empty: sway's only output.
  std::string madeOutput;
};

std::ostream& operator<<(std::ostream& out, const ScaledFromTheStart& scaled) { return out << scaled.name; }

class ScaledFromTheStartTest : public WaylandTest, public ::testing::WithParamInterface<ScaledFromTheStart> {};

TEST_P(ScaledFromTheStartTest, WallpaperDrawsItsFirstPictureAtTheOutputsScale) {
  const ScaledFromTheStart& scaled = GetParam();
  STEP_OR_SKIP(StartSway({scaled.configLine}));
  if (!scaled.madeOutput.empty()) ToolOrFail({"swaymsg", "create_output"});
  StartProgram(Joined(Joined({"--wallpaper"}, scaled.arguments), kStillPlainLook), {"WAYLAND_DEBUG=1"});
  EXPECT_TRUE(WaitForFunnel("scale_2.png", kOutputWidth, kOutputHeight, scaled.madeOutput)) << lastReport_;
  const std::string log = ReadFile(ProgramErrPath());
  const size_t firstPicture = log.find(".attach(");
  ASSERT_NE(firstPicture, std::string::npos) << "no picture attached in the program's protocol log";
  EXPECT_LT(log.find(".set_buffer_scale(2)"), firstPicture)
      << "the first picture was attached before wl_surface.set_buffer_scale(2)";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ScaledFromTheStartTest,
    ::testing::Values(ScaledFromTheStart{"OnlyOutput", "output HEADLESS-1 scale 2", {}, ""},
                      ScaledFromTheStart{"NamedOutput", "output HEADLESS-2 scale 2", {"--output", "HEADLESS-2"},
                                         "HEADLESS-2"}),
    [](const ::testing::TestParamInfo<ScaledFromTheStart>& info) { return std::string(info.param.name); });

TEST_F(WaylandTest, WallpaperFillsTheOutputAfterItsResize) {
  STEP_OR_SKIP(StartSway());
  StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  ASSERT_TRUE(WaitForFunnel("before_resize.png")) << lastReport_ << "\n" << Stderr();
  ToolOrFail({"swaymsg", "output", "HEADLESS-1", "resolution",
              std::to_string(kResizedWidth) + "x" + std::to_string(kResizedHeight)});
  EXPECT_TRUE(WaitForFunnel("after_resize.png", kResizedWidth, kResizedHeight)) << lastReport_ << "\n" << Stderr();
}

// sway's own XWayland is rootless, XWayland's default: it shows no root
// window, so --root there says so in one line and ends with 1 instead of
// drawing for no one. That X server lets in only the compositor's user, who
// runs the program; sway hands its display to what it runs.
TEST_F(WaylandTest, RootOnARootlessXwaylandSaysInOneLineThatNothingShowsIt) {
  if (!OnPath("Xwayland")) GTEST_SKIP() << "Xwayland is not installed (Debian package xwayland)";
  constexpr const char* kDisplayFile = "x-display";
  STEP_OR_SKIP(StartSway({"xwayland enable",
                          std::string("exec sh -c 'echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/") + kDisplayFile + "\"'"}));
  const std::string display = WaitForFirstLine(runtime_ / kDisplayFile, *compositor_);
  if (display.empty()) GTEST_SKIP() << "sway started no XWayland; see " << (artifacts_ / "compositor.log");

  ChildProcess& program = StartProgramAs(
      AsUser(*user_, {"env", "-u", "WAYLAND_DISPLAY", "-u", "XSCREENSAVER_WINDOW", "DISPLAY=" + display,
                      ProgramCopyForTheUser().string(), "--root"}),
      {});
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1)) << Stderr();
  const std::string message = Stderr();
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line: " << message;
  EXPECT_NE(message.find("X root window"), std::string::npos) << message;
  EXPECT_NE(message.find("WAYLAND_DISPLAY is set, --wallpaper draws on Wayland"), std::string::npos) << message;
}

// Without -rootless, XWayland shows its root as one window of the
// compositor's, and --root draws the picture there.
TEST_F(WaylandTest, RootOnAnXwaylandThatShowsItsRootDrawsThePictureThere) {
  if (!OnPath("Xwayland")) GTEST_SKIP() << "Xwayland is not installed (Debian package xwayland)";
  STEP_OR_SKIP(StartSway());
  // XWayland names its display on the descriptor given, here its output.
  const fs::path displayFile = artifacts_ / "xwayland.display";
  const int out = OpenLog(displayFile);
  const int log = OpenLog(artifacts_ / "xwayland.log");
  SpawnOptions options;
  options.argv = {"Xwayland", "-displayfd", "1", "-ac"};
  options.stdoutFd = out;
  options.stderrFd = log;
  options.environment = SessionEnvironment();
  clients_.push_back(std::make_unique<ChildProcess>(options));
  close(out);
  close(log);
  const std::string display = WaitForFirstLine(displayFile, *clients_.back());
  ASSERT_FALSE(display.empty()) << "XWayland named no display:\n" << ReadFile(artifacts_ / "xwayland.log");

  ChildProcess& program = StartProgramAs(
      Joined({"env", "-u", "WAYLAND_DISPLAY", "-u", "XSCREENSAVER_WINDOW", GravimorphBinary().string(), "--root"},
             kStillPlainLook),
      {"DISPLAY=:" + display});
  EXPECT_TRUE(WaitForScreen([](const Image& shot) { return ShowsFunnelAndCore(LookAtFunnel(shot)); },
                            "xwayland_root.png"))
      << lastReport_ << "\n" << Stderr();
  EXPECT_TRUE(program.IsRunning()) << Stderr();
}

// Outputs wider than GL's largest viewport (16384 x 16384 on llvmpipe). The
// wallpaper of one the driver can show is drawn as far as that viewport
// reaches, the funnel centred there, thousands of columns right of any
// ordinary output's width. One with a side beyond 32767 pixels ends the run
// with 1 and one line naming its size, though sway makes such an output.
struct WideOutput {
  const char* name;
  int width;
  int height;
  bool refused;
};

std::ostream& operator<<(std::ostream& out, const WideOutput& output) { return out << output.name; }

class WideOutputTest : public WaylandTest, public ::testing::WithParamInterface<WideOutput> {};

TEST_P(WideOutputTest, WallpaperIsDrawnAsFarAsGlReachesOrRefusedInOneLine) {
  const WideOutput& output = GetParam();
  STEP_OR_SKIP(StartSway());
  ToolOrFail({"swaymsg", "output", "HEADLESS-1", "resolution",
              std::to_string(output.width) + "x" + std::to_string(output.height)});
  ChildProcess& program = StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  if (output.refused) {
    EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1));
    EXPECT_TRUE(SaysWindowIsTooLarge(Stderr(), output.width, output.height)) << Stderr();
    return;
  }
  LitSpread spread;
  EXPECT_TRUE(WaitForScreen(
      [&](const Image& shot) {
        spread = LookAtLitSpread(shot);
        return shot.width == output.width && LiesBeyondTheFirstQuarter(spread);
      },
      "wide_output.png"))
      << spread << "\n" << Stderr();
  EXPECT_TRUE(program.IsRunning());
  EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WideOutputTest,
    ::testing::Values(WideOutput{"WiderThanGlDraws", 16400, 100, false},
                      WideOutput{"SideBeyond32767", 33000, 40, true}),
    [](const ::testing::TestParamInfo<WideOutput>& info) { return std::string(info.param.name); });

// Every way the wallpaper's life ends that a headless sway can bring about,
// with nothing printed: the stop signals within a second, each ending it by
// that same signal, and the compositor's end, with 0.
struct WallpaperEnding {
  const char* name;
  std::function<void(WaylandTest&, ChildProcess&)> end;
  Seconds bound;
  int endingSignal = 0;  // 0: it exits with 0 instead
};

std::ostream& operator<<(std::ostream& out, const WallpaperEnding& ending) { return out << ending.name; }

class WallpaperEndingTest : public WaylandTest, public ::testing::WithParamInterface<WallpaperEnding> {
 public:
  void StopTheCompositor() { compositor_->Signal(SIGTERM); }
};

TEST_P(WallpaperEndingTest, EndsAsAskedAndPrintsNothing) {
  STEP_OR_SKIP(StartSway());
  ChildProcess& program = StartProgram(Joined({"--wallpaper", "--output", "HEADLESS-1"}, kStillPlainLook));
  ASSERT_TRUE(WaitForFunnel("wallpaper.png")) << lastReport_ << "\n" << Stderr();
  GetParam().end(*this, program);
  const std::optional<int> status = program.WaitForExit(GetParam().bound);
  if (GetParam().endingSignal != 0) {
    EXPECT_EQ(program.EndingSignal(), GetParam().endingSignal) << "exit code " << status.value_or(-1) << Stderr();
  } else {
    EXPECT_EQ(status, std::optional<int>(0)) << Stderr();
  }
  EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WallpaperEndingTest,
    ::testing::Values(
        WallpaperEnding{"Sigterm", [](WaylandTest&, ChildProcess& p) { p.Signal(SIGTERM); }, kPromptExit, SIGTERM},
        WallpaperEnding{"Sigint", [](WaylandTest&, ChildProcess& p) { p.Signal(SIGINT); }, kPromptExit, SIGINT},
        WallpaperEnding{"Sighup", [](WaylandTest&, ChildProcess& p) { p.Signal(SIGHUP); }, kPromptExit, SIGHUP},
        WallpaperEnding{"CompositorGone",
                        [](WaylandTest& t, ChildProcess&) {
                          static_cast<WallpaperEndingTest&>(t).StopTheCompositor();
                        },
                        kTimeout}),
    [](const ::testing::TestParamInfo<WallpaperEnding>& info) { return std::string(info.param.name); });

// Covered by a full-screen window, the wallpaper gets no frame callbacks and
// draws nothing, while the window above it goes on drawing frames.
TEST_F(WaylandTest, WallpaperCoveredByAFullScreenWindowDrawsNoFrames) {
  STEP_OR_SKIP(StartSway());
  StartProgram(Joined({"--wallpaper"}, kStillPlainLook), {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("wallpaper.png")) << lastReport_ << "\n" << Stderr();
  const int drawnWhileCovered = ProgramFramesWhileAWindowDrawsOverIt("covered.png");
  RecordProperty("frames_while_covered", drawnWhileCovered);
  EXPECT_LE(drawnWhileCovered, kHandfulOfFrames);
}

// The frame cap holds on Wayland too, the one --max-fps names and the
// default one, on an output that asks for 240 frames a second: counted from
// the commits' own times over four seconds. Only an upper bound holds on
// every machine.
struct FrameCap {
  const char* name;
  std::vector<std::string> arguments;
  int cap;
  // None: the stand-alone window, full screen.
  std::vector<std::string> role = {"--wallpaper"};
};

std::ostream& operator<<(std::ostream& out, const FrameCap& cap) { return out << cap.name; }

class WaylandFrameCapTest : public WaylandTest, public ::testing::WithParamInterface<FrameCap> {};

TEST_P(WaylandFrameCapTest, WallpaperFramesStayWithinTheCap) {
  constexpr int kFastWidth = 320;
  constexpr int kFastHeight = 240;
  constexpr const char* kFastMode = "320x240@240Hz";
  constexpr double kCountedMs = 4000;
  // One frame for the fencepost and one that ran late and bunched.
  constexpr int kAllowance = 2;
  const int cap = GetParam().cap;
  STEP_OR_SKIP(StartSway());
  ToolOrFail({"swaymsg", "output", "HEADLESS-1", "mode", kFastMode});
  StartProgram(Joined(Joined(GetParam().role, GetParam().arguments), kStillPlainLook), {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("wallpaper.png", kFastWidth, kFastHeight)) << lastReport_;
  const size_t first = CommitTimes(ProgramErrPath()).size();
  std::vector<double> times;
  ASSERT_TRUE(WaitUntil(
      [&] {
        times = CommitTimes(ProgramErrPath());
        return times.size() > first && times.back() > times[first] + kCountedMs;
      },
      kTimeout));
  const long counted = std::count_if(times.begin() + static_cast<std::ptrdiff_t>(first), times.end(),
                                     [&](double t) { return t - times[first] <= kCountedMs; });
  std::cout << counted << " frames in " << kCountedMs << " ms, capped at " << cap << "\n";
  EXPECT_LE(counted, cap * static_cast<long>(kCountedMs) / 1000 + kAllowance);
}

INSTANTIATE_TEST_SUITE_P(
    Caps, WaylandFrameCapTest,
    ::testing::Values(FrameCap{"MaxFps", {"--max-fps", "10"}, 10},
                      // 60, or lower on a software renderer.
                      FrameCap{"Default", {}, 60},
                      // The window's cap is the X11 window's: none unless given.
                      FrameCap{"WindowMaxFps", {"--max-fps", "10"}, 10, {}}),
    [](const ::testing::TestParamInfo<FrameCap>& info) { return std::string(info.param.name); });

// The first sign of the user ends the overlay, with the fade, whatever it is.
struct OverlayInput {
  const char* name;
  std::vector<std::vector<std::string>> commands;
};

std::ostream& operator<<(std::ostream& out, const OverlayInput& input) { return out << input.name; }

class OverlayTest : public WaylandTest, public ::testing::WithParamInterface<OverlayInput> {};

TEST_P(OverlayTest, CoversTheWindowsAndEndsWithZeroAfterTheFirstInput) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  ASSERT_NO_FATAL_FAILURE(OpenWindowAndWaitForIt());
  ChildProcess& program = StartProgram(Joined({"--overlay"}, kStillPlainLook));
  ASSERT_TRUE(WaitForFunnel("overlay.png")) << lastReport_ << "\n" << Stderr();
  const double brightness = MeanBrightness(Screenshot(), {0, 0, kOutputWidth, kOutputHeight});
  for (const auto& command : GetParam().commands) ASSERT_NO_FATAL_FAILURE(ToolOrFail(command));
  // The fade takes seconds of frames, far longer than a screenshot.
  double fading = brightness;
  EXPECT_TRUE(WaitUntil(
      [&] {
        fading = MeanBrightness(Screenshot(), {0, 0, kOutputWidth, kOutputHeight});
        return fading < brightness * kFadedShare || !program.IsRunning();
      },
      kTimeout))
      << "mean brightness " << fading << " of " << brightness;
  EXPECT_LT(fading, brightness * kFadedShare) << "the program ended without a fade seen";
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0)) << Stderr();
  EXPECT_TRUE(WaitForScreen(ShowsWindowNotScene, "after_overlay.png")) << lastReport_;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, OverlayTest,
    ::testing::Values(OverlayInput{"Key", {{"wtype", "x"}}},
                      OverlayInput{"PointerMove", {{"swaymsg", "seat", "-", "cursor", "move", "40", "30"}}},
                      OverlayInput{"PointerMoveAlongOneAxis", {{"swaymsg", "seat", "-", "cursor", "move", "40", "0"}}},
                      OverlayInput{"Click",
                                   {{"swaymsg", "seat", "-", "cursor", "press", "button1"},
                                    {"swaymsg", "seat", "-", "cursor", "release", "button1"}}}),
    [](const ::testing::TestParamInfo<OverlayInput>& info) { return std::string(info.param.name); });

// Later input does not start the fade afresh: with the pointer moved every
// quarter second, far more often than a fade lasts, the overlay still ends,
// within a few fades' worth of frames of the first move. A fade restarted by
// every move would never end while the moves go on.
TEST_F(WaylandTest, OverlayEndsOneFadeAfterTheFirstOfManyMoves) {
  constexpr int kFps = 60;
  // The fade's length in the program's own frame time, of which each frame at
  // --max-fps kFps takes at least 1 / kFps.
  constexpr double kFadeSeconds = 1.8;
  constexpr int kFades = 3;
  constexpr Seconds kMoveInterval{0.25};
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  ChildProcess& program =
      StartProgram(Joined({"--overlay", "--max-fps", std::to_string(kFps)}, kStillPlainLook), {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForFunnel("overlay.png")) << lastReport_;
  const int framesBeforeTheMoves = CountCommits(ProgramErrPath());
  int moves = 0;
  std::string failedMove;
  const bool ended = WaitUntil(
      [&] {
        if (!program.IsRunning()) return true;
        // To and fro along one axis, so that the pointer stays on the output;
        // "--" keeps swaymsg from reading the step back as an option.
        const std::string step = moves++ % 2 == 0 ? "40" : "-40";
        const CommandResult move = Tool({"swaymsg", "--", "seat", "-", "cursor", "move", step, "0"});
        if (move.exitCode != 0 && failedMove.empty()) failedMove = move.out + move.err;
        return false;
      },
      kTimeout, kMoveInterval);
  EXPECT_EQ(failedMove, "") << "a move of the pointer failed";
  ASSERT_TRUE(ended) << "the overlay still ran after " << moves << " moves of the pointer";
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0));
  const int framesOfTheMoves = CountCommits(ProgramErrPath()) - framesBeforeTheMoves;
  std::cout << framesOfTheMoves << " frames from the first move on, " << moves << " moves\n";
  EXPECT_LE(framesOfTheMoves, static_cast<int>(kFades * kFadeSeconds * kFps));
}


}  // namespace
}  // namespace e2e
