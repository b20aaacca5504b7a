// The connection to the compositor (app/wayland_connection.cpp): no
// compositor, no layer shell, and, on a compositor of the tests' own, the
// first answers that come wrong, late or never, and the outputs' names.
#include "tests/wayland/wayland_fixture.h"

namespace e2e {
namespace {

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


}  // namespace
}  // namespace e2e
