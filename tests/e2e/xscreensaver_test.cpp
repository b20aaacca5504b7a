// The installed program run by the real xscreensaver daemon on a private
// X server: its programs list names the launcher with --root, activating the
// saver puts Gravimorph's scene on the screen, and deactivating it ends the
// program promptly. xscreensaver refuses to run as root, so a root test
// runs it as an unprivileged user of its own.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr Seconds kTimeout{60};
constexpr Seconds kInstallTimeout{300};
// How long Gravimorph may take to end once the process that started it,
// xscreensaver-gfx, has signalled it and gone.
constexpr Seconds kDeactivateBound{2};
// xscreensaver-gfx's own wait: its SIGTERM handler does not wake its event
// loop, which acts on the signal only when it next wakes for an X event or a
// timer; within 5 s of starting a program the next may be its 5-second
// timer (seen in strace: the signal handled, then poll() resumed with what
// was left of 5 s, the program signalled as it ran out, in 3 of 40 runs).
constexpr Seconds kSaverOwnDelay{5};
constexpr int kLeastShades = 500;
// The saver's own programs must be found, and nothing of root's.
constexpr const char* kPlainPath = "PATH=/usr/local/bin:/usr/bin:/bin";

// The settings that ~/.xscreensaver holds: only Gravimorph, chosen as the
// one program to run, started at once without fading or locking; no splash
// and no idle timeout of its own to interfere. The fixed seed gives the
// start the scene checks were made for, instead of host mode's random one.
std::string SaverSettings(const fs::path& launcher) {
  return "mode:\t\tone\n"
         "selected:\t0\n"
         "timeout:\t8:00:00\n"
         "cycle:\t\t0:00:00\n"
         "lock:\t\tFalse\n"
         "fade:\t\tFalse\n"
         "unfade:\t\tFalse\n"
         "splash:\t\tFalse\n"
         "dpmsEnabled:\tFalse\n"
         "programs:\t\t\t\t\t\t\\\n"
         "  GL: " + launcher.string() + " --root --seed 0 \\n\\\n"
         "\n";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processes running the given program, found by their executable.
std::vector<pid_t> ProcessesOf(const fs::path& program) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) == program) found.push_back(std::stoi(name));
  }
  return found;
}

// Gone, or a zombie waiting for its parent to collect its status.
bool HasEnded(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto afterName = stat.rfind(')');
  return afterName == std::string::npos || stat.compare(afterName + 2, 1, "Z") == 0;
}

pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto afterName = stat.rfind(')');
  if (afterName == std::string::npos) return -1;
  std::istringstream fields(stat.substr(afterName + 1));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// NAME's value in a process's environment, which xscreensaver set up.
std::string EnvironmentValue(pid_t pid, const std::string& name) {
  std::istringstream entries(ReadFile("/proc/" + std::to_string(pid) + "/environ"));
  for (std::string entry; std::getline(entries, entry, '\0');) {
    if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
  }
  return "";
}

class XscreensaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"xscreensaver", "xscreensaver-command"}) {
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (Debian package xscreensaver)";
    }
    std::string whyNot;
    user_ = FindUnprivilegedUser(whyNot);
    if (!user_) GTEST_SKIP() << "cannot run xscreensaver as an unprivileged user: " << whyNot;

    artifacts_ = ArtifactDirForCurrentTest();
    // A folder that the saver's user can read, with a home of its own.
    work_ = MakeReadableTempFolder("gravimorph-xscreensaver");
    ASSERT_FALSE(work_.empty());
    home_ = work_ / "home";
    ASSERT_TRUE(MakeFolderOwnedBy(*user_, home_));
  }

  void TearDown() override {
    saver_.reset();
    // Should the saver have left the program behind, it goes too.
    if (!program_.empty()) {
      for (pid_t pid : ProcessesOf(program_)) kill(pid, SIGKILL);
    }
    server_.reset();
    if (!work_.empty()) fs::remove_all(work_);
  }

  void Install() {
    const fs::path prefix = work_ / "prefix";
    const CommandResult installed =
        RunCommand({GRAVIMORPH_CMAKE, "--install", GRAVIMORPH_BUILD_DIR, "--prefix", prefix.string()}, "",
                   kInstallTimeout);
    ASSERT_EQ(installed.exitCode, 0) << "cmake --install failed:\n" << installed.out << installed.err;
    launcher_ = prefix / "bin" / "gravimorph";
    program_ = fs::canonical(prefix / "libexec" / "gravimorph" / "gravimorph");
  }

  void WriteSettings() {
    const fs::path settings = home_ / ".xscreensaver";
    std::ofstream(settings) << SaverSettings(launcher_);
    ASSERT_EQ(chown(settings.c_str(), user_->uid, user_->gid), 0);
  }

  void StartSaver() {
    server_ = std::make_unique<XServer>(kScreenWidth, kScreenHeight, artifacts_);
    const fs::path log = artifacts_ / "xscreensaver.log";
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(logFd, 0);
    SpawnOptions options;
    options.argv = AsUser(*user_, {"xscreensaver", "--no-splash", "--verbose"});
    options.display = server_->Display();
    options.workingDirectory = home_;
    options.stdoutFd = logFd;
    options.stderrFd = logFd;
    options.environment = {"HOME=" + home_.string(), kPlainPath};
    saver_ = std::make_unique<ChildProcess>(options);
    close(logFd);
  }

  CommandResult SaverCommand(const std::string& request) {
    return server_->Run(AsUser(*user_, {"xscreensaver-command", request}), kTimeout);
  }

  std::string SaverLog() const { return "\nxscreensaver's log:\n" + ReadFile(artifacts_ / "xscreensaver.log"); }

  // The first line of the saver's log that holds `text`, or "" while none does.
  std::string SaverLogLineWith(const std::string& text) const {
    std::istringstream lines(ReadFile(artifacts_ / "xscreensaver.log"));
    for (std::string line; std::getline(lines, line);) {
      if (line.find(text) != std::string::npos) return line;
    }
    return "";
  }

  // Gravimorph installed and chosen as the saver's one program, and the
  // daemon up and answering.
  void StartSaverWithGravimorph() {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(WriteSettings());
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    ASSERT_TRUE(WaitUntil([&] { return SaverCommand("-time").exitCode == 0 || !saver_->IsRunning(); }, kTimeout));
    ASSERT_TRUE(saver_->IsRunning()) << "xscreensaver ended" << SaverLog();
  }

  // Asks the saver to activate, or to cycle while it is active, and waits
  // for the one Gravimorph process it starts then, beside the one it
  // replaces, which may not have ended yet.
  void StartProgramBy(const std::string& request, pid_t& startedPid, pid_t replaced = -1) {
    const CommandResult answered = SaverCommand(request);
    ASSERT_EQ(answered.exitCode, 0) << answered.err << SaverLog();
    std::vector<pid_t> started;
    ASSERT_TRUE(WaitUntil(
        [&] {
          started = ProcessesOf(program_);
          std::erase(started, replaced);
          return !started.empty();
        },
        kTimeout))
        << "xscreensaver did not start Gravimorph" << SaverLog();
    ASSERT_EQ(started.size(), 1u);
    startedPid = started.front();
  }

  std::optional<TestUser> user_;
  fs::path artifacts_;
  fs::path work_;
  fs::path home_;
  fs::path launcher_;
  fs::path program_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<ChildProcess> saver_;
};

TEST_F(XscreensaverTest, ActivateShowsTheSceneAndDeactivateEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartSaverWithGravimorph());
  pid_t gravimorph = -1;
  ASSERT_NO_FATAL_FAILURE(StartProgramBy("-activate", gravimorph));
  const pid_t saverProcess = ParentOf(gravimorph);
  const std::string saverWindow = EnvironmentValue(gravimorph, "XSCREENSAVER_WINDOW");
  EXPECT_NE(saverWindow, "") << "xscreensaver names its window to the program";
  std::cout << "xscreensaver started " << program_ << " as process " << gravimorph
            << " with XSCREENSAVER_WINDOW=" << saverWindow << "\n";

  // The screen shows the scene: a large lit funnel of many shades.
  const Box screen{0, 0, kScreenWidth, kScreenHeight};
  Image shot;
  PixelSet lit;
  std::size_t shades = 0;
  const bool seen = WaitUntil(
      [&] {
        shot = server_->Screenshot();
        lit = FindPixels(shot, screen, IsLit);
        shades = CountShades(shot, screen, IsLit);
        return lit.count >= kScreenWidth * kScreenHeight / 12 && shades >= static_cast<std::size_t>(kLeastShades);
      },
      kTimeout, Seconds(0.25));
  SavePng(shot, artifacts_ / "saver_screen.png");
  EXPECT_TRUE(seen) << "last screen: lit area " << lit << " (want " << kScreenWidth * kScreenHeight / 12
                    << "), shades " << shades << " (want " << kLeastShades << ")" << SaverLog();

  const auto start = Clock::now();
  const CommandResult deactivated = SaverCommand("-deactivate");
  EXPECT_EQ(deactivated.exitCode, 0) << deactivated.err << SaverLog();
  std::optional<Clock::time_point> saverEnded;
  std::optional<Clock::time_point> programEnded;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto now = Clock::now();
        if (!saverEnded && HasEnded(saverProcess)) saverEnded = now;
        if (!programEnded && HasEnded(gravimorph)) programEnded = now;
        return saverEnded && programEnded;
      },
      kTimeout, std::chrono::milliseconds(10)))
      << SaverLog();
  if (!saverEnded || !programEnded) return;
  const Seconds took = *programEnded - start;
  const Seconds afterSaver = *programEnded - *saverEnded;
  std::cout << "Gravimorph ended " << took.count() << " s after xscreensaver-command -deactivate, "
            << afterSaver.count() << " s after its saver process " << saverProcess << "\n";
  RecordProperty("seconds_to_end", std::to_string(took.count()));
  RecordProperty("seconds_after_saver_process", std::to_string(afterSaver.count()));
  EXPECT_LE(afterSaver.count(), kDeactivateBound.count()) << SaverLog();
  EXPECT_LE(took.count(), (kSaverOwnDelay + kDeactivateBound).count()) << SaverLog();
}

// Cycling is the deactivation whose end the saver collects and logs: told
// to deactivate, it signals its program and exits at once, but cycling, it
// stays to start the next. A program that ends by the SIGTERM it was sent
// is logged as having exited normally; one that exits, even with 0, as
// having exited abnormally.
TEST_F(XscreensaverTest, CyclingEndsTheProgramBySigtermAsTheSaverExpects) {
  ASSERT_NO_FATAL_FAILURE(StartSaverWithGravimorph());
  pid_t first = -1;
  ASSERT_NO_FATAL_FAILURE(StartProgramBy("-activate", first));
  // Cycled once it draws, so that it is its frame loop that ends it.
  ASSERT_TRUE(server_->WaitForScreenChanges(3, kTimeout)) << "Gravimorph should draw" << SaverLog();
  pid_t next = -1;
  ASSERT_NO_FATAL_FAILURE(StartProgramBy("-cycle", next, first));

  const std::string firstEnd = "child pid " + std::to_string(first) + " (" + launcher_.string() + ")";
  std::string logged;
  EXPECT_TRUE(WaitUntil([&] { return !(logged = SaverLogLineWith(firstEnd)).empty(); }, kTimeout)) << SaverLog();
  std::cout << "xscreensaver logged the first program's end as: " << logged << "\n";
  RecordProperty("saver_log_line", logged);
  EXPECT_TRUE(logged.ends_with(firstEnd + " exited normally with SIGTERM")) << SaverLog();
}

}  // namespace
}  // namespace e2e
