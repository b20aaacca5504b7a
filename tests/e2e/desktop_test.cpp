// The stand-alone program as one window among others on a desktop: it draws
// nothing while it cannot be seen and sleeps instead of polling, carries its
// window class, takes its place from -geometry with --window, draws into a
// window wider than GL's largest viewport and refuses one too large to show,
// can be asked for a single-sampled window, and ends with 0 on a stop signal
// at any point of its start-up.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include "tests/support/harness.h"
#include "tests/support/openbox.h"
#include "tests/support/screen_checks.h"
#include "tests/support/x_record.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr Seconds kTimeout{60};
constexpr int kFramesToSee = 3;

// A plain mapped child of the root, as another program's window on top of
// the stack, or the window a screen saver hands to host mode.
class PlainWindow {
 public:
  PlainWindow(const XServer& server, int width, int height) : display_(OpenDisplayOf(server)) {
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                  BlackPixel(display_, screen));
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~PlainWindow() { XCloseDisplay(display_); }
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;

  std::string IdText() const { return std::to_string(window_); }

 private:
  Display* display_;
  unsigned long window_ = 0;
};

std::string ReadProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the program's main thread is asleep in poll() (the number of the
// system call it is blocked in comes first in /proc/PID/syscall; a thread
// that runs shows "running").
bool MainThreadSleepsInPoll(pid_t pid) {
  std::istringstream fields(ReadProcFile(pid, "syscall"));
  long number = -1;
  if (!(fields >> number)) return false;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

constexpr Seconds kBetweenLooks{0.05};

// A frame that was under way when the window went may still arrive. The
// program has seen that its window is gone once it has been found asleep,
// with no frame between, a few looks in a row (a drawing program sleeps in
// poll only for a moment, waiting for a reply). False at once if it ends.
bool SettlesAsleep(ChildProcess& process, RequestRecorder& requests, unsigned long window) {
  constexpr int kSettlingLooks = 5;
  int quietLooks = 0;
  return WaitUntil(
             [&] {
               if (!process.IsRunning()) return true;
               const bool quiet = MainThreadSleepsInPoll(process.Pid()) && requests.TakeImagesOn(window) == 0;
               quietLooks = quiet ? quietLooks + 1 : 0;
               return quietLooks >= kSettlingLooks;
             },
             kTimeout, kBetweenLooks) &&
         process.IsRunning();
}

// How a window stops being seen, and how it comes back.
enum class Hiding { kUnmapped, kCovered };
struct HidingCase {
  const char* name;
  Hiding hiding;
};
void PrintTo(const HidingCase& c, std::ostream* out) { *out << c.name; }

class DesktopTest : public GravimorphTest {};
class HiddenWindowTest : public DesktopTest, public testing::WithParamInterface<HidingCase> {};

TEST_P(HiddenWindowTest, DrawsNoFrameAndSleepsWhileHiddenAndDrawsAgainWhenShown) {
  constexpr int kLooks = 20;
  Launch(kWidth, kHeight, {"--window"});
  const unsigned long window = std::stoul(WindowId());
  RequestRecorder requests(Server());
  int seen = 0;
  ASSERT_TRUE(WaitUntil([&] { return (seen += requests.TakeImagesOn(window)) >= kFramesToSee; }, kTimeout))
      << "frames before hiding: " << seen;

  // Without a window manager the test hides the window itself: unmapped, as
  // a window manager iconifies it, or under a window of the test that covers
  // the whole screen.
  std::unique_ptr<PlainWindow> cover;
  if (GetParam().hiding == Hiding::kUnmapped) {
    ASSERT_EQ(Server().Run({"xdotool", "windowunmap", WindowId()}).exitCode, 0);
  } else {
    cover = std::make_unique<PlainWindow>(Server(), kWidth, kHeight);
  }
  const pid_t pid = App().Process().Pid();
  ASSERT_TRUE(SettlesAsleep(App().Process(), requests, window))
      << "the program should sleep while its window is hidden";

  int asleep = 0;
  int framesWhileHidden = 0;
  for (int look = 0; look < kLooks; ++look) {
    std::this_thread::sleep_for(kBetweenLooks);
    if (MainThreadSleepsInPoll(pid)) ++asleep;
    framesWhileHidden += requests.TakeImagesOn(window);
  }
  EXPECT_EQ(framesWhileHidden, 0) << "frames drawn into the hidden window";
  EXPECT_EQ(asleep, kLooks) << "the program should wait for an event, not poll for one";

  if (cover) {
    cover.reset();
  } else {
    ASSERT_EQ(Server().Run({"xdotool", "windowmap", WindowId()}).exitCode, 0);
  }
  seen = 0;
  EXPECT_TRUE(WaitUntil([&] { return (seen += requests.TakeImagesOn(window)) >= kFramesToSee; }, kTimeout))
      << "frames after the window came back: " << seen;
  EXPECT_TRUE(App().Process().IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Ways, HiddenWindowTest,
                         testing::Values(HidingCase{"Unmapped", Hiding::kUnmapped},
                                         HidingCase{"FullyCovered", Hiding::kCovered}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop signal while the window is hidden ends the sleeping program at once.
TEST_F(DesktopTest, ASignalEndsTheProgramWhileItSleepsHidden) {
  Launch(kWidth, kHeight, {"--window"});
  RequestRecorder requests(Server());
  ASSERT_EQ(Server().Run({"xdotool", "windowunmap", WindowId()}).exitCode, 0);
  ASSERT_TRUE(SettlesAsleep(App().Process(), requests, std::stoul(WindowId())));
  App().Process().Signal(SIGTERM);
  EXPECT_TRUE(App().Process().WaitForExit(kExitTimeout));
  EXPECT_EQ(App().Process().EndingSignal(), SIGTERM);
  EXPECT_EQ(App().Stdout(), "");
  EXPECT_EQ(App().Stderr(), "");
}

// The fade-out needs frames to run down; hidden right after Escape, the
// program draws none, and ends at once instead of when it is shown again.
TEST_F(DesktopTest, AFadeOutThatNoOneCanSeeEndsTheProgramAtOnce) {
  Launch(kWidth, kHeight, {"--window"});
  ASSERT_TRUE(Server().WaitForScreenChanges(3, kStartTimeout)) << "the picture should move";
  Server().PressKey("Escape");
  ASSERT_EQ(Server().Run({"xdotool", "windowunmap", WindowId()}).exitCode, 0);
  EXPECT_EQ(App().Process().WaitForExit(kExitTimeout), 0);
  EXPECT_EQ(App().Stdout(), "");
  EXPECT_EQ(App().Stderr(), "");
}

// A held left button holds the fade at its start while no one can see the
// window too: hidden with the button down, the program stays, asleep, and
// ends after the fade only once the button is released over its window
// shown again. The window goes as a desktop takes it away: unmapped by the
// test with no window manager, or under openbox iconified or left on a
// desktop that is not shown.
enum class HeldHiding { kUnmapped, kIconified, kOnAnotherDesktop };
struct HeldHidingCase {
  const char* name;
  HeldHiding hiding;
};
void PrintTo(const HeldHidingCase& c, std::ostream* out) { *out << c.name; }

class HeldButtonWhileHiddenTest : public testing::TestWithParam<HeldHidingCase> {};

TEST_P(HeldButtonWhileHiddenTest, TheFadeWaitsForTheReleaseAfterTheWindowIsShownAgain) {
  const HeldHiding hiding = GetParam().hiding;
  const std::filesystem::path artifacts = ArtifactDirForCurrentTest();
  XServer server(kWidth, kHeight, artifacts);
  std::unique_ptr<Openbox> openbox;
  if (hiding != HeldHiding::kUnmapped) openbox = std::make_unique<Openbox>(server, artifacts);
  AppUnderTest app(server, artifacts);
  const std::string windowId = app.WaitForWindow(kTimeout);
  const unsigned long window = std::stoul(windowId);
  RequestRecorder requests(server);
  const auto framesCome = [&] {
    int seen = 0;
    const auto enough = [&] {
      return (seen += requests.TakeImagesOn(window)) >= kFramesToSee || !app.Process().IsRunning();
    };
    return WaitUntil(enough, kTimeout) && app.Process().IsRunning();
  };
  const auto output = [&] { return "\nstdout: " + app.Stdout() + "\nstderr: " + app.Stderr(); };
  ASSERT_TRUE(framesCome()) << "no frames at the start" << output();

  // Over the full-screen window; frames after the press have started the fade.
  server.MoveMouse(100, 100);
  server.MouseDown(1);
  ASSERT_TRUE(framesCome()) << "the program ended as soon as the button went down" << output();

  const auto run = [&](const std::vector<std::string>& argv) {
    const CommandResult result = server.Run(argv);
    EXPECT_EQ(result.exitCode, 0) << argv[1] << ": " << result.err;
  };
  switch (hiding) {
    case HeldHiding::kUnmapped: run({"xdotool", "windowunmap", "--sync", windowId}); break;
    case HeldHiding::kIconified: run({"xdotool", "windowminimize", "--sync", windowId}); break;
    case HeldHiding::kOnAnotherDesktop: run({"xdotool", "set_desktop", "1"}); break;
  }
  ASSERT_TRUE(SettlesAsleep(app.Process(), requests, window))
      << "the program should stay, asleep, while hidden with the button held" << output();

  switch (hiding) {
    case HeldHiding::kUnmapped: run({"xdotool", "windowmap", "--sync", windowId}); break;
    case HeldHiding::kIconified: run({"xdotool", "windowactivate", "--sync", windowId}); break;
    case HeldHiding::kOnAnotherDesktop: run({"xdotool", "set_desktop", "0"}); break;
  }
  ASSERT_TRUE(framesCome()) << "no frames once the window was shown again" << output();

  server.MouseUp(1);
  EXPECT_EQ(app.Process().WaitForExit(kTimeout), 0) << output();
  EXPECT_EQ(app.Stdout(), "");
  EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, HeldButtonWhileHiddenTest,
                         testing::Values(HeldHidingCase{"Unmapped", HeldHiding::kUnmapped},
                                         HeldHidingCase{"IconifiedUnderOpenbox", HeldHiding::kIconified},
                                         HeldHidingCase{"OnAnotherDesktopUnderOpenbox",
                                                        HeldHiding::kOnAnotherDesktop}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopTest, TheWindowCarriesTheClassGravimorph) {
  Launch(kWidth, kHeight);
  const CommandResult xprop = Server().Run({"xprop", "-id", WindowId(), "WM_CLASS"});
  EXPECT_EQ(xprop.out, "WM_CLASS(STRING) = \"gravimorph\", \"Gravimorph\"\n") << xprop.err;
}

// -geometry gives the --window window its size and place; without --window
// the program still fills the screen.
struct GeometryCase {
  const char* name;
  std::vector<std::string> arguments;
  Geometry expected;
};
void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class GeometryTest : public DesktopTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, TheWindowTakesTheSizeAndPlaceAndFStillSwitches) {
  const GeometryCase& c = GetParam();
  Launch(kWidth, kHeight, c.arguments);
  const Geometry screen{0, 0, kWidth, kHeight};
  Geometry window;
  const auto windowBecomes = [&](const Geometry& wanted) {
    return WaitUntil(
        [&] {
          window = Server().WindowGeometry(WindowId());
          return window == wanted;
        },
        kStartTimeout);
  };
  ASSERT_TRUE(windowBecomes(c.expected)) << "at start the window is " << window;
  ASSERT_TRUE(Server().WaitForScreenChanges(3, kStartTimeout)) << "the picture should move";
  EXPECT_EQ(Server().WindowGeometry(WindowId()), c.expected) << "after a few frames";
  if (c.expected == screen) return;

  Server().PressKey("f");
  EXPECT_TRUE(windowBecomes(screen)) << "after 'f' the window is " << window;
  Server().PressKey("f");
  EXPECT_TRUE(WaitUntil(
      [&] {
        window = Server().WindowGeometry(WindowId());
        return window.width == 512 && window.height == 512;
      },
      kStartTimeout))
      << "after the second 'f' the window is " << window;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryTest,
    testing::Values(
        GeometryCase{"SizeAndPlace", {"--window", "-geometry", "300x200+40+30"}, {40, 30, 300, 200}},
        GeometryCase{"PlaceOnly", {"-geometry", "+100+50", "--window"}, {100, 50, 512, 512}},
        GeometryCase{"FromTheBottomRight", {"--window", "-geometry", "200x100-0-0"},
                     {kWidth - 200, kHeight - 100, 200, 100}},
        GeometryCase{"WithoutWindowFullScreen", {"-geometry", "300x200+40+30"}, {0, 0, kWidth, kHeight}},
        GeometryCase{"TheLastOneGiven", {"--window", "-geometry", "100x100+5+5", "-geometry", "300x200+40+30"},
                     {40, 30, 300, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

// The windows that clients make as children of the root, as the server
// reports them to a connection of the test's own.
struct MadeWindow {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
};

class TopWindowsMade {
 public:
  explicit TopWindowsMade(const XServer& server) : display_(OpenDisplayOf(server)) {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~TopWindowsMade() { XCloseDisplay(display_); }
  TopWindowsMade(const TopWindowsMade&) = delete;
  TopWindowsMade& operator=(const TopWindowsMade&) = delete;

  // Those made since the last call, at the size each was made.
  std::vector<MadeWindow> Take() {
    std::vector<MadeWindow> made;
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify) {
        made.push_back({event.xcreatewindow.window, event.xcreatewindow.width, event.xcreatewindow.height});
      }
    }
    return made;
  }

 private:
  Display* display_;
};

// Windows wider than GL's largest viewport (16384 x 16384 on llvmpipe). Full
// screen on a screen wider than that, the window is drawn into as far as the
// viewport reaches and the run goes on to end with Escape as ever. A window of
// more pixels than that viewport holds, or with a side beyond the 32767 pixels
// that X's coordinates reach, ends the run with 1 and one line naming its
// size, before any frame of it reaches the server; the 32705 x 32705 one used
// to end in an xcb assertion. Its buffers are never touched, so it costs no
// more memory than a small window.
struct OversizeCase {
  const char* name;
  int screenWidth;
  int screenHeight;
  // Asked for with --window and -geometry, and refused; 0: full screen.
  int refusedWidth = 0;
  int refusedHeight = 0;
};
void PrintTo(const OversizeCase& c, std::ostream* out) { *out << c.name; }

class OversizeTest : public DesktopTest, public testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizeTest, IsDrawnAsFarAsGlReachesOrRefusedInOneLine) {
  const OversizeCase& c = GetParam();
  if (c.refusedWidth > 0) {
    const std::filesystem::path artifacts = ArtifactDirForCurrentTest();
    XServer server(c.screenWidth, c.screenHeight, artifacts);
    TopWindowsMade windows(server);
    RequestRecorder requests(server);
    const std::string size = std::to_string(c.refusedWidth) + "x" + std::to_string(c.refusedHeight);
    AppUnderTest app(server, artifacts, DefaultDataDir(), {"--window", "-geometry", size});
    EXPECT_EQ(app.Process().WaitForExit(kExitTimeout), 1) << app.Stderr();
    EXPECT_TRUE(SaysWindowIsTooLarge(app.Stderr(), c.refusedWidth, c.refusedHeight)) << app.Stderr();
    EXPECT_EQ(app.Stdout(), "");
    const std::vector<MadeWindow> made = windows.Take();
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const MadeWindow& w) {
      return w.width == c.refusedWidth && w.height == c.refusedHeight;
    })) << "the X server never made the " << size << " window";
    int frames = 0;
    for (const MadeWindow& window : made) frames += requests.TakeImagesOn(window.id);
    EXPECT_EQ(frames, 0) << "frames drawn into the refused window";
    return;
  }
  // The camera held where the seed 0 starts it and the bands drawn plain, so
  // that the funnel is lit from the first frame; single-sampled, a third of
  // the memory that the window's samples would take.
  Launch(c.screenWidth, c.screenHeight, {"--seed", "0", "--paused", "--no-textures", "--no-multisample"});
  LitSpread spread;
  EXPECT_TRUE(WaitUntil(
      [&] {
        spread = LookAtLitSpread(Server().Screenshot());
        return LiesBeyondTheFirstQuarter(spread) || !App().Process().IsRunning();
      },
      kStartTimeout, Seconds(0.25)));
  EXPECT_TRUE(LiesBeyondTheFirstQuarter(spread)) << spread;
  ASSERT_TRUE(App().Process().IsRunning()) << App().Stderr();
  Server().PressKey("Escape");
  EXPECT_EQ(App().Process().WaitForExit(kExitTimeout), 0);
  EXPECT_EQ(App().Stdout(), "");
  EXPECT_EQ(App().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, OversizeTest,
                         testing::Values(OversizeCase{"FullScreenWiderThanGlDraws", 17000, 600},
                                         OversizeCase{"MorePixelsThanGlHolds", kWidth, kHeight, 32705, 32705},
                                         OversizeCase{"SideBeyond32767", kWidth, kHeight, 33000, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the visual of a window has multisample buffers, as GLX reports it.
int SampleBuffersOfWindow(const XServer& server, unsigned long windowId) {
  Display* display = OpenDisplayOf(server);
  XWindowAttributes attributes = {};
  XGetWindowAttributes(display, windowId, &attributes);
  XVisualInfo wanted = {};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int count = 0;
  XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
  int sampleBuffers = -1;
  if (visual) glXGetConfig(display, visual, GLX_SAMPLE_BUFFERS, &sampleBuffers);
  if (visual) XFree(visual);
  XCloseDisplay(display);
  return sampleBuffers;
}

struct MultisampleCase {
  const char* name;
  std::vector<std::string> arguments;
  int sampleBuffers;
};
void PrintTo(const MultisampleCase& c, std::ostream* out) { *out << c.name; }

class MultisampleTest : public DesktopTest, public testing::WithParamInterface<MultisampleCase> {};

TEST_P(MultisampleTest, TheWindowsVisualIsMultisampledUnlessAskedNot) {
  Launch(kWidth, kHeight, GetParam().arguments);
  EXPECT_EQ(SampleBuffersOfWindow(Server(), std::stoul(WindowId())), GetParam().sampleBuffers);
  ASSERT_TRUE(Server().WaitForScreenChanges(3, kStartTimeout)) << "the picture should move";
}

INSTANTIATE_TEST_SUITE_P(Cases, MultisampleTest,
                         testing::Values(MultisampleCase{"Default", {}, 1},
                                         MultisampleCase{"NoMultisample", {"--no-multisample"}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- start-up

// Whether the program has its SIGTERM handler in place: the caught signals'
// mask in /proc/PID/status.
bool CatchesSigterm(pid_t pid) {
  const std::string status = ReadProcFile(pid, "status");
  const std::size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long caught = std::stoull(status.substr(at + 7), nullptr, 16);
  return (caught & (1ull << (SIGTERM - 1))) != 0;
}

// Whether the program has opened a socket, the X connection.
bool TalksToX(pid_t pid) {
  const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
  for (int fd = 0; fd < 64; ++fd) {
    char target[64] = {};
    const std::string link = fdFolder + "/" + std::to_string(fd);
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0) {
      return true;
    }
  }
  return false;
}

// A connection is looked for first: once one is seen, a handler installed
// before it was opened must show in the mask read after.
bool ConnectedOnlyAfterCatchingSigterm(pid_t pid) { return !TalksToX(pid) || CatchesSigterm(pid); }

struct StartupCase {
  const char* name;
  bool hostMode;
};
void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.name; }

class StartupSignalTest : public testing::Test, public testing::WithParamInterface<StartupCase> {};

// SIGTERM at many points of start-up, from the program's first moments to
// its event loop, always ends it by SIGTERM with nothing printed. Before
// main the signal's default action is out of any program's hands, so each
// signal is sent once the program catches SIGTERM or has connected to the X
// server, whichever is first, and then after a delay that doubles from case
// to case. The handler must be in before the X connection is opened.
TEST_P(StartupSignalTest, SigtermAtAnyPointOfStartUpEndsBySigterm) {
  const std::filesystem::path artifacts = ArtifactDirForCurrentTest();
  XServer server(kWidth, kHeight, artifacts);
  std::unique_ptr<PlainWindow> window;
  std::vector<std::string> arguments;
  if (GetParam().hostMode) {
    window = std::make_unique<PlainWindow>(server, 320, 240);
    arguments = {"--window-id", window->IdText()};
  }
  std::vector<int> delaysMs = {0};
  for (int ms = 1; ms <= 2048; ms *= 2) delaysMs.push_back(ms);
  for (const int delayMs : delaysMs) {
    SCOPED_TRACE("SIGTERM " + std::to_string(delayMs) + " ms in");
    AppUnderTest app(server, artifacts / std::to_string(delayMs), DefaultDataDir(), arguments);
    const pid_t pid = app.Process().Pid();
    ASSERT_TRUE(WaitUntil([&] { return CatchesSigterm(pid) || TalksToX(pid) || !app.Process().IsRunning(); },
                          kTimeout, Seconds(0)));
    EXPECT_TRUE(ConnectedOnlyAfterCatchingSigterm(pid)) << "the X connection was open before the handler";
    // The delay is the point of start-up to hit, not a wait for anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    app.Process().Signal(SIGTERM);
    EXPECT_TRUE(app.Process().WaitForExit(kTimeout));
    EXPECT_EQ(app.Process().EndingSignal(), SIGTERM);
    EXPECT_EQ(app.Stdout(), "");
    EXPECT_EQ(app.Stderr(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, StartupSignalTest,
                         testing::Values(StartupCase{"StandAlone", false}, StartupCase{"HostMode", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
