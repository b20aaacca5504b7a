// Host mode the way a screen saver uses it: the test makes the window, as
// xscreensaver does, and the real program draws into it (--window-id, or
// --root with XSCREENSAVER_WINDOW), follows its size, keeps to its frame
// cap and ends cleanly on the signals a saver sends and when the window
// goes away.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/host_window.h"
#include "tests/host/x_tools.h"
#include "tests/support/harness.h"
#include "tests/support/openbox.h"
#include "tests/support/screen_checks.h"
#include "tests/support/x_record.h"

namespace e2e {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 360;
constexpr Seconds kTimeout{60};
constexpr Seconds kPromptExit{1};
constexpr int kFramesBeforeEnding = 3;
// Between two looks at a sleeping program.
constexpr Seconds kQuietSpan{0.5};
// A display number no test server takes.
const std::string kAbsentDisplay = ":65001";

bool NoServerOn(const std::string& display) {
  return !std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1));
}

// The camera held where it starts, looking down the funnel at the core, and
// the bands drawn without their pictures: the dark patches of a texture
// cannot pose as the core, and the core is in sight from the first frame.
// Host mode seeds at random; the paused camera must hold the start that
// shows the funnel and its core.
const std::vector<std::string> kStillPlainLook = {"--paused", "--no-textures", "--seed", "0"};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The state of a process's main thread and how often it has gone to sleep
// of its own accord, as the kernel counts it.
struct MainThreadReport {
  char state = '?';
  long timesAsleep = -1;
};

MainThreadReport ReadMainThread(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  MainThreadReport report;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0) {
      const auto letter = line.find_first_not_of(" \t", 6);
      if (letter != std::string::npos) report.state = line[letter];
    } else if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      report.timesAsleep = std::stol(line.substr(line.find(':') + 1));
    }
  }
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

  // Unmaps the window the program draws into, or shows it again.
  void HideWindow() { SetWindowMapped("windowunmap"); }
  void ShowWindow() { SetWindowMapped("windowmap"); }
  void SetWindowMapped(const char* xdotoolCommand) {
    ASSERT_EQ(server_->Run({"xdotool", xdotoolCommand, "--sync", window_->IdText()}).exitCode, 0);
  }

  // Waits until the program's main thread sleeps and stays asleep, not woken
  // once between two looks: it waits for the X server instead of drawing, or
  // of looking for events over and over.
  bool WaitUntilAsleep() {
    MainThreadReport last;
    return WaitUntil(
        [&] {
          const MainThreadReport now = ReadMainThread(app_->Process().Pid());
          const bool asleep = now.state == 'S' && last.state == 'S' && now.timesAsleep == last.timesAsleep;
          last = now;
          return asleep || !app_->Process().IsRunning();
        },
        kTimeout, kQuietSpan) &&
           app_->Process().IsRunning();
  }

  XServer& Server() { return *server_; }
  HostWindow& Window() { return *window_; }
  AppUnderTest& App() { return *app_; }
  const std::filesystem::path& Artifacts() const { return artifacts_; }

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

// Without a Wayland display the wallpaper is host mode on the root, which
// xscreensaver's window stands in for here.
TEST_F(HostModeTest, WallpaperOnX11DrawsWhereRootDoes) {
  HostWindow& window = MakeWindow(kWindowWidth, kWindowHeight);
  Start(Joined({"--wallpaper"}, kStillPlainLook), {"WAYLAND_DISPLAY=", "XSCREENSAVER_WINDOW=" + window.IdText()});
  FunnelReport report;
  EXPECT_TRUE(WaitForPicture(ShowsFunnelAndCore, report, "wallpaper_window.png"))
      << "last picture: " << report << ProgramOutput();
}

// A command line may name the display twice, as one copied and then
// amended does; the last one given is the display drawn on.
TEST_F(HostModeTest, DrawsOnTheLastDisplayGiven) {
  ASSERT_TRUE(NoServerOn(kAbsentDisplay));
  HostWindow& window = MakeWindow(kWindowWidth, kWindowHeight);
  Start(Joined({"--window-id", window.IdText(), "-display", kAbsentDisplay, "-display", Server().Display()},
               kStillPlainLook));
  FunnelReport report;
  EXPECT_TRUE(WaitForPicture(ShowsFunnelAndCore, report, "last_display.png"))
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

// The ways a saver ends its program: a signal, which ends it by that same
// signal as the saver expects, or taking its window away, which ends it with
// status 0. Every one ends it silently and promptly.
struct EndingCase {
  const char* name;
  bool hostMode;
  int signal;  // 0: the window is destroyed instead
  // The window is unmapped first and the program asleep waiting for it.
  bool whileHidden = false;
};
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndingTest : public HostModeTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EndsAsTheSaverExpectsWithinASecondAndPrintsNothing) {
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
  if (ending.whileHidden) {
    ASSERT_NO_FATAL_FAILURE(HideWindow());
    ASSERT_TRUE(WaitUntilAsleep()) << "the program should sleep while nobody sees its window" << ProgramOutput();
  }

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

  if (ending.signal != 0) {
    EXPECT_EQ(App().Process().EndingSignal(), ending.signal) << "exit code " << status.value_or(-1) << ProgramOutput();
  } else {
    EXPECT_EQ(status, 0) << ProgramOutput();
  }
  EXPECT_LE(took.count(), kPromptExit.count());
  EXPECT_EQ(App().Stderr(), "");
  EXPECT_EQ(App().Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTest,
                         ::testing::Values(EndingCase{"HostSigterm", true, SIGTERM},
                                           EndingCase{"HostSigint", true, SIGINT},
                                           EndingCase{"HostSighup", true, SIGHUP},
                                           EndingCase{"HostWindowDestroyed", true, 0},
                                           EndingCase{"HostSigtermWhileUnmapped", true, SIGTERM, true},
                                           EndingCase{"HostWindowDestroyedWhileUnmapped", true, 0, true},
                                           EndingCase{"StandAloneSigterm", false, SIGTERM},
                                           EndingCase{"StandAloneSigint", false, SIGINT},
                                           EndingCase{"StandAloneSighup", false, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame cap, counted from outside: each frame reaches the window as one
// whole-window image request, which X DAMAGE reports with the server's time
// (see FrameCounter). The host window is so small that any machine draws
// it many times faster than the cap, so more than half the capped frames
// must arrive: fewer would mean the pacing sleeps too long.
struct FrameCapCase {
  const char* name;
  bool hostMode;
  std::vector<std::string> arguments;
  int cap;
  // Whether too few frames fail the case too, or only too many.
  bool fewerFail = true;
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
  const long capped = c.cap * static_cast<long>(kCountedMs) / 1000;
  EXPECT_LE(counted, capped + kAllowance);
  if (c.hostMode && c.fewerFail) {
    // Sleeping twice the period would give half the capped frames, plus
    // the same allowance.
    EXPECT_GT(counted, capped / 2 + kAllowance);
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, FrameCapTest,
                         ::testing::Values(FrameCapCase{"HostAtTen", true, {"--max-fps", "10"}, 10},
                                           // Xvfb's GLX draws with Mesa's software renderer,
                                           // where a screen saver's default is 30.
                                           FrameCapCase{"HostDefaultInSoftware", true, {}, 30, false},
                                           // More than half of 60 frames a second is more than
                                           // a cap of 30 lets through: what is given beats the
                                           // software renderer's default.
                                           FrameCapCase{"HostAtSixty", true, {"--max-fps", "60"}, 60},
                                           FrameCapCase{"HostDelayOfOtherSavers", true, {"-delay", "16667"}, 60},
                                           FrameCapCase{"StandAloneAtTen", false, {"--max-fps", "10"}, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nobody sees a window that is unmapped or wholly covered by another one:
// the program draws nothing into it and sleeps until the X server reports a
// change, then draws again as soon as the window is shown. X DAMAGE reports
// only what reaches the screen, so the frames drawn into the hidden window
// are counted by their image requests (see RequestRecorder).
enum class Hiding { kUnmapped, kCovered, kUnmappedAtStart };
const char* NameOf(Hiding hiding) {
  switch (hiding) {
    case Hiding::kUnmapped: return "Unmapped";
    case Hiding::kCovered: return "Covered";
    case Hiding::kUnmappedAtStart: return "UnmappedAtStart";
  }
  return "Unknown";
}
void PrintTo(Hiding hiding, std::ostream* out) { *out << NameOf(hiding); }

class HiddenHostWindowTest : public HostModeTest, public ::testing::WithParamInterface<Hiding> {
 protected:
  // Waits for the given number of frames on the screen.
  bool WaitForFrames(FrameCounter& frames, std::size_t count) {
    std::size_t seen = 0;
    return WaitUntil(
               [&] {
                 seen += frames.TakeFrameTimes().size();
                 return seen >= count || !App().Process().IsRunning();
               },
               kTimeout) &&
           App().Process().IsRunning();
  }
};

TEST_P(HiddenHostWindowTest, DrawsNothingWhileHiddenAndDrawsAgainWhenShown) {
  // The frame that was being drawn when the window went, and one more the
  // recorder may report late.
  constexpr int kFramesInFlight = 2;
  const Hiding hiding = GetParam();
  RequestRecorder requests(Server());
  HostWindow& window = MakeWindow(kWindowWidth / 2, kWindowHeight / 2);
  if (hiding == Hiding::kUnmappedAtStart) {
    ASSERT_NO_FATAL_FAILURE(HideWindow());
  }
  Start({"--window-id", window.IdText()});
  FrameCounter frames(Server(), window.Id());

  std::unique_ptr<HostWindow> cover;
  if (hiding == Hiding::kCovered) {
    ASSERT_TRUE(WaitForFrames(frames, kFramesBeforeEnding)) << ProgramOutput();
    cover = std::make_unique<HostWindow>(Server(), kWindowWidth, kWindowHeight, WindowVisual::kDefault);
  } else if (hiding == Hiding::kUnmapped) {
    ASSERT_TRUE(WaitForFrames(frames, kFramesBeforeEnding)) << ProgramOutput();
    ASSERT_NO_FATAL_FAILURE(HideWindow());
  }
  if (hiding != Hiding::kUnmappedAtStart) requests.TakeImagesOn(window.Id());
  EXPECT_TRUE(WaitUntilAsleep()) << "the program should sleep while nobody sees its window" << ProgramOutput();
  const int drawnWhileHidden = requests.TakeImagesOn(window.Id());
  std::cout << "frames drawn after the window was hidden: " << drawnWhileHidden << "\n";
  EXPECT_LE(drawnWhileHidden, hiding == Hiding::kUnmappedAtStart ? 0 : kFramesInFlight);

  frames.TakeFrameTimes();
  if (cover) {
    cover.reset();
  } else {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
  }
  EXPECT_TRUE(WaitForFrames(frames, kFramesBeforeEnding)) << "no frames after the window was shown again"
                                                          << ProgramOutput();
  EXPECT_EQ(App().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Hidings, HiddenHostWindowTest,
                         ::testing::Values(Hiding::kUnmapped, Hiding::kCovered, Hiding::kUnmappedAtStart),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// The root hears of no VisibilityNotify for the windows above it, its own
// children, so on the root the program follows those instead. Under
// openbox, a reparenting window manager, they are the frames around the
// windows the test maps. X DAMAGE sees nothing drawn under another window,
// so the frames into the root are counted by their image requests.
class RootUnderOpenboxTest : public HostModeTest {
 protected:
  // The frame under way when the cover came, and one the recorder may
  // report late: a handful at most.
  static constexpr int kFramesUnderWay = 3;

  // The wallpaper on X11 is host mode on the root.
  void StartWallpaper() { StartOnTheRoot("--wallpaper"); }
  void StartOnTheRoot(const char* option = "--root") {
    openbox_ = std::make_unique<Openbox>(Server(), Artifacts());
    root_ = RootChildren(Server()).Root();
    Start(Joined({option}, kStillPlainLook), {"WAYLAND_DISPLAY="});
  }

  // Waits until the program sleeps under a cover that came just now, with
  // no more frames into the root than were under way.
  void ExpectAsleepUnderTheCover(RequestRecorder& requests) {
    requests.TakeImagesOn(Root());
    EXPECT_TRUE(WaitUntilAsleep()) << "the program should sleep while nobody sees the root" << ProgramOutput();
    const int drawnWhileCovered = requests.TakeImagesOn(Root());
    std::cout << "frames drawn into the root once it was covered: " << drawnWhileCovered << "\n";
    EXPECT_LE(drawnWhileCovered, kFramesUnderWay);
  }

  // Waits for the given number of frames more into the root.
  bool WaitForFramesOnRoot(RequestRecorder& requests, int count) {
    int drawn = 0;
    return WaitUntil(
               [&] {
                 drawn += requests.TakeImagesOn(root_);
                 return drawn >= count || !App().Process().IsRunning();
               },
               kTimeout) &&
           App().Process().IsRunning();
  }

  std::unique_ptr<ManagedWindow> MapWindowAndWaitForIt(bool fullScreen, int width, int height) {
    auto window = std::make_unique<ManagedWindow>(Server(), fullScreen, width, height);
    EXPECT_TRUE(WaitUntil([&] { return window->IsInPlace(); }, kTimeout)) << "openbox did not show the window";
    return window;
  }

  unsigned long Root() const { return root_; }

 private:
  std::unique_ptr<Openbox> openbox_;
  unsigned long root_ = 0;
};

TEST_F(RootUnderOpenboxTest, DrawsNothingWhileAFullScreenWindowCoversTheRootAndDrawsAgainOnceItCloses) {
  RequestRecorder requests(Server());
  StartWallpaper();
  ASSERT_TRUE(WaitForFramesOnRoot(requests, kFramesBeforeEnding)) << ProgramOutput();

  std::unique_ptr<ManagedWindow> cover = MapWindowAndWaitForIt(true, kScreenWidth, kScreenHeight);
  ExpectAsleepUnderTheCover(requests);

  cover.reset();
  EXPECT_TRUE(WaitForFramesOnRoot(requests, kFramesBeforeEnding)) << "no frames after the window closed"
                                                                  << ProgramOutput();
  EXPECT_EQ(App().Stderr(), "");
}

// Windows that no window manager takes, each covering the whole root with
// its outline, border included, as X gives it.
struct RootCoverCase {
  const char* name;
  int x;
  int y;
  int width;
  int height;
  int border;
};
void PrintTo(const RootCoverCase& c, std::ostream* out) { *out << c.name; }

class RootCoverTest : public RootUnderOpenboxTest, public ::testing::WithParamInterface<RootCoverCase> {};

TEST_P(RootCoverTest, DrawsNothingWhileTheWindowCoversTheRootAndDrawsAgainOnceItGoes) {
  const RootCoverCase& c = GetParam();
  RequestRecorder requests(Server());
  StartOnTheRoot();
  ASSERT_TRUE(WaitForFramesOnRoot(requests, kFramesBeforeEnding)) << ProgramOutput();

  auto cover = std::make_unique<OverrideRedirectWindow>(Server(), c.x, c.y, c.width, c.height, c.border);
  ExpectAsleepUnderTheCover(requests);

  cover.reset();
  EXPECT_TRUE(WaitForFramesOnRoot(requests, kFramesBeforeEnding)) << "no frames after the window went"
                                                                  << ProgramOutput();
  EXPECT_EQ(App().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Covers, RootCoverTest,
    ::testing::Values(
        // A window two pixels smaller than the root, its 1-pixel border the rest.
        RootCoverCase{"ItsBorderCoversTheEdges", 0, 0, kScreenWidth - 2, kScreenHeight - 2, 1},
        // Right and bottom edges past 32767, beyond the 16 bits of an X
        // region's rectangles, by its size, its size from before the
        // root's corner, or its border.
        RootCoverCase{"ReachesPast32767", 0, 0, 32768, 32768, 0},
        RootCoverCase{"StartsBeforeTheRootAndReachesPast32767", -1000, -1000, 40000, 40000, 0},
        RootCoverCase{"ItsBorderReachesPast32767", 0, 0, 1280, 1024, 16384}),
    [](const auto& info) { return std::string(info.param.name); });

// A full-screen window that stops being shown without going away: unmapped
// (one that no window manager takes), or under openbox iconified, withdrawn
// by its program or sent to a desktop not shown. The root is seen again, and
// drawn again.
enum class Uncovering { kUnmapped, kIconified, kWithdrawn, kOnAnotherDesktop };
struct UncoveringCase {
  const char* name;
  Uncovering uncovering;
};
void PrintTo(const UncoveringCase& c, std::ostream* out) { *out << c.name; }

class RootUncoveredTest : public RootUnderOpenboxTest, public ::testing::WithParamInterface<UncoveringCase> {};

TEST_P(RootUncoveredTest, DrawsAgainOnceTheFullScreenWindowIsNoLongerShown) {
  const Uncovering uncovering = GetParam().uncovering;
  RequestRecorder requests(Server());
  StartOnTheRoot();
  ASSERT_TRUE(WaitForFramesOnRoot(requests, kFramesBeforeEnding)) << ProgramOutput();

  std::unique_ptr<OverrideRedirectWindow> plainCover;
  std::unique_ptr<ManagedWindow> managedCover;
  unsigned long cover = 0;
  if (uncovering == Uncovering::kUnmapped) {
    plainCover = std::make_unique<OverrideRedirectWindow>(Server(), 0, 0, kScreenWidth, kScreenHeight, 0);
    cover = plainCover->Id();
  } else {
    managedCover = MapWindowAndWaitForIt(true, kScreenWidth, kScreenHeight);
    cover = managedCover->Id();
  }
  ExpectAsleepUnderTheCover(requests);

  const std::string id = WindowIdText(cover);
  std::vector<std::string> hide;
  switch (uncovering) {
    case Uncovering::kUnmapped:
    case Uncovering::kWithdrawn: hide = {"xdotool", "windowunmap", "--sync", id}; break;
    case Uncovering::kIconified: hide = {"xdotool", "windowminimize", "--sync", id}; break;
    case Uncovering::kOnAnotherDesktop: hide = {"xdotool", "set_desktop_for_window", id, "1"}; break;
  }
  const CommandResult hidden = Server().Run(hide);
  ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
  EXPECT_TRUE(WaitForFramesOnRoot(requests, kFramesBeforeEnding)) << "no frames after the window was hidden"
                                                                  << ProgramOutput();
  EXPECT_EQ(App().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, RootUncoveredTest,
                         ::testing::Values(UncoveringCase{"Unmapped", Uncovering::kUnmapped},
                                           UncoveringCase{"IconifiedUnderOpenbox", Uncovering::kIconified},
                                           UncoveringCase{"WithdrawnUnderOpenbox", Uncovering::kWithdrawn},
                                           UncoveringCase{"OnAnotherDesktopUnderOpenbox",
                                                          Uncovering::kOnAnotherDesktop}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RootUnderOpenboxTest, AWindowOverPartOfTheRootLeavesTheFramesComing) {
  RequestRecorder requests(Server());
  StartWallpaper();
  ASSERT_TRUE(WaitForFramesOnRoot(requests, kFramesBeforeEnding)) << ProgramOutput();

  const std::unique_ptr<ManagedWindow> window = MapWindowAndWaitForIt(false, kScreenWidth / 2, kScreenHeight / 2);
  requests.TakeImagesOn(Root());
  // More than a frame under way could account for.
  EXPECT_TRUE(WaitForFramesOnRoot(requests, kFramesUnderWay + kFramesBeforeEnding))
      << "no frames while most of the root was in sight" << ProgramOutput();
  EXPECT_EQ(App().Stderr(), "");
}

// Where --root draws. xscreensaver names its window in XSCREENSAVER_WINDOW,
// which wins; without it a window manager's virtual root (a child of the
// root naming it in __SWM_VROOT, type WINDOW, 32 bits, one item) wins over
// the real root. A property of another format names nothing: read as a
// window id, its one or two bytes would let heap memory pick the window.
enum class Drawn { kSaverWindow, kVirtualRoot, kRoot };

struct WindowChoiceCase {
  const char* name;
  int virtualRootFormat;
  bool saverWindowNamed;
  Drawn drawnInto;
};
void PrintTo(const WindowChoiceCase& c, std::ostream* out) { *out << c.name; }

class WindowChoiceTest : public HostModeTest, public ::testing::WithParamInterface<WindowChoiceCase> {};

TEST_P(WindowChoiceTest, RootDrawsIntoTheChosenWindowOnly) {
  const WindowChoiceCase& c = GetParam();
  RootChildren children(Server());
  // Beside the saver's window, so that neither covers the other.
  HostWindow virtualRoot(Server(), kWindowWidth / 2, kWindowHeight / 2, WindowVisual::kDefault);
  ASSERT_EQ(Server().Run({"xdotool", "windowmove", "--sync", virtualRoot.IdText(), std::to_string(kWindowWidth),
                          "0"}).exitCode,
            0);
  children.SetWindowProperty(children.MakeInputOutput(), "__SWM_VROOT", c.virtualRootFormat, virtualRoot.Id());
  HostWindow& saverWindow = MakeWindow(kWindowWidth / 2, kWindowHeight / 2);
  RequestRecorder requests(Server());
  std::vector<std::string> environment;
  if (c.saverWindowNamed) environment.push_back("XSCREENSAVER_WINDOW=" + saverWindow.IdText());
  Start(Joined({"--root"}, kStillPlainLook), environment);

  const std::map<Drawn, unsigned long> windows = {
      {Drawn::kSaverWindow, saverWindow.Id()}, {Drawn::kVirtualRoot, virtualRoot.Id()}, {Drawn::kRoot, children.Root()}};
  std::map<Drawn, int> drawn;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const auto& [which, id] : windows) drawn[which] += requests.TakeImagesOn(id);
        return drawn[c.drawnInto] >= kFramesBeforeEnding || !App().Process().IsRunning();
      },
      kTimeout))
      << ProgramOutput();
  EXPECT_TRUE(App().Process().IsRunning()) << ProgramOutput();
  std::cout << "frames into the saver's window " << drawn[Drawn::kSaverWindow] << ", the virtual root "
            << drawn[Drawn::kVirtualRoot] << ", the root " << drawn[Drawn::kRoot] << "\n";
  for (const auto& [which, id] : windows) {
    if (which != c.drawnInto) {
      EXPECT_EQ(drawn[which], 0) << "frames drawn into window " << WindowIdText(id);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowChoiceTest,
    ::testing::Values(WindowChoiceCase{"SaverWindowBeforeVirtualRoot", 32, true, Drawn::kSaverWindow},
                      WindowChoiceCase{"VirtualRootBeforeRoot", 32, false, Drawn::kVirtualRoot},
                      WindowChoiceCase{"EightBitVirtualRootIgnored", 8, false, Drawn::kRoot},
                      WindowChoiceCase{"SixteenBitVirtualRootIgnored", 16, false, Drawn::kRoot}),
    [](const auto& info) { return std::string(info.param.name); });

// The search for a virtual root reads a property of every child of the
// root; one that another client destroys in the meantime is gone, not the
// host window.
TEST_F(HostModeTest, AChildOfTheRootVanishingDuringTheSearchIsNotTheHostWindowsEnd) {
  // Enough children that the search, one round trip each, is still going
  // when they vanish.
  constexpr int kChildren = 3000;
  RootChildren children(Server());
  for (int i = 0; i < kChildren; ++i) children.MakeInputOutput();
  const unsigned long root = children.Root();
  RequestRecorder requests(Server());
  Start(Joined({"--root"}, kStillPlainLook));
  ASSERT_TRUE(WaitUntil([&] { return requests.SawQueryTreeOn(root) || !App().Process().IsRunning(); }, kTimeout,
                        std::chrono::milliseconds(1)));
  children.Vanish();
  int drawn = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        drawn += requests.TakeImagesOn(root);
        return drawn >= kFramesBeforeEnding || !App().Process().IsRunning();
      },
      kTimeout));
  EXPECT_TRUE(App().Process().IsRunning()) << "frames into the root: " << drawn << ProgramOutput();
}

// Windows the program cannot draw into, and displays it cannot reach: the
// host-mode failure status and one line that says why.
enum class Failure { kInputOnlyWindow, kWiderThanGlDraws, kResizedWiderThanGlDraws, kNoDisplaySet, kNoServer };

struct HostFailureCase {
  const char* name;
  Failure failure;
  const char* messageNames;  // empty: the largest viewport's width
};
void PrintTo(const HostFailureCase& c, std::ostream* out) { *out << c.name; }

class HostFailureTest : public HostModeTest, public ::testing::WithParamInterface<HostFailureCase> {};

TEST_P(HostFailureTest, EndsWithStatusOneAndOneLineSayingWhy) {
  constexpr int kHostFailureStatus = 1;
  const HostFailureCase& c = GetParam();
  // More pixels than the driver's largest viewport holds, in the widest
  // window X makes: a window the driver cannot show at all.
  const ViewportSize largest = LargestViewport(Server());
  const int tooWide = 2 * largest.width - 1;
  const int tooHighForThatWidth = largest.height / 2 + 1;
  RootChildren children(Server());
  switch (c.failure) {
    case Failure::kInputOnlyWindow:
      Start({"--window-id", WindowIdText(children.MakeInputOnly())});
      break;
    case Failure::kWiderThanGlDraws:
      Start({"--window-id", MakeWindow(tooWide, tooHighForThatWidth).IdText()});
      break;
    case Failure::kResizedWiderThanGlDraws: {
      FrameCounter& frames = StartCountingFrames(true, {}, kWindowWidth / 2, kWindowHeight / 2);
      ASSERT_TRUE(WaitUntil([&] { return !frames.TakeFrameTimes().empty() || !App().Process().IsRunning(); },
                            kTimeout));
      Window().Resize(tooWide, tooHighForThatWidth);
      break;
    }
    // Given first, these values are the ones the program finds.
    case Failure::kNoDisplaySet:
      Start({"--root"}, {"DISPLAY="});
      break;
    case Failure::kNoServer:
      ASSERT_TRUE(NoServerOn(kAbsentDisplay));
      Start({"--root"}, {"DISPLAY=" + kAbsentDisplay});
      break;
  }
  EXPECT_EQ(App().Process().WaitForExit(kTimeout), kHostFailureStatus) << ProgramOutput();
  const std::string message = App().Stderr();
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line: " << message;
  const std::string named = *c.messageNames ? std::string(c.messageNames)
                            : c.failure == Failure::kNoServer ? kAbsentDisplay
                                                              : std::to_string(tooWide);
  EXPECT_NE(message.find(named), std::string::npos) << "the message should name " << named << ": " << message;
  EXPECT_EQ(App().Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HostFailureTest,
    ::testing::Values(HostFailureCase{"InputOnlyWindow", Failure::kInputOnlyWindow, "InputOnly"},
                      HostFailureCase{"WiderThanGlDraws", Failure::kWiderThanGlDraws, ""},
                      HostFailureCase{"ResizedWiderThanGlDraws", Failure::kResizedWiderThanGlDraws, ""},
                      HostFailureCase{"NoDisplaySet", Failure::kNoDisplaySet, "DISPLAY"},
                      HostFailureCase{"NoServerOnTheDisplay", Failure::kNoServer, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows the driver can show however wide, the counterparts of the one
// refused above: exactly as wide as its largest viewport, one pixel wider,
// which is drawn into as far as that viewport reaches, and as wide as an X
// window can be, the longest side that is still shown. Frames reach
// the window and the program runs on. The window reaches far beyond the
// screen, where X DAMAGE sees nothing, so its frames are counted by their
// image requests.
// The widest window X makes, and the longest side the program still shows.
constexpr int kWidestXWindow = 32767;

struct WideWindowCase {
  const char* name;
  int beyondLargestViewport;
  // Instead: the widest window X makes.
  bool widestXWindow = false;
};
void PrintTo(const WideWindowCase& c, std::ostream* out) { *out << c.name; }

class WideHostWindowTest : public HostModeTest, public ::testing::WithParamInterface<WideWindowCase> {};

TEST_P(WideHostWindowTest, DrawsFramesIntoItAndRunsOn) {
  constexpr int kThinHeight = 16;
  const ViewportSize largest = LargestViewport(Server());
  RequestRecorder requests(Server());
  const int width =
      GetParam().widestXWindow ? kWidestXWindow : largest.width + GetParam().beyondLargestViewport;
  HostWindow& window = MakeWindow(width, kThinHeight);
  Start({"--window-id", window.IdText()});
  int drawn = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        drawn += requests.TakeImagesOn(window.Id());
        return drawn >= kFramesBeforeEnding || !App().Process().IsRunning();
      },
      kTimeout));
  EXPECT_TRUE(App().Process().IsRunning()) << "frames drawn: " << drawn << ProgramOutput();
  EXPECT_EQ(App().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Widths, WideHostWindowTest,
                         ::testing::Values(WideWindowCase{"AsWideAsTheLargestViewport", 0},
                                           WideWindowCase{"OnePixelWider", 1},
                                           WideWindowCase{"AsWideAsAnXWindowCanBe", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
