// Every output at once, as the user sees it (app/wayland_supervisor.cpp):
// each output's own picture, its seed, outputs plugged in and unplugged,
// the run's end and the overlay's input on one output fading all.
#include "tests/wayland/wayland_fixture.h"

namespace e2e {
namespace {

// --- Every output ------------------------------------------------------------

// One process covers every output the compositor has, and follows them as
// they come and go: each output gets the whole picture at its own size and
// scale, from a drawing process of its own.
class EveryOutputTest : public WaylandTest {
 protected:
  struct Shown {
    std::string output;
    int width;
    int height;
  };

  // sway's second and third outputs, made while it runs, as a monitor that
  // is plugged in: the second 1024 x 768, the third at scale 2.
  void StartSwayWithThreeOutputs() {
    STEP_OR_SKIP(StartSway());
    ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
    ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
    ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "output", "HEADLESS-2", "resolution", "1024x768"}));
    ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "output", "HEADLESS-3", "resolution", "800x600", "scale", "2"}));
  }

  bool WaitForFunnels(const std::vector<Shown>& outputs, const std::string& prefix) {
    bool all = true;
    for (const Shown& shown : outputs) {
      const bool seen = WaitForFunnel(prefix + "_" + shown.output + ".png", shown.width, shown.height, shown.output);
      if (!seen) ADD_FAILURE() << shown.output << " shows no funnel: " << lastReport_ << "\n" << Stderr();
      all = all && seen;
    }
    return all;
  }

  static bool AllGone(const std::vector<pid_t>& pids) {
    return std::none_of(pids.begin(), pids.end(), [](pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); });
  }

  bool WaitForDrawingProcesses(ChildProcess& program, size_t count) {
    return WaitUntil([&] { return ChildrenOf(program.Pid()).size() == count; }, kTimeout);
  }

  // How far apart two pictures of one size are: the mean difference of
  // their channels, 0 to 255.
  static double MeanDifference(const Image& one, const Image& other) {
    if (one.width != other.width || one.height != other.height) return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < one.rgb.size(); ++i) sum += std::abs(one.rgb[i] - other.rgb[i]);
    return sum / static_cast<double>(one.rgb.size());
  }
};

TEST_F(EveryOutputTest, EachOutputShowsTheWholePictureAtItsOwnSizeAndScale) {
  STEP_OR_SKIP(StartSwayWithThreeOutputs());
  ChildProcess& program = StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  EXPECT_TRUE(WaitForFunnels({{"HEADLESS-1", 800, 600}, {"HEADLESS-2", 1024, 768}, {"HEADLESS-3", 800, 600}},
                             "wallpaper"));
  EXPECT_TRUE(WaitForDrawingProcesses(program, 3)) << ChildrenOf(program.Pid()).size() << " drawing processes";
  EXPECT_EQ(Stderr(), "");
}

// Each output a picture of its own, from its own start, unless --seed makes
// them all alike. Held still, the same seed draws the same picture on two
// outputs of one size.
struct SeedCase {
  const char* name;
  std::vector<std::string> arguments;
  bool alike;
};

std::ostream& operator<<(std::ostream& out, const SeedCase& c) { return out << c.name; }

class OutputSeedTest : public EveryOutputTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(OutputSeedTest, TwoOutputsDifferUnlessTheSeedIsGiven) {
  // Pictures drawn alike; a few pixels at most may round otherwise.
  constexpr double kAlikeDifference = 1.0;
  // Another view of the funnel, in other colours, differs by far more.
  constexpr double kOtherDifference = 10.0;
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  StartProgram(Joined({"--wallpaper", "--paused", "--no-textures"}, GetParam().arguments));
  const auto lit = [](const Image& shot) { return LookAtFunnel(shot).litShare > 0.05; };
  ASSERT_TRUE(WaitForScreen(lit, "output_1.png", "HEADLESS-1")) << lastReport_ << "\n" << Stderr();
  ASSERT_TRUE(WaitForScreen(lit, "output_2.png", "HEADLESS-2")) << lastReport_ << "\n" << Stderr();
  double difference = 0.0;
  WaitUntil(
      [&] {
        const Image one = Screenshot("HEADLESS-1");
        const Image other = Screenshot("HEADLESS-2");
        difference = MeanDifference(one, other);
        SavePng(one, artifacts_ / "compared_1.png");
        SavePng(other, artifacts_ / "compared_2.png");
        return GetParam().alike ? difference < kAlikeDifference : difference > kOtherDifference;
      },
      kTimeout, Seconds(0.5));
  std::cout << "mean difference between the outputs' pictures: " << difference << "\n";
  if (GetParam().alike) {
    EXPECT_LT(difference, kAlikeDifference);
  } else {
    EXPECT_GT(difference, kOtherDifference);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, OutputSeedTest,
    ::testing::Values(SeedCase{"NoSeed", {}, false}, SeedCase{"Seed3", {"--seed", "3"}, true}),
    [](const ::testing::TestParamInfo<SeedCase>& info) { return std::string(info.param.name); });

TEST_F(EveryOutputTest, AnOutputPluggedInWhileItRunsIsDrawnOn) {
  STEP_OR_SKIP(StartSway());
  ChildProcess& program = StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  ASSERT_TRUE(WaitForFunnels({{"HEADLESS-1", 800, 600}}, "before"));
  const auto plugged = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  EXPECT_TRUE(WaitForFunnels({{"HEADLESS-2", 800, 600}}, "plugged"));
  // For the notes, never asserted: a slow machine may take longer.
  std::cout << "drawn on the new output after "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - plugged).count() << " s\n";
  EXPECT_TRUE(program.IsRunning());
  EXPECT_EQ(Stderr(), "");
}

TEST_F(EveryOutputTest, OutputGivenTwiceCoversThoseTwoOnly) {
  STEP_OR_SKIP(StartSwayWithThreeOutputs());
  ChildProcess& program =
      StartProgram(Joined({"--wallpaper", "--output", "HEADLESS-1", "--output", "HEADLESS-3"}, kStillPlainLook));
  ASSERT_TRUE(WaitForFunnels({{"HEADLESS-1", 800, 600}, {"HEADLESS-3", 800, 600}}, "named"));
  EXPECT_TRUE(WaitForDrawingProcesses(program, 2));
  const Image other = Screenshot("HEADLESS-2");
  SavePng(other, artifacts_ / "not_named_HEADLESS-2.png");
  EXPECT_GE(ShareOfCornerColour(other), kPlainShare) << "HEADLESS-2: " << LookAtFunnel(other);
}

// An output turned off or unplugged while the wallpaper runs: the other goes
// on drawing, without a word. sway 1.7 keeps a disabled output's wl_output,
// so only `unplug` (sway 1.8 on) takes it from the clients: its drawing
// process ends, and with no output left the wallpaper waits for the next.
struct OutputLoss {
  const char* name;
  const char* subcommand;
  bool takesTheOutput;
};

std::ostream& operator<<(std::ostream& out, const OutputLoss& loss) { return out << loss.name; }

class OutputLossTest : public EveryOutputTest, public ::testing::WithParamInterface<OutputLoss> {
 protected:
  void LoseOutput(const std::string& output) {
    const CommandResult result = Tool({"swaymsg", "output", output, GetParam().subcommand});
    if (result.out.find("Invalid output subcommand") != std::string::npos) {
      GTEST_SKIP() << "this sway cannot " << GetParam().subcommand << " an output: " << result.out;
    }
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  }
};

TEST_P(OutputLossTest, TheOtherOutputGoesOnAndTheWallpaperWaitsForTheNext) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  // Not paused: the camera moves on while the output draws.
  ChildProcess& program = StartProgram({"--wallpaper", "--seed", "0", "--no-textures"});
  ASSERT_TRUE(WaitForFunnels({{"HEADLESS-1", 800, 600}, {"HEADLESS-2", 800, 600}}, "both"));
  ASSERT_TRUE(WaitForDrawingProcesses(program, 2));
  const std::vector<pid_t> before = ChildrenOf(program.Pid());

  STEP_OR_SKIP(LoseOutput("HEADLESS-2"));
  if (GetParam().takesTheOutput) {
    EXPECT_TRUE(WaitForDrawingProcesses(program, 1)) << ChildrenOf(program.Pid()).size() << " drawing processes";
  }
  // Still drawing: the view moves on from one screenshot to the next.
  const Image first = Screenshot("HEADLESS-1");
  EXPECT_TRUE(WaitUntil([&] { return MeanDifference(first, Screenshot("HEADLESS-1")) > 0.0; }, kTimeout));
  EXPECT_TRUE(program.IsRunning());
  EXPECT_EQ(Stderr(), "");
  if (!GetParam().takesTheOutput) return;

  STEP_OR_SKIP(LoseOutput("HEADLESS-1"));
  EXPECT_TRUE(WaitForDrawingProcesses(program, 0));
  EXPECT_TRUE(WaitUntil([&] { return AllGone(before); }, kTimeout));
  EXPECT_TRUE(program.IsRunning()) << "the wallpaper ended with no output left";
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  EXPECT_TRUE(WaitForFunnels({{"HEADLESS-3", 800, 600}}, "next"));
  EXPECT_TRUE(program.IsRunning());
  EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Losses, OutputLossTest,
    ::testing::Values(OutputLoss{"Disabled", "disable", false}, OutputLoss{"Unplugged", "unplug", true}),
    [](const ::testing::TestParamInfo<OutputLoss>& info) { return std::string(info.param.name); });

// The ends of the run with two outputs drawn: a stop signal to the process
// started ends every drawing process and then it by that signal; the
// compositor's end ends each drawing process and then it, with 0.
struct EveryOutputEnding {
  const char* name;
  bool stopTheCompositor;
};

std::ostream& operator<<(std::ostream& out, const EveryOutputEnding& ending) { return out << ending.name; }

class EveryOutputEndingTest : public EveryOutputTest, public ::testing::WithParamInterface<EveryOutputEnding> {};

TEST_P(EveryOutputEndingTest, NoDrawingProcessOutlivesTheRun) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  ChildProcess& program = StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  ASSERT_TRUE(WaitForFunnels({{"HEADLESS-1", 800, 600}, {"HEADLESS-2", 800, 600}}, "both"));
  ASSERT_TRUE(WaitForDrawingProcesses(program, 2));
  const std::vector<pid_t> drawing = ChildrenOf(program.Pid());
  if (GetParam().stopTheCompositor) {
    compositor_->Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0)) << Stderr();
  } else {
    program.Signal(SIGTERM);
    program.WaitForExit(kPromptExit);
    EXPECT_EQ(program.EndingSignal(), std::optional<int>(SIGTERM)) << Stderr();
  }
  EXPECT_TRUE(AllGone(drawing)) << "a drawing process outlived the program";
  EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EveryOutputEndingTest,
    ::testing::Values(EveryOutputEnding{"Sigterm", false}, EveryOutputEnding{"CompositorGone", true}),
    [](const ::testing::TestParamInfo<EveryOutputEnding>& info) { return std::string(info.param.name); });

// The user back on any output ends the overlay on all of them, together.
struct EveryOutputInput {
  const char* name;
  std::vector<std::string> command;
};

std::ostream& operator<<(std::ostream& out, const EveryOutputInput& input) { return out << input.name; }

class OverlayOnEveryOutputTest : public EveryOutputTest, public ::testing::WithParamInterface<EveryOutputInput> {};

TEST_P(OverlayOnEveryOutputTest, InputOnOneFadesBothAndEndsWithZero) {
  STEP_OR_SKIP(StartSway());
  ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
  ASSERT_NO_FATAL_FAILURE(OpenWindowAndWaitForIt());
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  // The second output lies right of the first; the pointer waits there.
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "seat", "-", "cursor", "set", "1200", "300"}));
  ChildProcess& program = StartProgram(Joined({"--overlay"}, kStillPlainLook));
  ASSERT_TRUE(WaitForFunnels({{"HEADLESS-1", 800, 600}, {"HEADLESS-2", 800, 600}}, "overlay"));
  ASSERT_TRUE(WaitForDrawingProcesses(program, 2));
  const std::vector<pid_t> drawing = ChildrenOf(program.Pid());
  const Box whole{0, 0, kOutputWidth, kOutputHeight};
  const double first = MeanBrightness(Screenshot("HEADLESS-1"), whole);
  const double second = MeanBrightness(Screenshot("HEADLESS-2"), whole);
  ASSERT_NO_FATAL_FAILURE(ToolOrFail(GetParam().command));
  bool firstFaded = false;
  bool secondFaded = false;
  WaitUntil(
      [&] {
        if (!program.IsRunning()) return true;
        firstFaded = firstFaded || MeanBrightness(Screenshot("HEADLESS-1"), whole) < first * kFadedShare;
        secondFaded = secondFaded || MeanBrightness(Screenshot("HEADLESS-2"), whole) < second * kFadedShare;
        return firstFaded && secondFaded;
      },
      kTimeout);
  EXPECT_TRUE(firstFaded) << "HEADLESS-1 did not fade";
  EXPECT_TRUE(secondFaded) << "HEADLESS-2 did not fade";
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(0)) << Stderr();
  EXPECT_TRUE(WaitUntil([&] { return AllGone(drawing); }, kTimeout)) << "a drawing process is left running";
  EXPECT_TRUE(WaitForScreen(ShowsWindowNotScene, "after_overlay.png", "HEADLESS-1")) << lastReport_;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, OverlayOnEveryOutputTest,
    ::testing::Values(EveryOutputInput{"PointerMoveOnTheSecond", {"swaymsg", "seat", "-", "cursor", "move", "40", "30"}},
                      EveryOutputInput{"Key", {"wtype", "x"}}),
    [](const ::testing::TestParamInfo<EveryOutputInput>& info) { return std::string(info.param.name); });


}  // namespace
}  // namespace e2e
