// The installed program run by the real xscreensaver daemon on a private
// X server: its programs list names the launcher with --root, activating the
// saver puts Gravimorph's scene on the screen, and deactivating it ends the
// program promptly. xscreensaver refuses to run as root, so a root test
// runs it as an unprivileged user of its own.
#include <fcntl.h>
#include <pwd.h>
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

#include "e2e/harness.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr Seconds kTimeout{60};
constexpr Seconds kInstallTimeout{300};
constexpr Seconds kDeactivateBound{2};
constexpr int kLit = 60;
constexpr int kLeastShades = 500;
constexpr const char* kSaverUser = "gravimorph-e2e";
// The saver's own programs must be found, and nothing of root's.
constexpr const char* kPlainPath = "PATH=/usr/local/bin:/usr/bin:/bin";

struct SaverUser {
  uid_t uid = 0;
  gid_t gid = 0;
  // What runs a command as that user; empty when that is the test's own.
  std::vector<std::string> runAs;
};

bool OnPath(const std::string& program) {
  return RunCommand({"sh", "-c", "command -v " + program}, "", kTimeout).exitCode == 0;
}

std::optional<SaverUser> LookUpUser(const char* name) {
  const passwd* entry = getpwnam(name);
  if (!entry) return std::nullopt;
  SaverUser user;
  user.uid = entry->pw_uid;
  user.gid = entry->pw_gid;
  user.runAs = {"setpriv", "--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid),
                "--clear-groups", "--"};
  return user;
}

// The test's own user, or as root a system user made for the test (kept
// for the next run: making it again would only fail).
std::optional<SaverUser> FindSaverUser(std::string& whyNot) {
  if (geteuid() != 0) {
    SaverUser self;
    self.uid = geteuid();
    self.gid = getegid();
    return self;
  }
  if (!OnPath("setpriv")) {
    whyNot = "running as root without setpriv to become an unprivileged user";
    return std::nullopt;
  }
  if (auto user = LookUpUser(kSaverUser)) return user;
  const CommandResult made = RunCommand({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                         "--shell", "/usr/sbin/nologin", kSaverUser},
                                        "", kTimeout);
  // Another run may have made it meanwhile, so look again whatever useradd said.
  if (auto user = LookUpUser(kSaverUser)) return user;
  whyNot = std::string("running as root and cannot make the user ") + kSaverUser + ": " + made.err;
  return std::nullopt;
}

std::vector<std::string> AsUser(const SaverUser& user, std::vector<std::string> command) {
  command.insert(command.begin(), user.runAs.begin(), user.runAs.end());
  return command;
}

// The settings that ~/.xscreensaver holds: only Gravimorph, chosen as the
// one program to run, started at once without fading or locking; no splash
// and no idle timeout of its own to interfere.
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
         "  GL: " + launcher.string() + " --root \\n\\\n"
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
    user_ = FindSaverUser(whyNot);
    if (!user_) GTEST_SKIP() << "cannot run xscreensaver as an unprivileged user: " << whyNot;

    artifacts_ = ArtifactDirForCurrentTest();
    // A folder that the saver's user can read, with a home of its own.
    std::string pattern = (fs::temp_directory_path() / "gravimorph-xscreensaver.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
    fs::permissions(work_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    home_ = work_ / "home";
    fs::create_directory(home_);
    ASSERT_EQ(chown(home_.c_str(), user_->uid, user_->gid), 0);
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

  std::optional<SaverUser> user_;
  fs::path artifacts_;
  fs::path work_;
  fs::path home_;
  fs::path launcher_;
  fs::path program_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<ChildProcess> saver_;
};

TEST_F(XscreensaverTest, ActivateShowsTheSceneAndDeactivateEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(Install());
  ASSERT_NO_FATAL_FAILURE(WriteSettings());
  ASSERT_NO_FATAL_FAILURE(StartSaver());

  // The daemon answers once it is up.
  ASSERT_TRUE(WaitUntil([&] { return SaverCommand("-time").exitCode == 0 || !saver_->IsRunning(); }, kTimeout));
  ASSERT_TRUE(saver_->IsRunning()) << "xscreensaver ended" << SaverLog();

  const CommandResult activated = SaverCommand("-activate");
  ASSERT_EQ(activated.exitCode, 0) << activated.err << SaverLog();
  std::vector<pid_t> running;
  ASSERT_TRUE(WaitUntil([&] { return !(running = ProcessesOf(program_)).empty(); }, kTimeout))
      << "xscreensaver did not start Gravimorph" << SaverLog();
  ASSERT_EQ(running.size(), 1u);
  const pid_t gravimorph = running.front();
  const std::string saverWindow = EnvironmentValue(gravimorph, "XSCREENSAVER_WINDOW");
  EXPECT_NE(saverWindow, "") << "xscreensaver names its window to the program";
  std::cout << "xscreensaver started " << program_ << " as process " << gravimorph
            << " with XSCREENSAVER_WINDOW=" << saverWindow << "\n";

  // The screen shows the scene: a large lit funnel of many shades.
  const Box screen{0, 0, kScreenWidth, kScreenHeight};
  const auto isLit = [](std::uint32_t rgb) { return Brightest(rgb) >= kLit; };
  Image shot;
  PixelSet lit;
  std::size_t shades = 0;
  const bool seen = WaitUntil(
      [&] {
        shot = server_->Screenshot();
        lit = FindPixels(shot, screen, isLit);
        shades = CountShades(shot, screen, isLit);
        return lit.count >= kScreenWidth * kScreenHeight / 12 && shades >= static_cast<std::size_t>(kLeastShades);
      },
      kTimeout, Seconds(0.25));
  SavePng(shot, artifacts_ / "saver_screen.png");
  EXPECT_TRUE(seen) << "last screen: lit area " << lit << " (want " << kScreenWidth * kScreenHeight / 12
                    << "), shades " << shades << " (want " << kLeastShades << ")" << SaverLog();

  const auto start = Clock::now();
  const CommandResult deactivated = SaverCommand("-deactivate");
  EXPECT_EQ(deactivated.exitCode, 0) << deactivated.err << SaverLog();
  EXPECT_TRUE(WaitUntil([&] { return HasEnded(gravimorph); }, kTimeout)) << SaverLog();
  const Seconds took = Clock::now() - start;
  std::cout << "Gravimorph ended " << took.count() << " s after xscreensaver-command -deactivate\n";
  RecordProperty("seconds_to_end", std::to_string(took.count()));
  EXPECT_LE(took.count(), kDeactivateBound.count()) << SaverLog();
}

}  // namespace
}  // namespace e2e
