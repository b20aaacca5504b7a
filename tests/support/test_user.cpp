/*
 * Finds an unprivileged identity for tests to run programs under, and prepares folders that
 * identity can use. A process that is not root serves as its own test user; root looks up a
 * dedicated system account, creating it if needed, and reaches it through a setpriv prefix that
 * AsUser puts before a command.
 */
#include "tests/support/test_user.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/harness.h"

namespace e2e {
namespace {

constexpr Seconds kTimeout{60};
constexpr const char* kTestUserName = "gravimorph-e2e";

// Copies the ids out at once, because getpwnam's result may be overwritten by the next lookup. The
// final "--" ends setpriv's own options, so what follows is the command.
std::optional<TestUser> LookUpUser(const char* name) {
  const passwd* entry = getpwnam(name);
  if (!entry) return std::nullopt;
  TestUser user;
  user.uid = entry->pw_uid;
  user.gid = entry->pw_gid;
  user.runAs = {"setpriv", "--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid),
                "--clear-groups", "--"};
  return user;
}

}  // namespace

// `command -v` is built into the shell, hence the sh; it exits with 0 when the name is found.
bool OnPath(const std::string& program) {
  return RunCommand({"sh", "-c", "command -v " + program}, "", kTimeout).exitCode == 0;
}

std::optional<TestUser> FindUnprivilegedUser(std::string& whyNot) {
  if (geteuid() != 0) {
    // runAs stays empty here, so AsUser returns commands unchanged.
    TestUser self;
    self.uid = geteuid();
    self.gid = getegid();
    return self;
  }
  if (!OnPath("setpriv")) {
    whyNot = "running as root without setpriv to become an unprivileged user";
    return std::nullopt;
  }
  if (auto user = LookUpUser(kTestUserName)) return user;
  const CommandResult made = RunCommand({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                         "--shell", "/usr/sbin/nologin", kTestUserName},
                                        "", kTimeout);
  // Another run may have made it meanwhile, so look again whatever useradd said.
  if (auto user = LookUpUser(kTestUserName)) return user;
  whyNot = std::string("running as root and cannot make the user ") + kTestUserName + ": " + made.err;
  return std::nullopt;
}

std::filesystem::path MakeReadableTempFolder(const std::string& stem) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
  // real folder name. Failure gives an empty path.
  std::string pattern = (fs::temp_directory_path() / (stem + ".XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  // mkdtemp grants access to the owner alone; another user needs read and execute to list and
  // enter the folder.
  fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  return pattern;
}

// create_directory returns false for a folder that already exists, so its ownership is left alone
// and the call fails.
bool MakeFolderOwnedBy(const TestUser& user, const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::create_directory(folder, error) && chown(folder.c_str(), user.uid, user.gid) == 0;
}

std::vector<std::string> AsUser(const TestUser& user, std::vector<std::string> command) {
  command.insert(command.begin(), user.runAs.begin(), user.runAs.end());
  return command;
}

}  // namespace e2e
