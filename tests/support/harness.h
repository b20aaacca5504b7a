// Helpers for end-to-end tests of the real gravimorph binary: a private Xvfb
// per test, the program started in it, real input through xdotool (XTEST)
// and screenshots read back with xwd.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Where the programs under test live; the build hands these in.
std::filesystem::path GravimorphBinary();
std::filesystem::path DefaultDataDir();

// A fresh folder for the current test's logs and screenshots, kept after the
// run so that a failure can be looked at: e2e-artifacts/<suite>.<test> in the
// build's tests folder, or under $GRAVIMORPH_E2E_ARTIFACTS when that is set.
std::filesystem::path ArtifactDirForCurrentTest();

// Polls the condition until it holds or the timeout runs out; true if it held.
bool WaitUntil(const std::function<bool()>& condition, Seconds timeout,
               Seconds interval = std::chrono::milliseconds(50));

// Whether a program's standard error is the one line with which it refuses a
// window too large for GL to draw into, naming the window's size; the
// largest size it names beside it is the driver's.
bool SaysWindowIsTooLarge(const std::string& stderrText, int width, int height);

struct CommandResult {
  int exitCode = -1;  // 128 + signal number if the command was killed
  bool timedOut = false;
  std::string out;
  std::string err;
};

// A file's whole content; empty when it cannot be read (yet).
std::string ReadWholeFile(const std::filesystem::path& path);

// The living processes whose parent is the one given, from /proc: the
// drawing processes of a program that draws on every output, say.
std::vector<pid_t> ChildrenOf(pid_t parent);

// Runs a short helper command (xdotool, xwd, xwininfo) on the given display
// and collects what it prints. An empty display leaves DISPLAY as it is.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::string& display, Seconds timeout);

struct SpawnOptions {
  std::vector<std::string> argv;
  std::string display;                     // empty: DISPLAY as inherited
  std::filesystem::path workingDirectory;  // empty: inherited
  int stdoutFd = -1;                       // -1: /dev/null
  int stderrFd = -1;                       // -1: /dev/null
  int inheritedFd = -1;                    // handed to the child as it is
  std::vector<std::string> environment;    // NAME=value, replacing an inherited NAME
};

// A child process that is killed and reaped when this object goes away, and
// dies with the test process if that is killed (a CTest timeout, say).
class ChildProcess {
 public:
  explicit ChildProcess(const SpawnOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool IsRunning();
  // The exit code (128 + signal for a killed process), or nothing if it is
  // still running when the timeout runs out.
  std::optional<int> WaitForExit(Seconds timeout);
  // The signal that ended the process; nothing if it exited with a code of
  // its own (even 128 + signal) or has not been seen to end.
  std::optional<int> EndingSignal() const { return endingSignal_; }
  void Signal(int signalNumber);
  void Kill();

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  std::optional<int> endingSignal_;
};

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Geometry& geometry);

// An 8-bit RGB picture, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  std::uint32_t Pixel(int x, int y) const;  // 0xRRGGBB
  std::size_t CountDistinctColours() const;
  bool operator==(const Image&) const = default;
};

// The bits of one channel mask of a true-colour pixel as an 8-bit value.
std::uint8_t ChannelFromMask(std::uint32_t pixel, std::uint32_t mask);

// Decodes the output of `xwd` (ZPixmap, any byte order, true or direct
// colour by masks, or a colour map). Throws std::runtime_error on anything
// it cannot read.
Image ParseXwd(const std::string& bytes);
void SavePng(const Image& image, const std::filesystem::path& path);

// A private Xvfb on a display number it picks itself, stopped on destruction.
class XServer {
 public:
  XServer(int width, int height, const std::filesystem::path& logDir);
  // Another X server, `serverArgv` (its program first, -displayfd added),
  // such as Xephyr shown on `hostDisplay`; its log goes to xvfb.log too.
  XServer(const std::vector<std::string>& serverArgv, const std::filesystem::path& logDir,
          const std::string& hostDisplay);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Display() const { return display_; }
  CommandResult Run(const std::vector<std::string>& argv,
                    Seconds timeout = std::chrono::seconds(30)) const;

  Geometry ScreenGeometry() const;
  std::vector<std::string> FindVisibleWindows(const std::string& namePattern) const;
  std::string WindowName(const std::string& windowId) const;
  Geometry WindowGeometry(const std::string& windowId) const;

  void FocusWindow(const std::string& windowId) const;
  void PressKey(const std::string& keyName) const;
  void MoveMouse(int x, int y) const;
  void MouseDown(int button) const;
  void MouseUp(int button) const;

  Image Screenshot() const;
  // Waits until the screen content has changed the given number of times:
  // proof that that many new frames reached the screen, whatever the speed.
  bool WaitForScreenChanges(int changes, Seconds timeout) const;

 private:
  CommandResult RunChecked(const std::vector<std::string>& argv) const;

  std::string display_;
  std::unique_ptr<ChildProcess> server_;
};

// The real gravimorph binary, started on an X server with its output going
// to files in the log folder.
class AppUnderTest {
 public:
  AppUnderTest(const XServer& server, const std::filesystem::path& logDir,
               const std::filesystem::path& workingDirectory = DefaultDataDir(),
               const std::vector<std::string>& arguments = {},
               const std::vector<std::string>& environment = {});

  ChildProcess& Process() { return *process_; }
  // Waits for the program's visible "Gravimorph" window and returns its id;
  // throws if the program ends first or the timeout runs out.
  std::string WaitForWindow(Seconds timeout);
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  const XServer& server_;
  std::filesystem::path stdoutPath_;
  std::filesystem::path stderrPath_;
  std::unique_ptr<ChildProcess> process_;
};

// Base fixture: Launch() gives the test its own X server with the program
// running in it. After a failure, what the screen showed is saved.
class GravimorphTest : public ::testing::Test {
 protected:
  void Launch(int screenWidth, int screenHeight, const std::vector<std::string>& arguments = {});
  void TearDown() override;

  XServer& Server() { return *server_; }
  AppUnderTest& App() { return *app_; }
  const std::string& WindowId() const { return windowId_; }
  const std::filesystem::path& Artifacts() const { return artifacts_; }

  // Generous limits: the machine may be slow and busy, the waits end as soon
  // as their condition holds.
  static constexpr Seconds kStartTimeout{60};
  static constexpr Seconds kExitTimeout{60};

 private:
  std::filesystem::path artifacts_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<AppUnderTest> app_;
  std::string windowId_;
};

}  // namespace e2e
