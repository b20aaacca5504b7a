// The Windows programs, cross-built from the same sources, run under Wine
// on the test's own X server: gravimorph.exe as the stand-alone program,
// gravimorph.scr /s over two monitors and /p inside another process's
// window. Each test boots a Wine prefix of its own in its artifact folder.
// The programs write what a test waits for to the file named by
// GRAVIMORPH_TEST_LOG, since Wine's windows say little from outside.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/golden/scenes.h"
#include "tests/support/harness.h"
#include "tests/support/screen_checks.h"
#include "tests/wine/wine_prefix.h"
#include "tools/png_image.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// Booting a fresh prefix takes a while on a busy machine; the waits end as
// soon as their condition holds.
constexpr Seconds kBootTimeout{300};
constexpr Seconds kTimeout{120};

// A Unix path as a Windows program under Wine names it: drive Z: is the root.
std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos;
  return count;
}

// The binary PPM that the preview's read-back writes.
Image ReadPpm(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  Image image;
  int maximum = 0;
  file >> magic >> image.width >> image.height >> maximum;
  file.get();
  if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0) return {};
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  file.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return file ? image : Image{};
}

int LitPixels(const Image& image, const Box& box) { return FindPixels(image, box, IsLit).count; }

bool SameInBox(const Image& a, const Image& b, const Box& box) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override { artifacts_ = ArtifactDirForCurrentTest(); }

  void TearDown() override {
    if (HasFailure() && server_) SavePng(server_->Screenshot(), artifacts_ / "failure.png");
    programs_.clear();
    if (prefix_) {
      prefix_.reset();
      // Hundreds of megabytes each, and of no use once its programs have ended.
      std::error_code ignored;
      fs::remove_all(artifacts_ / "prefix", ignored);
    }
    server_.reset();
    host_.reset();
  }

  void StartServer(int width, int height) {
    server_ = std::make_unique<XServer>(width, height, artifacts_);
  }

  // Two monitors side by side under Xinerama, as Wine lists them: Xephyr
  // shows its screens next to each other (Xvfb lays them on top of each
  // other), and without RandR Wine takes its monitors from Xinerama.
  void StartTwoMonitorServer(int width, int height) {
    host_ = std::make_unique<XServer>(2 * width, height, artifacts_ / "host");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    server_ = std::make_unique<XServer>(
        std::vector<std::string>{"Xephyr", "-screen", size, "-screen", size, "+xinerama", "-extension",
                                 "RANDR", "-nolisten", "tcp", "-noreset", "-ac"},
        artifacts_, host_->Display());
  }

  // A fresh prefix of the test's own, booted on the test's server before
  // any program starts, so that their start is the programs' own.
  void BootPrefix() {
    prefix_ = std::make_unique<WinePrefix>(*server_, artifacts_ / "prefix");
    const CommandResult boot = prefix_->Boot(kBootTimeout);
    ASSERT_EQ(boot.exitCode, 0) << "wineboot -i failed: " << boot.out << boot.err;
  }

  // A Windows program of the cross-build, with the test log named; no image
  // file lies where it starts, so what it draws comes from inside it.
  ChildProcess& StartProgram(const std::string& name, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment = {}) {
    std::vector<std::string> command = {(Win32BuildDir() / name).string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> named = {"GRAVIMORPH_TEST_LOG=" + WindowsPath(LogPath())};
    named.insert(named.end(), environment.begin(), environment.end());
    const fs::path err = artifacts_ / (name + "." + std::to_string(programs_.size()) + ".err");
    programs_.push_back(prefix_->Start(command, err, "-all", named));
    return *programs_.back();
  }

  // A Windows program of the cross-build run to its end.
  CommandResult RunProgram(const std::string& name, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {(Win32BuildDir() / name).string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return prefix_->Run(command, kTimeout);
  }

  fs::path LogPath() const { return artifacts_ / "programs.log"; }
  std::string Log() const { return ReadWholeFile(LogPath()); }
  bool WaitForLogLines(const std::string& part, int count) {
    return WaitUntil([&] { return CountLines(Log(), part) >= count; }, kTimeout);
  }

  XServer& Server() { return *server_; }
  const fs::path& Artifacts() const { return artifacts_; }

 private:
  fs::path artifacts_;
  std::unique_ptr<XServer> host_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<WinePrefix> prefix_;
  std::vector<std::unique_ptr<ChildProcess>> programs_;
};

// --- gravimorph.exe --------------------------------------------------------

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The message row, as on Linux: glyphs 20 pixels high from 10 pixels in.
constexpr Box kMessageRow{0, 0, 400, 32};
constexpr Box kWholeScreen{0, 0, kWidth, kHeight};
constexpr int kFew = 3;

class WineExeTest : public WineTest {
 protected:
  void StartExe(const std::vector<std::string>& arguments = {}) {
    StartServer(kWidth, kHeight);
    ASSERT_NO_FATAL_FAILURE(BootPrefix());
    exe_ = &StartProgram("gravimorph.exe", arguments);
    ASSERT_TRUE(WaitForLogLines("first frame", 1)) << Log();
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitUntil([&] { return !(windows = Server().FindVisibleWindows("^Gravimorph$")).empty(); },
                          kTimeout));
    window_ = windows.front();
    Server().FocusWindow(window_);
  }

  int TextPixels(const Box& box) { return FindPixels(Server().Screenshot(), box, IsTextPixel).count; }
  bool WaitForText(const Box& box, int least) {
    return WaitUntil([&] { return TextPixels(box) >= least; }, kTimeout);
  }
  bool WaitForNoText(const Box& box) {
    return WaitUntil([&] { return TextPixels(box) <= kFew; }, kTimeout);
  }

  // The input given (a key, a click) fades the picture out while the
  // program goes on drawing, and the program then ends with 0.
  void ExpectEndAfterTheFade(const std::vector<std::string>& xdotool) {
    ASSERT_TRUE(Server().WaitForScreenChanges(3, kTimeout));
    const double before = MeanBrightness(Server().Screenshot(), kWholeScreen);
    ASSERT_EQ(Server().Run(xdotool).exitCode, 0);
    // A picture counts only if the program was still running after it was taken.
    int picturesWhileFading = 0;
    double darkest = before;
    EXPECT_TRUE(WaitUntil(
        [&] {
          const Image shot = Server().Screenshot();
          if (!exe_->IsRunning()) return true;
          ++picturesWhileFading;
          darkest = std::min(darkest, MeanBrightness(shot, kWholeScreen));
          return false;
        },
        kTimeout, Seconds(0)));
    EXPECT_EQ(exe_->WaitForExit(kTimeout), 0);
    EXPECT_GE(picturesWhileFading, 1) << "the program should go on drawing while it fades out";
    EXPECT_LT(darkest, 0.6 * before) << "brightness before the input " << before;
    EXPECT_EQ(CountLines(Log(), "exit 0"), 1) << Log();
  }

  ChildProcess* exe_ = nullptr;
  std::string window_;
};

// Full screen at the start, from the images inside the program; a letter's
// confirmation on the message line, as on Linux. The moving picture may
// show little of the funnel for minutes, so the program starts with the
// camera held and the plain funnel, which always fills the screen around
// its core; the textures then come on from the images inside it.
TEST_F(WineExeTest, ShowsTheFunnelFullScreenAndConfirmsALetterKey) {
  ASSERT_NO_FATAL_FAILURE(StartExe({"--paused", "--no-textures"}));
  EXPECT_EQ(Server().WindowGeometry(window_), (Geometry{0, 0, kWidth, kHeight}));
  FunnelReport funnel;
  EXPECT_TRUE(WaitUntil(
      [&] {
        funnel = LookAtFunnel(Server().Screenshot());
        return ShowsFunnelAndCore(funnel) && funnel.leastQuarterLitShare >= 0.5;
      },
      kTimeout))
      << funnel;
  SavePng(Server().Screenshot(), Artifacts() / "funnel.png");

  // The vortex's image breaks the plain funnel into light and dark.
  constexpr double kTexturedLitShare = 0.8;
  Server().PressKey("t");
  EXPECT_TRUE(WaitUntil(
      [&] {
        funnel = LookAtFunnel(Server().Screenshot());
        return funnel.litShare < kTexturedLitShare;
      },
      kTimeout))
      << funnel;
  SavePng(Server().Screenshot(), Artifacts() / "textured.png");

  // The first letterbox step and point mode leave the message row black.
  for (const char* key : {"l", "w", "w"}) Server().PressKey(key);
  ASSERT_TRUE(WaitForText(kMessageRow, 20)) << "no confirmation of the backdrop keys";
  ASSERT_TRUE(WaitForNoText(kMessageRow)) << "the message row never cleared";
  Server().PressKey("s");  // "SpotLights On": 13 glyphs, 9 pixels apart
  ASSERT_TRUE(WaitForText(kMessageRow, 40)) << "no confirmation for 's'";
  const Image shot = Server().Screenshot();
  SavePng(shot, Artifacts() / "message.png");
  const PixelSet message = FindPixels(shot, kMessageRow, IsTextPixel);
  EXPECT_GE(message.left, 10) << message;
  EXPECT_LE(message.left, 13) << message;
  EXPECT_GE(message.right, 10 + 12 * 9) << message;
  EXPECT_LE(message.right, 10 + 13 * 9) << message;
  EXPECT_GE(CountShades(shot, kMessageRow, IsTextOverBlackPixel), kFontShades) << "the letters are solid blocks";
  EXPECT_TRUE(exe_->IsRunning());
}

// `f` leaves full screen for the 512 x 512 window and comes back; Escape
// then fades the picture out, and the program ends with 0.
TEST_F(WineExeTest, FSwitchesToTheWindowAndBackAndEscapeEndsAfterTheFade) {
  ASSERT_NO_FATAL_FAILURE(StartExe());
  Server().PressKey("f");
  Geometry window;
  EXPECT_TRUE(WaitUntil(
      [&] {
        window = Server().WindowGeometry(window_);
        return window.width == 512 && window.height == 512;
      },
      kTimeout))
      << window;
  EXPECT_TRUE(WaitForLogLines("size 512x512", 1)) << Log();
  SavePng(Server().Screenshot(), Artifacts() / "window.png");
  Server().PressKey("f");
  EXPECT_TRUE(WaitUntil([&] { return Server().WindowGeometry(window_) == Geometry{0, 0, kWidth, kHeight}; },
                        kTimeout))
      << Server().WindowGeometry(window_);
  EXPECT_TRUE(WaitForLogLines("size 1024x768", 2)) << Log();
  ExpectEndAfterTheFade({"xdotool", "key", "Escape"});
}

// A click whose press and release arrive together, as a touchpad's tap
// does, starts the fade as a held press does.
TEST_F(WineExeTest, AQuickClickEndsAfterTheFade) {
  ASSERT_NO_FATAL_FAILURE(StartExe());
  ExpectEndAfterTheFade({"xdotool", "click", "1"});
}

// Alt with a letter is the letter, as freeglut hands it on X11: Alt+r's
// reset is confirmed on the message line. The reset chooses a new picture,
// whose light may reach into the row, so only the word's own place is
// looked at: "Reset", five glyphs 9 pixels apart from 10 pixels in.
// Alt+F4 still closes the window at once, as on any Windows window.
TEST_F(WineExeTest, AltWithALetterIsTheLetterAndAltF4Closes) {
  constexpr Box kResetWord{0, 0, 10 + 5 * 9 + 4, 32};
  ASSERT_NO_FATAL_FAILURE(StartExe({"--paused", "--no-textures"}));
  ASSERT_TRUE(WaitForNoText(kResetWord)) << "the message row never cleared";
  Server().PressKey("alt+r");
  ASSERT_TRUE(WaitForText(kResetWord, 20)) << "no confirmation for Alt+r";
  const Image shot = Server().Screenshot();
  SavePng(shot, Artifacts() / "reset.png");
  const PixelSet message = FindPixels(shot, kResetWord, IsTextPixel);
  EXPECT_GE(message.left, 10) << message;
  EXPECT_LE(message.left, 13) << message;
  EXPECT_TRUE(exe_->IsRunning());

  Server().PressKey("alt+F4");
  EXPECT_EQ(exe_->WaitForExit(kTimeout), 0);
  EXPECT_EQ(CountLines(Log(), "ends on close"), 1) << Log();
}

// Started as Explorer starts it, with no console and no standard handles,
// the program says what stopped it in a message box, and ends once it is
// closed.
TEST_F(WineTest, SaysWhatStopsItInAMessageBoxWithoutAConsole) {
  StartServer(kWidth, kHeight);
  ASSERT_NO_FATAL_FAILURE(BootPrefix());
  std::string line = WindowsPath(Win32BuildDir() / "gravimorph.exe");
  line.insert(0, 1, '"');
  line.append("\" --root");
  StartProgram("start_detached.exe", {line});
  std::vector<std::string> boxes;
  ASSERT_TRUE(WaitUntil([&] { return !(boxes = Server().FindVisibleWindows("^Gravimorph$")).empty(); },
                        kTimeout));
  // The box's line of text, dark on its light face.
  const Image shot = Server().Screenshot();
  SavePng(shot, Artifacts() / "message_box.png");
  const Geometry box = Server().WindowGeometry(boxes.front());
  EXPECT_GE(FindPixels(shot, {box.x, box.y, box.x + box.width, box.y + box.height},
                       [](std::uint32_t rgb) { return IsDarkerThan(rgb, 80); })
                .count,
            200)
      << box;
  EXPECT_EQ(CountLines(Log(), "detached exit"), 0) << "the program should wait for the box";
  Server().FocusWindow(boxes.front());
  Server().PressKey("Return");
  EXPECT_TRUE(WaitForLogLines("detached exit 2", 1)) << Log();
}

// --- gravimorph.scr /s -----------------------------------------------------

constexpr int kMonitorWidth = 800;
constexpr int kMonitorHeight = 600;
// Where the mouse rests when the saver starts: in the first monitor.
constexpr int kRestX = 400;
constexpr int kRestY = 300;

class WineSaverTest : public WineTest {
 protected:
  void StartSaverOnTwoMonitors() {
    StartTwoMonitorServer(kMonitorWidth, kMonitorHeight);
    ASSERT_NO_FATAL_FAILURE(BootPrefix());
    Server().MoveMouse(kRestX, kRestY);
    const auto started = Clock::now();
    saver_ = &StartProgram("gravimorph.scr", {"/s"});
    ASSERT_TRUE(WaitForLogLines("first frame", 2)) << Log();
    const double seconds = Seconds(Clock::now() - started).count();
    std::cout << "gravimorph.scr /s: both monitors drawn " << seconds << " s after the start\n";
  }

  // Both savers have ended, each with 0, and the first process too.
  void ExpectBothEnded(const std::string& reason) {
    EXPECT_EQ(saver_->WaitForExit(kTimeout), 0);
    EXPECT_TRUE(WaitForLogLines("exit 0", 2)) << Log();
    EXPECT_EQ(CountLines(Log(), "ends on " + reason), 1) << Log();
  }

  ChildProcess* saver_ = nullptr;
};

// One saver per monitor, each window covering its monitor exactly with a
// picture of its own, not one picture cut at the seam; each starts at a
// random place of the motion, where the camera may look away from the
// funnel for a minute, so what is checked on the screen is only that both
// monitors show a lit picture that moves.
TEST_F(WineSaverTest, DrawsTheWholePictureOnEveryMonitor) {
  ASSERT_NO_FATAL_FAILURE(StartSaverOnTwoMonitors());
  const std::string log = Log();
  EXPECT_EQ(CountLines(log, "of 2"), 2) << "Wine should list two monitors:\n" << log;
  EXPECT_EQ(CountLines(log, "first frame at 0,0 800x600"), 1) << log;
  EXPECT_EQ(CountLines(log, "first frame at 800,0 800x600"), 1) << log;
  const Box halves[] = {{0, 0, kMonitorWidth, kMonitorHeight},
                        {kMonitorWidth, 0, 2 * kMonitorWidth, kMonitorHeight}};
  // The stars alone light more than this, wherever the camera looks.
  const int least = kMonitorWidth * kMonitorHeight / 1000;
  Image shot = Server().Screenshot();
  bool moved[] = {false, false};
  EXPECT_TRUE(WaitUntil(
      [&] {
        const Image next = Server().Screenshot();
        for (int i = 0; i < 2; ++i) moved[i] = moved[i] || !SameInBox(shot, next, halves[i]);
        shot = next;
        return moved[0] && moved[1] && LitPixels(shot, halves[0]) >= least && LitPixels(shot, halves[1]) >= least;
      },
      kTimeout))
      << "lit pixels: " << LitPixels(shot, halves[0]) << " and " << LitPixels(shot, halves[1]) << "; moved: "
      << moved[0] << " and " << moved[1];
  SavePng(shot, Artifacts() / "two_monitors.png");
  EXPECT_TRUE(saver_->IsRunning());
}

struct EndingInput {
  const char* name;
  const char* reason;
  std::vector<std::string> xdotool;
};

void PrintTo(const EndingInput& input, std::ostream* out) { *out << input.name; }

class WineSaverEndsTest : public WineSaverTest, public ::testing::WithParamInterface<EndingInput> {};

// Any key, a click, a move of the mouse by more than a few pixels: both
// savers end at once, as Windows' savers do.
TEST_P(WineSaverEndsTest, EndsBothSavers) {
  ASSERT_NO_FATAL_FAILURE(StartSaverOnTwoMonitors());
  ASSERT_EQ(Server().Run(GetParam().xdotool).exitCode, 0);
  ExpectBothEnded(GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Input, WineSaverEndsTest,
    ::testing::Values(EndingInput{"Key", "key", {"xdotool", "key", "a"}},
                      EndingInput{"Click", "click", {"xdotool", "click", "1"}},
                      EndingInput{"Move", "move", {"xdotool", "mousemove", "440", "300"}},
                      EndingInput{"MoveToTheOtherMonitor", "move", {"xdotool", "mousemove", "1200", "300"}}),
    [](const ::testing::TestParamInfo<EndingInput>& info) { return std::string(info.param.name); });

// A one-pixel move, a jolt of the desk, ends nothing.
TEST_F(WineSaverTest, GoesOnAfterAOnePixelMove) {
  ASSERT_NO_FATAL_FAILURE(StartSaverOnTwoMonitors());
  Server().MoveMouse(kRestX + 1, kRestY);
  Server().MoveMouse(kRestX, kRestY + 1);
  // Frames drawn after the moves: they have been taken and handled.
  ASSERT_TRUE(Server().WaitForScreenChanges(5, kTimeout));
  EXPECT_TRUE(saver_->IsRunning());
  EXPECT_EQ(CountLines(Log(), "ends on"), 0) << Log();
  Server().PressKey("a");
  ExpectBothEnded("key");
}

// --- gravimorph.scr /p -----------------------------------------------------

// Under Wine 8 a GL child window of another process never reaches the
// screen, so the test looks at what can be seen: the child window inside
// the parent's client area at its size, the saver's own read-back of what
// it drew, and its end once the parent window is destroyed.
TEST_F(WineTest, PreviewDrawsInsideItsParentAndEndsWithIt) {
  StartServer(kWidth, kHeight);
  ASSERT_NO_FATAL_FAILURE(BootPrefix());
  const fs::path readback = Artifacts() / "preview.ppm";
  const fs::path destroy = Artifacts() / "destroy";
  ChildProcess& parent =
      StartProgram("preview_parent.exe",
                   {WindowsPath(Win32BuildDir() / "gravimorph.scr"), "320", "240", WindowsPath(destroy)},
                   {"GRAVIMORPH_TEST_READBACK=" + WindowsPath(readback)});
  ASSERT_TRUE(WaitForLogLines("child 320x240", 1)) << Log();
  EXPECT_EQ(CountLines(Log(), "preview 320x240 in"), 1) << Log();

  // The picture the saver drew in it, as GL read it back: lit, and the
  // size of the parent's client area.
  Image picture;
  EXPECT_TRUE(WaitUntil(
      [&] {
        picture = ReadPpm(readback);
        return picture.width == 320 && picture.height == 240 &&
               LitPixels(picture, {0, 0, 320, 240}) >= 320 * 240 / 20;
      },
      kTimeout))
      << LookAtFunnel(picture);
  SavePng(picture, Artifacts() / "preview.png");

  std::ofstream(destroy).put('\n');
  EXPECT_EQ(parent.WaitForExit(kTimeout), 0) << Log();
  EXPECT_EQ(CountLines(Log(), "saver exit 0"), 1) << Log();
  EXPECT_EQ(CountLines(Log(), "ends on destroy") + CountLines(Log(), "ends on parent gone"), 1) << Log();
}


// --- the golden frames -------------------------------------------------------

// The Linux golden test's own tolerance: a pixel differs when one of its
// channels is more than 2 off, and 0.1 % of a picture may. Both builds draw
// through the same Mesa; mingw-w64's C library has maths of its own (sin,
// pow, exp), yet every scene came out the same to the byte here, so the
// Windows frames get no more room than the Linux ones.
constexpr int kGoldenChannelTolerance = 2;
constexpr double kGoldenDifferingShareAllowed = 0.001;

struct FrameDifference {
  long differing = 0;
  int largest = 0;
};

FrameDifference CompareFrames(const RgbImage& expected, const Image& actual) {
  FrameDifference difference;
  for (size_t pixel = 0; pixel + 2 < expected.rgb.size(); pixel += 3) {
    int largest = 0;
    for (size_t c = 0; c < 3; ++c) {
      largest = std::max(largest, std::abs(int{expected.rgb[pixel + c]} - int{actual.rgb[pixel + c]}));
    }
    difference.differing += largest > kGoldenChannelTolerance;
    difference.largest = std::max(difference.largest, largest);
  }
  return difference;
}

// Every scene of tests/golden/scenes.txt drawn by the frame renderer in the
// Windows shell's window, on the Linux renderer's clock, against the Linux
// golden frame; one prefix for all, since each scene takes a second or two.
TEST_F(WineTest, GoldenScenesMatchTheLinuxFrames) {
  StartServer(1280, 1024);
  ASSERT_NO_FATAL_FAILURE(BootPrefix());
  const std::vector<GoldenScene> scenes = ReadGoldenScenes(fs::path(GOLDEN_DIR) / "scenes.txt");
  ASSERT_FALSE(scenes.empty());
  for (const GoldenScene& scene : scenes) {
    const fs::path actualPath = Artifacts() / (scene.name + ".ppm");
    std::vector<std::string> arguments = {"--width", "320", "--height", "240", "--data",
                                          WindowsPath(GRAVIMORPH_DATA_DIR), "--out", WindowsPath(actualPath)};
    arguments.insert(arguments.end(), scene.events.begin(), scene.events.end());
    const CommandResult result = RunProgram("render_frames.exe", arguments);
    ASSERT_EQ(result.exitCode, 0) << scene.name << ": " << result.out << result.err;
    RgbImage expected;
    std::string error;
    ASSERT_TRUE(ReadPng((fs::path(GOLDEN_DIR) / (scene.name + ".png")).string(), expected, error)) << error;
    const Image actual = ReadPpm(actualPath);
    ASSERT_EQ(actual.width, expected.width) << scene.name;
    ASSERT_EQ(actual.height, expected.height) << scene.name;
    SavePng(actual, Artifacts() / (scene.name + ".png"));
    const FrameDifference difference = CompareFrames(expected, actual);
    const long pixels = long{expected.width} * expected.height;
    std::cout << "golden " << scene.name << ": " << difference.differing << " of " << pixels
              << " pixels differ by more than " << kGoldenChannelTolerance << ", the largest by "
              << difference.largest << "\n";
    EXPECT_LE(difference.differing, static_cast<long>(pixels * kGoldenDifferingShareAllowed))
        << scene.name << ": the largest difference is " << difference.largest;
  }
}

}  // namespace
}  // namespace e2e
