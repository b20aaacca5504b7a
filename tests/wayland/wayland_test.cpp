// The Wayland shell against a real compositor: sway on its headless
// backend, run as an unprivileged user (it refuses root), watched through
// grim's screenshots and driven by wtype's keys and swaymsg's pointer.
// Weston on its headless backend plays the compositor without layer shell.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"
#include "tests/support/test_user.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kOutputWidth = 800;
constexpr int kOutputHeight = 600;
constexpr int kResizedWidth = 1024;
constexpr int kResizedHeight = 768;
constexpr Seconds kTimeout{60};
constexpr Seconds kPromptExit{1};
// Frames that the covering client must see drawn, proof that the
// compositor kept showing frames while the wallpaper was hidden.
constexpr int kCoverFrames = 120;
// A frame already under way when the cover came may still be committed.
constexpr int kHandfulOfFrames = 3;
// A window's plain background fills at least this share of the screen.
constexpr double kWindowShare = 0.7;
// An output with nothing on it is one colour all over.
constexpr double kPlainShare = 0.99;
// Part way through the exit fade the picture is this much darker.
constexpr double kFadedShare = 0.8;
// sway's own grey where no client draws, bright enough to count as lit: a
// picture that covers only part of its output leaves it showing beside it.
constexpr std::uint32_t kSwayBackground = 0x3F3F3F;
// A picture that fills its output leaves at most this share of that grey.
constexpr double kBareShare = 0.01;
constexpr const char* kPlainPath = "PATH=/usr/local/bin:/usr/bin:/bin";

// The camera held where the seed 0 starts it, looking down the funnel at the
// core, and the bands drawn without their pictures, as in the host-mode
// tests: the wallpaper and the overlay otherwise start at random.
const std::vector<std::string> kStillPlainLook = {"--seed", "0", "--paused", "--no-textures"};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int OpenLog(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path.string());
  return fd;
}

// The times, in the client's milliseconds, of the surface commits that
// WAYLAND_DEBUG logged: one per frame shown.
std::vector<double> CommitTimes(const fs::path& debugLog) {
  std::istringstream lines(ReadFile(debugLog));
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("-> wl_surface@") == std::string::npos || line.find(".commit()") == std::string::npos) continue;
    const size_t open = line.find('[');
    times.push_back(open == std::string::npos ? 0.0 : std::atof(line.c_str() + open + 1));
  }
  return times;
}

int CountCommits(const fs::path& debugLog) { return static_cast<int>(CommitTimes(debugLog).size()); }

// grim's binary PPM: "P6", width, height, 255, then RGB rows from the top.
Image ParsePpm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  Image image;
  in >> magic >> image.width >> image.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
    throw std::runtime_error("not a PPM picture from grim");
  }
  const size_t size = static_cast<size_t>(image.width) * image.height * 3;
  const size_t start = static_cast<size_t>(in.tellg());
  if (bytes.size() < start + size) throw std::runtime_error("PPM picture cut short");
  image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                   bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return image;
}

double ShareOfColour(const Image& shot, std::uint32_t colour) {
  const Box screen{0, 0, shot.width, shot.height};
  const int same = FindPixels(shot, screen, [&](std::uint32_t rgb) { return rgb == colour; }).count;
  return static_cast<double>(same) / (static_cast<double>(shot.width) * shot.height);
}

// The share of the screen in the colour of its bottom-left corner: a plain
// window's background, never the moving scene.
double ShareOfCornerColour(const Image& shot) { return ShareOfColour(shot, shot.Pixel(4, shot.height - 4)); }

// The window's own background, not sway's bare grey before the window has
// drawn, which would pass for one as well.
bool ShowsWindowNotScene(const Image& shot) {
  return ShareOfCornerColour(shot) >= kWindowShare && shot.Pixel(4, shot.height - 4) != kSwayBackground &&
         !ShowsFunnelAndCore(LookAtFunnel(shot));
}

// A step that may skip the case: the skip ends the step, and this ends the
// case too.
#define STEP_OR_SKIP(step)         \
  ASSERT_NO_FATAL_FAILURE(step);   \
  if (IsSkipped()) return

// A compositor of its own for each case, in a runtime folder of its own,
// run as the unprivileged test user.
class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override { artifacts_ = ArtifactDirForCurrentTest(); }

  void TearDown() override {
    if (HasFailure() && !socket_.empty()) {
      try {
        SavePng(Screenshot(), artifacts_ / "failure_screen.png");
      } catch (const std::exception& error) {
        std::cerr << "no failure picture: " << error.what() << "\n";
      }
    }
    program_.reset();
    clients_.clear();
    compositor_.reset();
    if (!work_.empty()) fs::remove_all(work_);
  }

  // Skips the case where a program it needs or the unprivileged user is
  // missing; otherwise makes the folders that the compositor's user owns.
  void Prepare(const std::vector<std::string>& programs) {
    for (const std::string& program : programs) {
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (Debian package " << program << ")";
    }
    std::string whyNot;
    user_ = FindUnprivilegedUser(whyNot);
    if (!user_) GTEST_SKIP() << "cannot run the compositor as an unprivileged user: " << whyNot;
    MakeFolders();
  }

  void MakeFolders() {
    work_ = MakeReadableTempFolder("gravimorph-wayland");
    ASSERT_FALSE(work_.empty());
    runtime_ = work_ / "runtime";
    ASSERT_TRUE(MakeFolderOwnedBy(*user_, runtime_));
    // Wayland compositors want their runtime folder private.
    fs::permissions(runtime_, fs::perms::owner_all);
  }

  void StartCompositor(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    const int log = OpenLog(artifacts_ / "compositor.log");
    SpawnOptions options;
    // Nothing of the test's own session may lead it to another backend.
    options.argv = AsUser(*user_, Joined({"env", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY", "-u", "SWAYSOCK"}, command));
    options.workingDirectory = work_;
    options.stdoutFd = log;
    options.stderrFd = log;
    options.environment = Joined({"XDG_RUNTIME_DIR=" + runtime_.string(), "HOME=" + work_.string(), kPlainPath},
                                 environment);
    compositor_ = std::make_unique<ChildProcess>(options);
    close(log);
  }

  // The first file in the runtime folder whose name passes the test.
  fs::path FindInRuntime(const std::function<bool(const std::string&)>& wanted) const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtime_, error)) {
      if (wanted(entry.path().filename().string())) return entry.path();
    }
    return {};
  }

  // Lines of its configuration beyond the outputs' size, as it reads them
  // at its start.
  void StartSway(const std::vector<std::string>& configLines = {}) {
    STEP_OR_SKIP(Prepare({"sway", "swaymsg", "grim", "wtype", "weston-simple-egl"}));
    const fs::path config = work_ / "sway.conf";
    std::ofstream configFile(config);
    configFile << "output HEADLESS-1 resolution " << kOutputWidth << "x" << kOutputHeight << "\n"
               << "output HEADLESS-2 resolution " << kOutputWidth << "x" << kOutputHeight << "\n"
               << "xwayland disable\n";
    for (const std::string& line : configLines) configFile << line << "\n";
    configFile.close();
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    StartCompositor({"sway", "-c", config.string()},
                    {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"});
    const auto isSocket = [](const std::string& name) {
      return name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos;
    };
    const auto isIpc = [](const std::string& name) { return name.rfind("sway-ipc.", 0) == 0; };
    ASSERT_TRUE(WaitUntil(
        [&] {
          socket_ = FindInRuntime(isSocket);
          swaySocket_ = FindInRuntime(isIpc);
          return (!socket_.empty() && !swaySocket_.empty() && Tool({"swaymsg", "-t", "get_outputs"}).exitCode == 0) ||
                 !compositor_->IsRunning();
        },
        kTimeout));
    ASSERT_TRUE(compositor_->IsRunning()) << "sway ended:\n" << ReadFile(artifacts_ / "compositor.log");
  }

  // With `options` of weston's own beside those of its headless backend.
  void StartWestonWithoutLayerShell(const std::vector<std::string>& options = {}) {
    STEP_OR_SKIP(Prepare({"weston"}));
    StartCompositor(Joined({"weston", "--backend=headless-backend.so", "--socket=wayland-weston", "--no-config"}, options),
                    {});
    ASSERT_TRUE(WaitUntil(
        [&] { return fs::exists(runtime_ / "wayland-weston") || !compositor_->IsRunning(); }, kTimeout));
    ASSERT_TRUE(compositor_->IsRunning()) << "weston ended:\n" << ReadFile(artifacts_ / "compositor.log");
    socket_ = runtime_ / "wayland-weston";
  }

  // The compositor's socket by its full path, which needs no runtime folder.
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

  // The whole layout, or the output of the given name alone.
  Image Screenshot(const std::string& output = "") const {
    std::vector<std::string> grim = {"grim", "-t", "ppm"};
    if (!output.empty()) grim.insert(grim.end(), {"-o", output});
    grim.push_back("-");
    const CommandResult shot = Tool(grim);
    if (shot.exitCode != 0) throw std::runtime_error("grim failed: " + shot.err);
    return ParsePpm(shot.out);
  }

  // Waits for a screenshot that passes the check and keeps the last one.
  bool WaitForScreen(const std::function<bool(const Image&)>& check, const std::string& name,
                     const std::string& output = "") {
    Image shot;
    const bool seen = WaitUntil(
        [&] {
          shot = Screenshot(output);
          return check(shot);
        },
        kTimeout, Seconds(0.25));
    SavePng(shot, artifacts_ / name);
    lastReport_ = LookAtFunnel(shot);
    return seen;
  }

  bool WaitForFunnel(const std::string& name, int width = kOutputWidth, int height = kOutputHeight,
                     const std::string& output = "") {
    return WaitForScreen(
        [&](const Image& shot) {
          const FunnelReport report = LookAtFunnel(shot);
          return report.width == width && report.height == height && ShowsFunnelAndCore(report) &&
                 report.leastQuarterLitShare >= 0.5 && ShareOfColour(shot, kSwayBackground) <= kBareShare;
        },
        name, output);
  }

  ChildProcess& StartProgram(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment = {}) {
    return StartProgramAs(Joined({GravimorphBinary().string()}, arguments), Joined(SessionEnvironment(), environment));
  }

  // The program by a command line that may start with a launcher, in just
  // the environment given.
  ChildProcess& StartProgramAs(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    const int out = OpenLog(artifacts_ / "gravimorph.out");
    const int err = OpenLog(ProgramErrPath());
    SpawnOptions options;
    options.argv = argv;
    options.workingDirectory = DefaultDataDir();
    options.stdoutFd = out;
    options.stderrFd = err;
    options.environment = environment;
    program_ = std::make_unique<ChildProcess>(options);
    close(out);
    close(err);
    return *program_;
  }

  fs::path ProgramErrPath() const { return artifacts_ / "gravimorph.err"; }

  // The program for the compositor's user to run: a copy in the work folder,
  // which every user may enter, where the build tree may lie in a folder that
  // only its owner can.
  fs::path ProgramCopyForTheUser() const {
    const fs::path copy = work_ / "gravimorph";
    fs::copy_file(GravimorphBinary(), copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  // A client of the compositor (a window to cover or be covered), with its
  // output in a log of its own.
  void StartClient(const std::vector<std::string>& argv, const std::string& logName,
                   const std::vector<std::string>& environment = {}) {
    const int log = OpenLog(artifacts_ / logName);
    SpawnOptions options;
    options.argv = argv;
    options.stdoutFd = log;
    options.stderrFd = log;
    options.environment = Joined(SessionEnvironment(), environment);
    clients_.push_back(std::make_unique<ChildProcess>(options));
    close(log);
  }

  // An opaque window, tiled over the whole workspace.
  void OpenWindowAndWaitForIt() {
    StartClient({"weston-simple-egl", "-o"}, "window.log");
    ASSERT_TRUE(WaitForScreen(ShowsWindowNotScene, "window.png"))
        << "the window did not cover the screen: " << lastReport_;
  }

  // Starts a full-screen, opaque window that draws a turning triangle on
  // every frame, and counts the program's frames while that window draws
  // kCoverFrames of its own: proof that the compositor kept showing frames.
  int ProgramFramesWhileAWindowDrawsOverIt(const std::string& shotName) {
    const fs::path coverLog = artifacts_ / "cover.log";
    StartClient({"weston-simple-egl", "-f", "-o"}, "cover.log", {"WAYLAND_DEBUG=1"});
    EXPECT_TRUE(WaitForScreen([](const Image& shot) { return LookAtFunnel(shot).litShare < 0.3; }, shotName))
        << lastReport_;
    const int programFrames = CountCommits(ProgramErrPath());
    const int coverFrames = CountCommits(coverLog);
    EXPECT_TRUE(WaitUntil([&] { return CountCommits(coverLog) >= coverFrames + kCoverFrames; }, kTimeout))
        << "the covering window drew " << CountCommits(coverLog) - coverFrames << " frames";
    const int drawn = CountCommits(ProgramErrPath()) - programFrames;
    std::cout << "frames drawn meanwhile: " << drawn << " while the cover drew " << CountCommits(coverLog) - coverFrames
              << "\n";
    return drawn;
  }

  // A seat with a pointer and a keyboard, which the headless compositor
  // lacks, as every real seat has them.
  void GiveSeatItsDevices() {
    StartClient({WAYLAND_SEAT_BINARY}, "seat.log");
    seat_ = clients_.back().get();
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(artifacts_ / "seat.log").find("ready") != std::string::npos; }, kTimeout))
        << ReadFile(artifacts_ / "seat.log");
  }

  // The seat's pointer and keyboard unplugged and others plugged in: the
  // devices end with the client that made them, and a new one makes new
  // ones. Waits until the program's protocol log (WAYLAND_DEBUG) shows the
  // seat without devices and then with both again.
  void ReplugSeatDevices() {
    constexpr const char* kNone = ".capabilities(0)";
    constexpr const char* kBoth = ".capabilities(3)";
    seat_->Signal(SIGTERM);
    ASSERT_TRUE(seat_->WaitForExit(kTimeout).has_value());
    ASSERT_TRUE(WaitUntil([&] { return Stderr().find(kNone) != std::string::npos; }, kTimeout))
        << "the program never heard that the seat had no devices";
    ASSERT_NO_FATAL_FAILURE(GiveSeatItsDevices());
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::string log = Stderr();
          return log.find(kBoth, log.rfind(kNone)) != std::string::npos;
        },
        kTimeout))
        << "the program never heard that the seat had its devices again";
  }

  std::string Stderr() const { return ReadFile(ProgramErrPath()); }

  // Waits for the exit fade under way: a screenshot darker than `brightness`
  // by kFadedShare that shows the program's own picture, sway's bare grey
  // being what is left once its surface has gone, and after which the
  // program still runs. A run that ends at once, without its fade, never
  // shows such a picture. Keeps the last brightness seen in `fading`.
  bool WaitForFadeInProgress(ChildProcess& program, double brightness, double& fading) {
    const Box screen{0, 0, kOutputWidth, kOutputHeight};
    Image shot;
    const bool seen = WaitUntil(
        [&] {
          if (!program.IsRunning()) return true;
          shot = Screenshot();
          fading = MeanBrightness(shot, screen);
          const bool own = ShareOfColour(shot, kSwayBackground) <= kBareShare;
          return own && fading < brightness * kFadedShare && program.IsRunning();
        },
        kTimeout, Seconds(0.1));
    if (shot.width > 0) SavePng(shot, artifacts_ / "fading.png");
    return seen && program.IsRunning();
  }

  // The first line that the writer puts in the file, once it is whole; empty
  // when the writer ends first.
  std::string WaitForFirstLine(const fs::path& file, ChildProcess& writer) const {
    std::string text;
    WaitUntil(
        [&] {
          text = ReadFile(file);
          return text.find('\n') != std::string::npos || !writer.IsRunning();
        },
        kTimeout);
    return text.substr(0, text.find('\n'));
  }

  std::optional<TestUser> user_;
  fs::path artifacts_;
  fs::path work_;
  fs::path runtime_;
  fs::path socket_;
  fs::path swaySocket_;
  FunnelReport lastReport_;
  std::unique_ptr<ChildProcess> compositor_;
  std::vector<std::unique_ptr<ChildProcess>> clients_;
  std::unique_ptr<ChildProcess> program_;
  // The client that gives the seat its devices, among the clients.
  ChildProcess* seat_ = nullptr;
};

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

// Where the layer shell cannot be had: exit 1 and one line saying why.
TEST_F(WaylandTest, WithoutACompositorItSaysSoInOneLineAndExitsWithOne) {
  const fs::path nowhere = fs::temp_directory_path() / "gravimorph-no-such-wayland-display";
  socket_ = nowhere;
  ChildProcess& program = StartProgram({"--wallpaper"});
  socket_.clear();
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1));
  EXPECT_EQ(Stderr(), "gravimorph: cannot connect to the Wayland display '" + nowhere.string() + "'\n");
}

// On X11 the screen saver's part belongs to xscreensaver.
TEST_F(WaylandTest, OverlayOnX11IsAUsageErrorThatPointsToXscreensaver) {
  ChildProcess& program = StartProgram({"--overlay"});
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(2));
  const std::string said = Stderr();
  EXPECT_NE(said.find("xscreensaver"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(WaylandTest, WithoutTheLayerShellItSaysSoInOneLineAndExitsWithOne) {
  STEP_OR_SKIP(StartWestonWithoutLayerShell());
  ChildProcess& program = StartProgram({"--overlay"});
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1));
  EXPECT_EQ(Stderr(), "gravimorph: the Wayland compositor does not offer the layer-shell protocol "
                      "(zwlr_layer_shell_v1)\n");
}

// A compositor of the test's own (fake_compositor.cpp) answers the layer
// surface before it was ever configured, in ways that sway cannot be made
// to: a protocol error is the program's failure, a surface closed at once an
// end like any other. It runs as the test's own user, without sway.
struct EarlyAnswer {
  const char* name;
  const char* compositorMode;
  int status;
  // A line the program must print, or none for nothing on stderr at all.
  const char* line;
};

std::ostream& operator<<(std::ostream& out, const EarlyAnswer& answer) { return out << answer.name; }

// Public, so that the tables of cases can name its ways of starting.
class FakeCompositor : public WaylandTest {
 public:
  static constexpr const char* kSocketName = "wayland-fake";

  void TearDown() override {
    if (listener_ >= 0) close(listener_);
    WaylandTest::TearDown();
  }

  // The fake needs no other user, so it runs as the test's own, root too.
  // With an output's name, the fake offers one output of that name.
  void StartFakeCompositor(const std::string& mode, const std::string& outputName = "") {
    ASSERT_NO_FATAL_FAILURE(MakeOwnFolders());
    std::vector<std::string> command = {FAKE_COMPOSITOR_BINARY, mode, kSocketName};
    if (!outputName.empty()) command.push_back(outputName);
    StartCompositor(command, {});
    ASSERT_TRUE(WaitUntil(
        [&] { return CompositorLog().find("ready\n") != std::string::npos || !compositor_->IsRunning(); },
        kTimeout));
    ASSERT_TRUE(compositor_->IsRunning()) << "the fake compositor ended:\n" << CompositorLog();
  }

  void StartSilentCompositor() { StartFakeCompositor("--silent"); }

  // No compositor at all: a socket whose backlog takes the connection that
  // nothing ever accepts, as a compositor that hangs before it accepts.
  void ListenWithoutAccepting() {
    constexpr int kBacklog = 4;
    ASSERT_NO_FATAL_FAILURE(MakeOwnFolders());
    const std::string path = (runtime_ / kSocketName).string();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path) << path;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener_, 0) << std::strerror(errno);
    ASSERT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ASSERT_EQ(listen(listener_, kBacklog), 0) << std::strerror(errno);
  }

  ChildProcess& StartWallpaper(const std::vector<std::string>& arguments = {}) {
    return StartLayerShellProgram("--wallpaper", arguments);
  }

  // The wallpaper or the overlay by the socket's name in the runtime folder,
  // as a session names it, with no X display to fall back on.
  ChildProcess& StartLayerShellProgram(const std::string& role, const std::vector<std::string>& arguments) {
    return StartProgramAs(Joined({"env", "-u", "DISPLAY", GravimorphBinary().string(), role}, arguments),
                          {std::string("WAYLAND_DISPLAY=") + kSocketName, "XDG_RUNTIME_DIR=" + runtime_.string()});
  }

  std::string CompositorLog() const { return ReadFile(artifacts_ / "compositor.log"); }

 private:
  void MakeOwnFolders() {
    user_ = TestUser{geteuid(), getegid(), {}};
    ASSERT_NO_FATAL_FAILURE(MakeFolders());
  }

  int listener_ = -1;
};

class FakeCompositorTest : public FakeCompositor, public ::testing::WithParamInterface<EarlyAnswer> {};

TEST_P(FakeCompositorTest, WallpaperEndsWithOneOnlyForAProtocolError) {
  ASSERT_NO_FATAL_FAILURE(StartFakeCompositor(GetParam().compositorMode));
  ChildProcess& program = StartWallpaper();
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(GetParam().status)) << Stderr();
  if (GetParam().line) {
    EXPECT_NE(Stderr().find(GetParam().line), std::string::npos) << Stderr();
  } else {
    EXPECT_EQ(Stderr(), "");
  }
  // The fake itself ends with 0 once its client has gone: it did not fail.
  EXPECT_EQ(compositor_->WaitForExit(kTimeout), std::optional<int>(0)) << CompositorLog();
}

INSTANTIATE_TEST_SUITE_P(
    BeforeConfigure, FakeCompositorTest,
    ::testing::Values(EarlyAnswer{"ProtocolError", "--error-on-layer-surface", 1,
                                  "gravimorph: the Wayland compositor reported a protocol error\n"},
                      EarlyAnswer{"SurfaceClosed", "--close-before-configure", 0, nullptr}),
    [](const ::testing::TestParamInfo<EarlyAnswer>& info) { return std::string(info.param.name); });

// A compositor that never answers ends the start after its time limit with
// one line and 1, whether it took the connection or not.
struct NoAnswer {
  const char* name;
  void (FakeCompositor::*makeSocket)();
};

std::ostream& operator<<(std::ostream& out, const NoAnswer& answer) { return out << answer.name; }

class NoAnswerTest : public FakeCompositor, public ::testing::WithParamInterface<NoAnswer> {};

TEST_P(NoAnswerTest, WallpaperSaysTheCompositorDidNotAnswerAndExitsWithOne) {
  ASSERT_NO_FATAL_FAILURE((this->*GetParam().makeSocket)());
  ChildProcess& program = StartWallpaper();
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1)) << Stderr();
  EXPECT_EQ(Stderr(), std::string("gravimorph: the Wayland compositor '") + kSocketName +
                          "' did not answer within 5 seconds\n");
}

INSTANTIATE_TEST_SUITE_P(
    Silences, NoAnswerTest,
    ::testing::Values(NoAnswer{"AcceptsAndStaysSilent", &FakeCompositor::StartSilentCompositor},
                      NoAnswer{"ListensAndNeverAccepts", &FakeCompositor::ListenWithoutAccepting}),
    [](const ::testing::TestParamInfo<NoAnswer>& info) { return std::string(info.param.name); });

// The stand-alone window on a compositor that never answers, whether it took
// the connection or not: after the time limit one line says so, and GLUT's
// window opens on the X display instead, as where no compositor is; without
// an X display, that line and 1.
struct NoAnswerWindow {
  const char* name;
  void (FakeCompositor::*makeSocket)();
  bool xDisplay;
};

std::ostream& operator<<(std::ostream& out, const NoAnswerWindow& answer) { return out << answer.name; }

class NoAnswerWindowTest : public FakeCompositor, public ::testing::WithParamInterface<NoAnswerWindow> {};

TEST_P(NoAnswerWindowTest, TheWindowSaysSoAndOpensOnX11WhereItCan) {
  ASSERT_NO_FATAL_FAILURE((this->*GetParam().makeSocket)());
  const std::vector<std::string> session = {std::string("WAYLAND_DISPLAY=") + kSocketName,
                                            "XDG_RUNTIME_DIR=" + runtime_.string()};
  const std::string line =
      std::string("gravimorph: the Wayland compositor '") + kSocketName + "' did not answer within 5 seconds";
  if (!GetParam().xDisplay) {
    ChildProcess& program = StartProgramAs({"env", "-u", "DISPLAY", GravimorphBinary().string()}, session);
    EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1)) << Stderr();
    EXPECT_EQ(Stderr(), line + "\n");
    return;
  }
  XServer server(kOutputWidth, kOutputHeight, artifacts_);
  AppUnderTest glutWindow(server, artifacts_ / "glut", DefaultDataDir(), {}, session);
  EXPECT_NO_THROW(glutWindow.WaitForWindow(kTimeout)) << glutWindow.Stderr();
  EXPECT_EQ(glutWindow.Stderr(), line + "; opening an X11 window instead\n");
}

INSTANTIATE_TEST_SUITE_P(
    Silences, NoAnswerWindowTest,
    ::testing::Values(NoAnswerWindow{"AcceptsAndStaysSilent", &FakeCompositor::StartSilentCompositor, true},
                      NoAnswerWindow{"ListensAndNeverAccepts", &FakeCompositor::ListenWithoutAccepting, true},
                      NoAnswerWindow{"AcceptsAndStaysSilentWithoutX", &FakeCompositor::StartSilentCompositor, false},
                      NoAnswerWindow{"ListensAndNeverAcceptsWithoutX", &FakeCompositor::ListenWithoutAccepting,
                                     false}),
    [](const ::testing::TestParamInfo<NoAnswerWindow>& info) { return std::string(info.param.name); });

// A stop signal while the compositor is silent ends the start at once, as
// stops end the program anywhere: by that signal, without a word, and not by
// the time limit's line and 1.
struct StopSignal {
  const char* name;
  int number;
};

std::ostream& operator<<(std::ostream& out, const StopSignal& stop) { return out << stop.name; }

class StopWhileUnansweredTest : public FakeCompositor, public ::testing::WithParamInterface<StopSignal> {};

TEST_P(StopWhileUnansweredTest, WallpaperWaitingForTheCompositorEndsByTheStop) {
  ASSERT_NO_FATAL_FAILURE(StartSilentCompositor());
  ChildProcess& program = StartWallpaper();
  ASSERT_TRUE(WaitUntil(
      [&] { return CompositorLog().find("client connected\n") != std::string::npos || !program.IsRunning(); },
      kTimeout));
  program.Signal(GetParam().number);
  program.WaitForExit(kTimeout);
  EXPECT_EQ(program.EndingSignal(), std::optional<int>(GetParam().number)) << Stderr();
  EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopWhileUnansweredTest,
    ::testing::Values(StopSignal{"Sigterm", SIGTERM}, StopSignal{"Sigint", SIGINT}, StopSignal{"Sighup", SIGHUP}),
    [](const ::testing::TestParamInfo<StopSignal>& info) { return std::string(info.param.name); });

// The names in the one line with which the overlay refuses --output, the one
// asked for and the ones the compositor offers, with a newline and an escape
// sequence in them: the line stays one, each control character written as an
// escape.
struct OddOutputName {
  const char* name;
  const char* wanted;
  const char* offered;
  const char* line;
};

std::ostream& operator<<(std::ostream& out, const OddOutputName& odd) { return out << odd.name; }

class OddOutputNameTest : public FakeCompositor, public ::testing::WithParamInterface<OddOutputName> {};

TEST_P(OddOutputNameTest, TheRefusalIsOneLineWithTheNamesEscaped) {
  ASSERT_NO_FATAL_FAILURE(StartFakeCompositor("--close-before-configure", GetParam().offered));
  ChildProcess& program = StartLayerShellProgram("--overlay", {"--output", GetParam().wanted});
  EXPECT_EQ(program.WaitForExit(kTimeout), std::optional<int>(1)) << Stderr();
  EXPECT_EQ(Stderr(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OddOutputNameTest,
    ::testing::Values(OddOutputName{"Asked", "bad\nname\x1b[31m", "HEADLESS-1",
                                    "gravimorph: the Wayland compositor has no output named "
                                    "'bad\\nname\\x1b[31m' (outputs: HEADLESS-1)\n"},
                      OddOutputName{"Offered", "DP-1", "bad\nname\x1b[31m",
                                    "gravimorph: the Wayland compositor has no output named "
                                    "'DP-1' (outputs: bad\\nname\\x1b[31m)\n"}),
    [](const ::testing::TestParamInfo<OddOutputName>& info) { return std::string(info.param.name); });

// --- The stand-alone window ------------------------------------------------

// sway tiles every window, and the user who wants the 512 x 512 window there
// floats it, as this line of its configuration does.
constexpr const char* kFloatTheWindow = "for_window [app_id=\"gravimorph\"] floating enable";
constexpr int kWindowedSide = 512;
// A still camera and the funnel's bands in lines, which every difference of
// the view shows; next to no particles, whose motion no two runs share.
const std::vector<std::string> kStillWireframe = {"--seed", "0", "--paused", "--no-textures",
                                                  "--polygons", "lines", "--particles", "0.001"};
// The first letterbox band blacks out the rows of the message line, where
// only the text is then lit.
const std::vector<std::string> kDarkMessageRow = {"--letterbox", "1"};
// The message row and the help page at a text scale of 1, as the X tests
// of the controls read them.
constexpr Box kMessageRow{0, 0, 400, 32};
constexpr Box kHelpPage{0, 36, 640, 520};
// The help page adds thousands of text pixels; a confirmation a few dozen.
constexpr int kHelpTextPixels = 3000;
constexpr int kMessageTextPixels = 20;
constexpr int kFewTextPixels = 3;

// What sway's tree says of the program's window: app id, title, full-screen
// mode, the size of what it shows and its border ("normal": sway draws the
// title bar, as asked through xdg-decoration).
constexpr const char* kWindowInTree = R"(
import json, sys
def walk(node):
    if node.get("app_id") == "gravimorph":
        r = node["window_rect"]
        print(node["app_id"], node["name"], node["fullscreen_mode"], r["width"], r["height"], node["border"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
)";

struct SwayWindow {
  std::string appId;
  std::string title;
  int fullScreenMode = -1;
  int width = 0;
  int height = 0;
  std::string border;
};

std::ostream& operator<<(std::ostream& out, const SwayWindow& w) {
  return out << "app id '" << w.appId << "', title '" << w.title << "', full screen " << w.fullScreenMode << ", "
             << w.width << " x " << w.height << ", border " << w.border;
}

int TextPixels(const Image& shot, const Box& box) { return FindPixels(shot, box, IsTextPixel).count; }

// The pixels of two pictures of one size whose channels differ by more than
// `tolerance`; every pixel when the sizes differ.
int DifferingPixels(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return std::max(a.width * a.height, b.width * b.height);
  int differing = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > tolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

// The columns of a row of text, the box around the pixels a test passes.
Image Crop(const Image& shot, const Box& box) {
  Image part;
  part.width = box.right - box.left;
  part.height = box.bottom - box.top;
  for (int y = box.top; y < box.bottom; ++y) {
    const auto row = shot.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * shot.width + box.left) * 3;
    part.rgb.insert(part.rgb.end(), row, row + static_cast<std::ptrdiff_t>(part.width) * 3);
  }
  return part;
}

class WaylandWindowTest : public WaylandTest {
 protected:
  // The program with no option of a role, as a desktop's launcher starts it,
  // with no X display to fall back on.
  ChildProcess& StartWindow(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    return StartProgramAs(Joined({"env", "-u", "DISPLAY", GravimorphBinary().string()}, arguments),
                          Joined(SessionEnvironment(), environment));
  }

  SwayWindow WindowInTree() const {
    const CommandResult tree = Tool({"sh", "-c", std::string("swaymsg -t get_tree | python3 -c '") + kWindowInTree + "'"});
    SwayWindow window;
    std::istringstream(tree.out) >> window.appId >> window.title >> window.fullScreenMode >> window.width >>
        window.height >> window.border;
    return window;
  }

  // Waits until sway's tree shows the window in the mode and size given.
  bool WaitForWindowInTree(int fullScreenMode, int width, int height, SwayWindow& seen) const {
    return WaitUntil(
        [&] {
          seen = WindowInTree();
          return seen.fullScreenMode == fullScreenMode && seen.width == width && seen.height == height;
        },
        kTimeout, Seconds(0.1));
  }

  // Waits until the box shows at least (or, with `atMost`, at most) that
  // many text pixels, and keeps the last screenshot.
  bool WaitForTextPixels(const Box& box, int count, bool atMost, const std::string& name) {
    return WaitForScreen(
        [&](const Image& shot) {
          const int found = TextPixels(shot, box);
          return atMost ? found <= count : found >= count;
        },
        name);
  }

  // The window drawn, full screen, and its first message and title gone.
  void StartWindowAndWaitForQuiet(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment = {}) {
    StartWindow(Joined(Joined(kStillPlainLook, kDarkMessageRow), arguments), environment);
    ASSERT_TRUE(WaitForFunnel("window.png")) << lastReport_ << "\n" << Stderr();
    ASSERT_TRUE(WaitForTextPixels(kMessageRow, kFewTextPixels, true, "quiet.png")) << "the first message stays";
  }

  // The whole picture that weston's screenshooter takes, which it writes to
  // its working folder.
  Image WestonScreenshot() const {
    const fs::path folder = work_ / "shots";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const CommandResult shot = Tool({"env", "-C", folder.string(), "weston-screenshooter"});
    if (shot.exitCode != 0) throw std::runtime_error("weston-screenshooter failed: " + shot.out + shot.err);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const CommandResult ppm = RunCommand({"convert", entry.path().string(), "ppm:-"}, "", kTimeout);
      if (ppm.exitCode == 0) return ParsePpm(ppm.out);
    }
    throw std::runtime_error("weston-screenshooter wrote no picture");
  }
};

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
