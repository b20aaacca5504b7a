#pragma once
// What the Wayland shell's tests share: sway on its headless backend, run
// as an unprivileged user (it refuses root), watched through grim's
// screenshots and driven by wtype's keys and swaymsg's pointer, with weston
// on its headless backend as the compositor without layer shell; the
// fixture of the layer surface's and the connection's tests, and that of the
// stand-alone window's and its input's.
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


// In e2e itself, not in a nameless namespace: GoogleTest wants one fixture
// class for the tests of one suite, whichever file they are in.
namespace e2e {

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
inline const std::vector<std::string> kStillPlainLook = {"--seed", "0", "--paused", "--no-textures"};

inline std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline int OpenLog(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path.string());
  return fd;
}

// The times, in the client's milliseconds, of the surface commits that
// WAYLAND_DEBUG logged: one per frame shown.
inline std::vector<double> CommitTimes(const fs::path& debugLog) {
  std::istringstream lines(ReadFile(debugLog));
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("-> wl_surface@") == std::string::npos || line.find(".commit()") == std::string::npos) continue;
    const size_t open = line.find('[');
    times.push_back(open == std::string::npos ? 0.0 : std::atof(line.c_str() + open + 1));
  }
  return times;
}

inline int CountCommits(const fs::path& debugLog) { return static_cast<int>(CommitTimes(debugLog).size()); }

// grim's binary PPM: "P6", width, height, 255, then RGB rows from the top.
inline Image ParsePpm(const std::string& bytes) {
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

inline double ShareOfColour(const Image& shot, std::uint32_t colour) {
  const Box screen{0, 0, shot.width, shot.height};
  const int same = FindPixels(shot, screen, [&](std::uint32_t rgb) { return rgb == colour; }).count;
  return static_cast<double>(same) / (static_cast<double>(shot.width) * shot.height);
}

// The share of the screen in the colour of its bottom-left corner: a plain
// window's background, never the moving scene.
inline double ShareOfCornerColour(const Image& shot) { return ShareOfColour(shot, shot.Pixel(4, shot.height - 4)); }

// The window's own background, not sway's bare grey before the window has
// drawn, which would pass for one as well.
inline bool ShowsWindowNotScene(const Image& shot) {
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

// --- The stand-alone window ------------------------------------------------

// sway tiles every window, and the user who wants the 512 x 512 window there
// floats it, as this line of its configuration does.
constexpr const char* kFloatTheWindow = "for_window [app_id=\"gravimorph\"] floating enable";
constexpr int kWindowedSide = 512;
// A still camera and the funnel's bands in lines, which every difference of
// the view shows; next to no particles, whose motion no two runs share.
inline const std::vector<std::string> kStillWireframe = {"--seed", "0", "--paused", "--no-textures",
                                                  "--polygons", "lines", "--particles", "0.001"};
// The first letterbox band blacks out the rows of the message line, where
// only the text is then lit.
inline const std::vector<std::string> kDarkMessageRow = {"--letterbox", "1"};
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

inline std::ostream& operator<<(std::ostream& out, const SwayWindow& w) {
  return out << "app id '" << w.appId << "', title '" << w.title << "', full screen " << w.fullScreenMode << ", "
             << w.width << " x " << w.height << ", border " << w.border;
}

inline int TextPixels(const Image& shot, const Box& box) { return FindPixels(shot, box, IsTextPixel).count; }

// The pixels of two pictures of one size whose channels differ by more than
// `tolerance`; every pixel when the sizes differ.
inline int DifferingPixels(const Image& a, const Image& b, int tolerance) {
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
inline Image Crop(const Image& shot, const Box& box) {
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

}  // namespace e2e
