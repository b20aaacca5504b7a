// The supervisor of the drawing processes (`--wallpaper` and `--overlay` on
// every output) against sway on its headless backend, run as an unprivileged
// user: stops at any moment of the start, outputs named before they come,
// the drawing processes' names and ends as the user sees them, and the idle
// saver's line under the real swayidle.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"
#include "tests/support/test_user.h"
#include "tests/wayland/wayland_fixture.h"
#include "tools/png_image.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr Seconds kTimeout{60};
// Far longer than any stop takes: a run still going after it has hung.
constexpr Seconds kStopTimeout{30};

int OpenLog(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path.string());
  return fd;
}

// A headless sway of its own for each case, as the unprivileged test user,
// with the outputs it is given at its start, each 640 x 480, and the
// program run beside it as the test's own user.
class SupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override { artifacts_ = ArtifactDirForCurrentTest(); }

  void TearDown() override {
    program_.reset();
    clients_.clear();
    compositor_.reset();
    if (!work_.empty()) fs::remove_all(work_);
  }

  void StartSway(int outputs, const std::vector<std::string>& programs = {}) {
    for (const std::string& program : Joined({"sway", "swaymsg", "grim"}, programs)) {
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (Debian package " << program << ")";
    }
    std::string whyNot;
    const std::optional<TestUser> user = FindUnprivilegedUser(whyNot);
    if (!user) GTEST_SKIP() << "cannot run sway as an unprivileged user: " << whyNot;
    work_ = MakeReadableTempFolder("gravimorph-supervisor");
    ASSERT_FALSE(work_.empty());
    runtime_ = work_ / "runtime";
    ASSERT_TRUE(MakeFolderOwnedBy(*user, runtime_));
    fs::permissions(runtime_, fs::perms::owner_all);
    const fs::path config = work_ / "sway.conf";
    std::ofstream configFile(config);
    for (int i = 1; i <= kMostOutputs; ++i) configFile << "output HEADLESS-" << i << " resolution 640x480\n";
    configFile << "xwayland disable\n";
    configFile.close();
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const int log = OpenLog(artifacts_ / "compositor.log");
    SpawnOptions options;
    options.argv = AsUser(*user, {"env", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY", "-u", "SWAYSOCK", "sway", "-c",
                                  config.string()});
    options.workingDirectory = work_;
    options.stdoutFd = log;
    options.stderrFd = log;
    options.environment = {"XDG_RUNTIME_DIR=" + runtime_.string(), "HOME=" + work_.string(), kPlainPath,
                           "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    compositor_ = std::make_unique<ChildProcess>(options);
    close(log);
    ASSERT_TRUE(WaitUntil(
        [&] {
          FindSockets();
          return (!socket_.empty() && !swaySocket_.empty() && Tool({"swaymsg", "-t", "get_outputs"}).exitCode == 0) ||
                 !compositor_->IsRunning();
        },
        kTimeout));
    ASSERT_TRUE(compositor_->IsRunning()) << "sway ended:\n" << ReadWholeFile(artifacts_ / "compositor.log");
    for (int i = 1; i < outputs; ++i) ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  }

  std::vector<std::string> SessionEnvironment() const {
    return {"WAYLAND_DISPLAY=" + socket_.string(), "SWAYSOCK=" + swaySocket_.string()};
  }

  CommandResult Tool(const std::vector<std::string>& argv) const {
    return RunCommand(Joined(Joined({"env"}, SessionEnvironment()), argv), "", kTimeout);
  }

  void ToolOrFail(const std::vector<std::string>& argv) const {
    const CommandResult result = Tool(argv);
    ASSERT_EQ(result.exitCode, 0) << argv.front() << " failed: " << result.out << result.err;
  }

  ChildProcess& StartProgram(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment = {}) {
    program_ = StartInSession(Joined({GravimorphBinary().string()}, arguments), "gravimorph", environment);
    return *program_;
  }

  // A program of the session, its output in NAME.out and NAME.err.
  std::unique_ptr<ChildProcess> StartInSession(const std::vector<std::string>& argv, const std::string& name,
                                               const std::vector<std::string>& environment = {}) const {
    const int out = OpenLog(artifacts_ / (name + ".out"));
    const int err = OpenLog(artifacts_ / (name + ".err"));
    SpawnOptions options;
    options.argv = argv;
    options.workingDirectory = DefaultDataDir();
    options.stdoutFd = out;
    options.stderrFd = err;
    options.environment = Joined(SessionEnvironment(), environment);
    auto process = std::make_unique<ChildProcess>(options);
    close(out);
    close(err);
    return process;
  }

  std::string Stderr() const { return ReadWholeFile(artifacts_ / "gravimorph.err"); }

  bool WaitForDrawingProcesses(ChildProcess& program, size_t count) const {
    return WaitUntil([&] { return ChildrenOf(program.Pid()).size() == count; }, kTimeout);
  }

  // The output shows the program's picture all over: lit, with none of
  // sway's grey. Gives up once the program has ended.
  bool WaitForPicture(const std::string& output) const {
    const fs::path shot = artifacts_ / (output + ".png");
    FunnelReport report;
    const bool seen = WaitUntil(
        [&] {
          if (!program_->IsRunning()) return true;
          if (Tool({"grim", "-o", output, shot.string()}).exitCode != 0) return false;
          RgbImage png;
          std::string error;
          if (!ReadPng(shot.string(), png, error)) return false;
          const Image image{png.width, png.height, png.rgb};
          const Box whole{0, 0, image.width, image.height};
          const int bare = FindPixels(image, whole, [](std::uint32_t rgb) { return rgb == kSwayBackground; }).count;
          report = LookAtFunnel(image);
          return ShowsFunnelAndCore(report) && bare <= kBareShare * image.width * image.height;
        },
        kTimeout, Seconds(0.25));
    if (!seen || !program_->IsRunning()) ADD_FAILURE() << output << " shows no picture: " << report;
    return seen && program_->IsRunning();
  }

  static constexpr int kMostOutputs = 4;
  fs::path artifacts_;
  fs::path work_;
  fs::path runtime_;
  fs::path socket_;
  fs::path swaySocket_;
  std::unique_ptr<ChildProcess> compositor_;
  std::unique_ptr<ChildProcess> program_;
  std::vector<std::unique_ptr<ChildProcess>> clients_;

 private:
  void FindSockets() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtime_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket_ = entry.path();
      if (name.rfind("sway-ipc.", 0) == 0) swaySocket_ = entry.path();
    }
  }
};

// A step that may skip the case: the skip ends the step, and this ends the
// case too.
#define STEP_OR_SKIP(step)       \
  ASSERT_NO_FATAL_FAILURE(step); \
  if (IsSkipped()) return

// --- A stop during the start ---------------------------------------------

// How many stops the case makes: GRAVIMORPH_EARLY_STOPS, for a longer
// measurement (bench/early_stop.sh), or enough to catch a stop that one
// start in ten loses.
int StopsToMake() {
  constexpr int kStops = 40;
  const char* asked = std::getenv("GRAVIMORPH_EARLY_STOPS");
  return asked && std::atoi(asked) > 0 ? std::atoi(asked) : kStops;
}

// Waits, looking every few microseconds, until the process has a child: the
// first drawing process, just forked. Gives up after a second, by which the
// start has gone past its forks anyway.
void AwaitFirstChild(pid_t parent) {
  const std::string children = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  const auto limit = Clock::now() + std::chrono::seconds(1);
  while (ReadWholeFile(children).empty() && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// SIGTERM during the start on three outputs, 2 to 15 ms after it, or the
// moment the first drawing process is forked, as its siblings are being
// started: every time, each of them ends and the supervisor ends by the
// signal. A run that does not end is counted, and killed with its drawing
// processes, so that the count covers every stop. The wallpaper and the
// overlay start their drawing processes alike.
class EarlyStopTest : public SupervisorTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EarlyStopTest, AStopAtAnyMomentOfTheStartEndsEveryProcessAndTheRunByIt) {
  constexpr int kFirstOffsetMs = 2;
  constexpr int kOffsets = 14;
  STEP_OR_SKIP(StartSway(3));
  const int stops = StopsToMake();
  int hangs[2] = {0, 0};
  int otherEnds = 0;
  for (int i = 0; i < stops; ++i) {
    const bool atTheFirstFork = i % 2 == 1;
    const int offsetMs = kFirstOffsetMs + i / 2 % kOffsets;
    const std::string when = atTheFirstFork ? "at the first fork" : "at " + std::to_string(offsetMs) + " ms";
    ChildProcess& program = StartProgram(Joined({GetParam()}, kStillPlainLook));
    if (atTheFirstFork) {
      AwaitFirstChild(program.Pid());
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(offsetMs));
    }
    program.Signal(SIGTERM);
    if (!program.WaitForExit(kStopTimeout)) {
      ++hangs[atTheFirstFork];
      std::cout << "stop " << i << " " << when << ": still running with " << ChildrenOf(program.Pid()).size()
                << " drawing processes\n";
      for (pid_t child : ChildrenOf(program.Pid())) kill(child, SIGKILL);
      program.Kill();
      continue;
    }
    if (program.EndingSignal() != std::optional<int>(SIGTERM)) {
      ++otherEnds;
      std::cout << "stop " << i << " " << when << ": ended with " << program.WaitForExit(kTimeout).value_or(-1)
                << ": " << Stderr() << "\n";
    }
  }
  std::cout << "hangs: " << hangs[0] << " of " << (stops + 1) / 2 << " stops 2 to 15 ms after the start, "
            << hangs[1] << " of " << stops / 2 << " at the first fork; " << otherEnds << " other ends\n";
  RecordProperty("hangs", hangs[0] + hangs[1]);
  EXPECT_EQ(hangs[0] + hangs[1], 0);
  EXPECT_EQ(otherEnds, 0);
}

INSTANTIATE_TEST_SUITE_P(Roles, EarlyStopTest, ::testing::Values("--wallpaper", "--overlay"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param.substr(2); });

// --- The drawing processes as the user sees them -------------------------

// Each output's drawing process carries the program's name, which top, ps
// and pgrep show, not the "exe" of the path it is started through.
TEST_F(SupervisorTest, TheDrawingProcessesCarryTheProgramsName) {
  STEP_OR_SKIP(StartSway(3, {"pgrep"}));
  ChildProcess& program = StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  for (const char* output : {"HEADLESS-1", "HEADLESS-2", "HEADLESS-3"}) ASSERT_TRUE(WaitForPicture(output));
  const std::vector<pid_t> drawing = ChildrenOf(program.Pid());
  ASSERT_EQ(drawing.size(), 3u);
  const CommandResult found =
      RunCommand({"pgrep", "-x", "-P", std::to_string(program.Pid()), "gravimorph"}, "", kTimeout);
  std::string names;
  for (pid_t pid : drawing) names += ReadWholeFile("/proc/" + std::to_string(pid) + "/comm");
  EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 3) << "pgrep found:\n"
                                                                     << found.out << "the names:\n"
                                                                     << names;
  EXPECT_EQ(Stderr(), "");
}

// A drawing process killed by a signal other than a stop ends the run with
// 1, and one line names its output and the signal.
struct Killing {
  const char* name;
  int signal;
  const char* line;
};

std::ostream& operator<<(std::ostream& out, const Killing& killing) { return out << killing.name; }

class KilledDrawingProcessTest : public SupervisorTest, public ::testing::WithParamInterface<Killing> {};

TEST_P(KilledDrawingProcessTest, EndsTheRunWithOneAndALineNamingTheOutputAndTheSignal) {
  STEP_OR_SKIP(StartSway(1));
  ChildProcess& program = StartProgram(Joined({"--wallpaper"}, kStillPlainLook));
  ASSERT_TRUE(WaitForPicture("HEADLESS-1"));
  const std::vector<pid_t> drawing = ChildrenOf(program.Pid());
  ASSERT_EQ(drawing.size(), 1u);
  kill(drawing.front(), GetParam().signal);
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1));
  EXPECT_EQ(Stderr(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KilledDrawingProcessTest,
    ::testing::Values(Killing{"Sigkill", SIGKILL,
                              "gravimorph: the drawing process of output 'HEADLESS-1' was killed by signal 9 "
                              "(Killed)\n"},
                      Killing{"Sigusr2", SIGUSR2,
                              "gravimorph: the drawing process of output 'HEADLESS-1' was killed by signal 12 "
                              "(User defined signal 2)\n"}),
    [](const ::testing::TestParamInfo<Killing>& info) { return std::string(info.param.name); });

// --- Outputs named ------------------------------------------------------------

// A named output is a filter, as swaybg's -o is: the wallpaper waits for an
// output named before it is plugged in and draws on it once it comes; "*"
// names every output. Each case starts with HEADLESS-1 alone and plugs in
// HEADLESS-2 once the program has had the outputs' names.
struct OutputFilter {
  const char* name;
  std::vector<std::string> arguments;
  // Those drawn on once HEADLESS-2 has come.
  std::vector<std::string> drawn;
};

std::ostream& operator<<(std::ostream& out, const OutputFilter& filter) { return out << filter.name; }

class OutputFilterTest : public SupervisorTest, public ::testing::WithParamInterface<OutputFilter> {};

// The lines of the protocol log (WAYLAND_DEBUG) that end a round trip: the
// supervisor's second one brings the outputs' names.
int RoundTripsAnswered(const std::string& log) {
  int count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("wl_callback@") != std::string::npos && line.find(".done(") != std::string::npos) ++count;
  }
  return count;
}

TEST_P(OutputFilterTest, TheWallpaperWaitsForTheOutputsNamedAndDrawsOnThemOnceTheyCome) {
  STEP_OR_SKIP(StartSway(1));
  ChildProcess& program =
      StartProgram(Joined(Joined({"--wallpaper"}, GetParam().arguments), kStillPlainLook), {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitUntil([&] { return RoundTripsAnswered(Stderr()) >= 2 || !program.IsRunning(); }, kTimeout));
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "create_output"}));
  for (const std::string& output : GetParam().drawn) EXPECT_TRUE(WaitForPicture(output));
  EXPECT_TRUE(WaitForDrawingProcesses(program, GetParam().drawn.size()))
      << ChildrenOf(program.Pid()).size() << " drawing processes";
  EXPECT_TRUE(program.IsRunning());
  const std::string said = Stderr();
  EXPECT_EQ(said.find("gravimorph:"), std::string::npos) << said.substr(said.find("gravimorph:"));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, OutputFilterTest,
    ::testing::Values(OutputFilter{"NotPluggedInYet", {"--output", "HEADLESS-2"}, {"HEADLESS-2"}},
                      OutputFilter{"OneHereOneToCome",
                                   {"--output", "HEADLESS-2", "--output", "HEADLESS-1"},
                                   {"HEADLESS-1", "HEADLESS-2"}},
                      OutputFilter{"Star", {"--output", "*"}, {"HEADLESS-1", "HEADLESS-2"}}),
    [](const ::testing::TestParamInfo<OutputFilter>& info) { return std::string(info.param.name); });

// --- The idle saver under swayidle -------------------------------------------

// The line the README gives swayidle, without -w: swayidle does not wait for
// the overlay, so its other timeouts run on time while the overlay shows,
// and the user's first move ends the overlay with 0. (With -w the later
// timeout would wait for the overlay's end, and run only once the user is
// back.)
TEST_F(SupervisorTest, UnderSwayidleTheOverlayHoldsUpNoOtherTimeoutAndAMoveEndsIt) {
  STEP_OR_SKIP(StartSway(1, {"swayidle"}));
  const int seatLog = OpenLog(artifacts_ / "seat.log");
  SpawnOptions seat;
  seat.argv = {WAYLAND_SEAT_BINARY};
  seat.stdoutFd = seatLog;
  seat.stderrFd = seatLog;
  seat.environment = SessionEnvironment();
  clients_.push_back(std::make_unique<ChildProcess>(seat));
  close(seatLog);
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadWholeFile(artifacts_ / "seat.log").find("ready") != std::string::npos; }, kTimeout));
  const fs::path status = work_ / "overlay.status";
  const fs::path later = work_ / "later";
  std::string overlay = "'" + GravimorphBinary().string() + "' --overlay";
  for (const std::string& argument : kStillPlainLook) overlay += " " + argument;
  const auto started = Clock::now();
  program_ = StartInSession({"swayidle", "timeout", "1", overlay + "; echo $? > '" + status.string() + "'", "timeout",
                             "3", "touch '" + later.string() + "'"},
                            "swayidle");
  ASSERT_TRUE(WaitForPicture("HEADLESS-1")) << ReadWholeFile(artifacts_ / "swayidle.err");
  const double overlayShown = Seconds(Clock::now() - started).count();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(later) || fs::exists(status); }, kTimeout));
  const double laterRan = Seconds(Clock::now() - started).count();
  EXPECT_TRUE(fs::exists(later)) << "the overlay ended before the later timeout ran";
  EXPECT_FALSE(fs::exists(status)) << "the overlay ended before the later timeout ran";
  ASSERT_NO_FATAL_FAILURE(ToolOrFail({"swaymsg", "seat", "-", "cursor", "move", "40", "30"}));
  ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(status).empty(); }, kTimeout)) << "the move did not end the overlay";
  const double overlayEnded = Seconds(Clock::now() - started).count();
  EXPECT_EQ(ReadWholeFile(status), "0\n");
  EXPECT_TRUE(program_->IsRunning()) << "swayidle ended";
  // For the notes, never asserted: a slow machine takes longer.
  std::cout << "from swayidle's start: the overlay shown after " << overlayShown << " s, the 3 s timeout ran after "
            << laterRan << " s, the overlay ended after " << overlayEnded << " s\n";
}

}  // namespace
}  // namespace e2e
