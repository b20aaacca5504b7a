// Host mode the way a screen saver uses it: the test makes the window, as
// xscreensaver does, and the real program draws into it (--window-id, or
// --root with XSCREENSAVER_WINDOW), follows its size, keeps to its frame
// cap and ends cleanly on the signals a saver sends and when the window
// goes away.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/host_window.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 360;
constexpr Seconds kTimeout{60};
constexpr Seconds kPromptExit{1};
constexpr int kLit = 60;
constexpr int kDark = 24;
constexpr int kCoreLeastPixels = 4;
constexpr int kFramesBeforeEnding = 3;

// The camera held where it starts, looking down the funnel at the core, and
// the bands drawn without their pictures: the dark patches of a texture
// cannot pose as the core, and the core is in sight from the first frame.
const std::vector<std::string> kStillPlainLook = {"--paused", "--no-textures"};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

bool IsLit(std::uint32_t rgb) { return Brightest(rgb) >= kLit; }

double LitShare(const Image& image, const Box& box) {
  const int area = (box.right - box.left) * (box.bottom - box.top);
  return area > 0 ? static_cast<double>(FindPixels(image, box, IsLit).count) / area : 0.0;
}

struct FunnelReport {
  int width = 0;
  int height = 0;
  double litShare = 0.0;
  // The least lit share among the picture's four quarters.
  double leastQuarterLitShare = 0.0;
  int cores = 0;
};

// Seen from inside, the lit funnel fills the picture around its core.
bool ShowsFunnelAndCore(const FunnelReport& r) { return r.litShare >= 0.5 && r.cores >= 1; }

std::ostream& operator<<(std::ostream& out, const FunnelReport& r) {
  return out << r.width << "x" << r.height << " picture, lit share " << r.litShare
             << " (want 0.5), least lit share of a quarter " << r.leastQuarterLitShare
             << ", dark areas enclosed by lit ones " << r.cores << " (want 1)";
}

FunnelReport LookAtFunnel(const Image& shot) {
  FunnelReport report;
  report.width = shot.width;
  report.height = shot.height;
  report.litShare = LitShare(shot, {0, 0, shot.width, shot.height});
  const int midX = shot.width / 2;
  const int midY = shot.height / 2;
  report.leastQuarterLitShare = std::min({LitShare(shot, {0, 0, midX, midY}),
                                          LitShare(shot, {midX, 0, shot.width, midY}),
                                          LitShare(shot, {0, midY, midX, shot.height}),
                                          LitShare(shot, {midX, midY, shot.width, shot.height})});
  // The title's letters enclose dark holes of their own in the first
  // seconds; they lie in its corner, which the search leaves out.
  const Box titleCorner{0, 0, shot.width * 3 / 5, shot.height * 2 / 5};
  report.cores = CountEnclosedDarkAreas(shot, kDark, kLit / 2, kCoreLeastPixels, titleCorner);
  return report;
}

// Each case has its own X server with a window made the way a saver makes
// it; what the window and the screen showed is kept after a failure.
class HostModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    artifacts_ = ArtifactDirForCurrentTest();
    server_ = std::make_unique<XServer>(kScreenWidth, kScreenHeight, artifacts_);
  }

  void TearDown() override {
    if (HasFailure() && server_) {
      try {
        SavePng(server_->Screenshot(), artifacts_ / "failure_screen.png");
        if (window_) SavePng(window_->Capture(), artifacts_ / "failure_window.png");
      } catch (const std::exception& error) {
        std::cerr << "no failure pictures: " << error.what() << "\n";
      }
    }
    app_.reset();
    frames_.reset();
    window_.reset();
    server_.reset();
  }

  HostWindow& MakeWindow(int width, int height, WindowVisual visual = WindowVisual::kDefault) {
    window_ = std::make_unique<HostWindow>(*server_, width, height, visual);
    return *window_;
  }

  AppUnderTest& Start(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}) {
    app_ = std::make_unique<AppUnderTest>(*server_, artifacts_, DefaultDataDir(), arguments, environment);
    return *app_;
  }

  // Starts the program in host mode in a window of the given size, or on its
  // own, and counts the frames that reach whichever window it draws into.
  FrameCounter& StartCountingFrames(bool hostMode, const std::vector<std::string>& arguments, int width,
                                    int height) {
    if (hostMode) {
      HostWindow& window = MakeWindow(width, height);
      Start(Joined({"--window-id", window.IdText()}, arguments));
      frames_ = std::make_unique<FrameCounter>(*server_, window.Id());
    } else {
      Start(arguments);
      frames_ = std::make_unique<FrameCounter>(*server_, std::stoul(app_->WaitForWindow(kTimeout)));
    }
    return *frames_;
  }

  // Waits for a picture of the window that passes the check.
  bool WaitForPicture(const std::function<bool(const FunnelReport&)>& check, FunnelReport& report,
                      const char* savedAs) {
    Image shot;
    const bool seen = WaitUntil(
        [&] {
          if (!app_->Process().IsRunning()) return true;
          shot = window_->Capture();
          report = LookAtFunnel(shot);
          return check(report);
        },
        kTimeout, Seconds(0.1));
    SavePng(shot, artifacts_ / savedAs);
    return seen && app_->Process().IsRunning();
  }

  std::string ProgramOutput() const {
    return "\nstdout: " + app_->Stdout() + "\nstderr: " + app_->Stderr();
  }

  XServer& Server() { return *server_; }
  HostWindow& Window() { return *window_; }
  AppUnderTest& App() { return *app_; }

 private:
  std::filesystem::path artifacts_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<HostWindow> window_;
  std::unique_ptr<AppUnderTest> app_;
  std::unique_ptr<FrameCounter> frames_;
};

// Whatever visual the saver gives its window, the program draws with it:
// double buffered, or single buffered with a flush per frame.
class DrawsIntoTheWindowTest : public HostModeTest, public ::testing::WithParamInterface<WindowVisual> {};

TEST_P(DrawsIntoTheWindowTest, TheLitFunnelAndItsDarkCoreAppearInTheWindowGivenById) {
  HostWindow& window = MakeWindow(kWindowWidth, kWindowHeight, GetParam());
  Start(Joined({"--window-id", std::to_string(window.Id())}, kStillPlainLook));
  FunnelReport report;
  EXPECT_TRUE(WaitForPicture(ShowsFunnelAndCore, report, "window.png"))
      << "last picture: " << report << ProgramOutput();
  EXPECT_TRUE(Server().FindVisibleWindows("Gravimorph").empty())
      << "host mode must draw into the given window, not open one of its own";
}

INSTANTIATE_TEST_SUITE_P(Visuals, DrawsIntoTheWindowTest,
                         ::testing::Values(WindowVisual::kDefault, WindowVisual::kGlxDoubleBuffered,
                                           WindowVisual::kGlxSingleBuffered),
                         [](const auto& info) {
                           switch (info.param) {
                             case WindowVisual::kDefault: return std::string("DefaultVisual");
                             case WindowVisual::kGlxDoubleBuffered: return std::string("GlxDoubleBuffered");
                             case WindowVisual::kGlxSingleBuffered: return std::string("GlxSingleBuffered");
                           }
                           return std::string("Unknown");
                         });

// xscreensaver starts its programs with --root and names its own window in
// the environment.
TEST_F(HostModeTest, RootDrawsIntoTheWindowNamedByXscreensaverWindow) {
  HostWindow& window = MakeWindow(kWindowWidth, kWindowHeight);
  Start(Joined({"--root"}, kStillPlainLook), {"XSCREENSAVER_WINDOW=" + window.IdText()});
  FunnelReport report;
  EXPECT_TRUE(WaitForPicture(ShowsFunnelAndCore, report, "saver_window.png"))
      << "last picture: " << report << ProgramOutput();
}

// A settings dialog resizes its preview with itself. Were the picture to
// keep its first size, GL's lower-left origin would leave it in the lower
// left of the larger window and the rest black.
TEST_F(HostModeTest, ThePictureFillsTheWindowAfterItIsResized) {
  HostWindow& window = MakeWindow(kWindowWidth / 2, kWindowHeight / 2);
  Start(Joined({"--window-id", window.IdText()}, kStillPlainLook));
  FunnelReport report;
  ASSERT_TRUE(WaitForPicture(ShowsFunnelAndCore, report, "before_resize.png"))
      << "last picture: " << report << ProgramOutput();

  constexpr int kWiderWidth = kWindowWidth * 3 / 2;
  window.Resize(kWiderWidth, kWindowHeight);
  const auto fillsNewSize = [](const FunnelReport& r) {
    return r.width == kWiderWidth && r.height == kWindowHeight && ShowsFunnelAndCore(r) && r.leastQuarterLitShare >= 0.5;
  };
  EXPECT_TRUE(WaitForPicture(fillsNewSize, report, "after_resize.png"))
      << "last picture: " << report << ProgramOutput();
}

// A number that names no window is the caller's mistake: a message, nothing
// drawn, the usage-error status.
struct BadWindowCase {
  const char* name;
  bool hexadecimal;
  bool throughEnvironment;
};
void PrintTo(const BadWindowCase& c, std::ostream* out) { *out << c.name; }

class BadWindowTest : public HostModeTest, public ::testing::WithParamInterface<BadWindowCase> {};

TEST_P(BadWindowTest, ANumberThatNamesNoWindowEndsWithStatusTwoAndAMessage) {
  const VanishedWindowId gone(Server());
  char id[32];
  std::snprintf(id, sizeof id, GetParam().hexadecimal ? "0x%lx" : "%lu", gone.Id());
  if (GetParam().throughEnvironment) {
    Start({"--root"}, {std::string("XSCREENSAVER_WINDOW=") + id});
  } else {
    Start({"-window-id", id});
  }
  EXPECT_EQ(App().Process().WaitForExit(kTimeout), 2) << ProgramOutput();
  const std::string message = App().Stderr();
  EXPECT_FALSE(message.empty()) << "a bad window id needs a message";
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line: " << message;
  EXPECT_EQ(App().Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Ids, BadWindowTest,
                         ::testing::Values(BadWindowCase{"WindowIdInDecimal", false, false},
                                           BadWindowCase{"WindowIdInHex", true, false},
                                           BadWindowCase{"XscreensaverWindow", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ways a saver ends its program: a signal, or taking its window away.
// Every one ends it with status 0, silently and promptly.
struct EndingCase {
  const char* name;
  bool hostMode;
  int signal;  // 0: the window is destroyed instead
};
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndingTest : public HostModeTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EndsWithStatusZeroWithinASecondAndPrintsNothing) {
  const EndingCase& ending = GetParam();
  FrameCounter& frames = StartCountingFrames(ending.hostMode, {}, kWindowWidth, kWindowHeight);
  // A few frames on the window: the program is in its loop, its handlers
  // long installed.
  std::size_t seen = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        seen += frames.TakeFrameTimes().size();
        return seen >= kFramesBeforeEnding || !App().Process().IsRunning();
      },
      kTimeout))
      << ProgramOutput();
  ASSERT_TRUE(App().Process().IsRunning()) << ProgramOutput();

  const auto start = Clock::now();
  if (ending.signal != 0) {
    App().Process().Signal(ending.signal);
  } else {
    Window().Destroy();
  }
  const std::optional<int> status = App().Process().WaitForExit(kTimeout);
  const Seconds took = Clock::now() - start;
  std::cout << ending.name << ": ended " << took.count() << " s after the request\n";
  RecordProperty("seconds_to_exit", std::to_string(took.count()));

  EXPECT_EQ(status, 0) << ProgramOutput();
  EXPECT_LE(took.count(), kPromptExit.count());
  EXPECT_EQ(App().Stderr(), "");
  EXPECT_EQ(App().Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTest,
                         ::testing::Values(EndingCase{"HostSigterm", true, SIGTERM},
                                           EndingCase{"HostSigint", true, SIGINT},
                                           EndingCase{"HostSighup", true, SIGHUP},
                                           EndingCase{"HostWindowDestroyed", true, 0},
                                           EndingCase{"StandAloneSigterm", false, SIGTERM},
                                           EndingCase{"StandAloneSigint", false, SIGINT},
                                           EndingCase{"StandAloneSighup", false, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame cap, counted from outside: each frame reaches the window as one
// whole-window image request, which X DAMAGE reports with the server's time
// (see FrameCounter). Only an upper bound holds on every machine.
struct FrameCapCase {
  const char* name;
  bool hostMode;
  std::vector<std::string> arguments;
  int cap;
};
void PrintTo(const FrameCapCase& c, std::ostream* out) { *out << c.name; }

class FrameCapTest : public HostModeTest, public ::testing::WithParamInterface<FrameCapCase> {};

TEST_P(FrameCapTest, FramesOverFourSecondsStayWithinTheCap) {
  constexpr unsigned long kCountedMs = 4000;
  // One frame for the fencepost and one for a frame that reached the
  // server late and bunched with the next.
  constexpr int kAllowance = 2;
  const FrameCapCase& c = GetParam();
  // A small window, so that an uncapped program would outrun the cap.
  FrameCounter& frames = StartCountingFrames(c.hostMode, c.arguments, kWindowWidth / 2, kWindowHeight / 2);
  std::vector<unsigned long> times;
  // Count from the first frame seen until one arrives after the counted
  // span, so that every frame inside it has been received.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<unsigned long> more = frames.TakeFrameTimes();
        times.insert(times.end(), more.begin(), more.end());
        return (!times.empty() && times.back() > times.front() + kCountedMs) || !App().Process().IsRunning();
      },
      kTimeout))
      << "frames seen: " << times.size() << ProgramOutput();
  ASSERT_TRUE(App().Process().IsRunning()) << ProgramOutput();
  const long counted = std::count_if(times.begin(), times.end(),
                                     [&](unsigned long t) { return t - times.front() <= kCountedMs; });
  std::cout << c.name << ": " << counted << " frames in " << kCountedMs << " ms\n";
  RecordProperty("frames_counted", std::to_string(counted));
  EXPECT_LE(counted, c.cap * static_cast<long>(kCountedMs) / 1000 + kAllowance);
}

INSTANTIATE_TEST_SUITE_P(Caps, FrameCapTest,
                         ::testing::Values(FrameCapCase{"HostAtTen", true, {"--max-fps", "10"}, 10},
                                           FrameCapCase{"HostDefault", true, {}, 60},
                                           FrameCapCase{"StandAloneAtTen", false, {"--max-fps", "10"}, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
