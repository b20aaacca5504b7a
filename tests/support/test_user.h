// The unprivileged user that programs refusing root (xscreensaver, sway)
// run as when the tests run as root.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct TestUser {
  uid_t uid = 0;
  gid_t gid = 0;
  // What runs a command as that user; empty when that is the test's own.
  std::vector<std::string> runAs;
};

// Whether the shell finds the program.
bool OnPath(const std::string& program);

// The test's own user, or as root a system user made for the tests (kept
// for the next run: making it again would only fail). Nothing, with the
// reason in `whyNot`, where neither can be had.
std::optional<TestUser> FindUnprivilegedUser(std::string& whyNot);

// A fresh folder in the temporary folder, named from `stem`, that every user
// can read; empty if it cannot be made.
std::filesystem::path MakeReadableTempFolder(const std::string& stem);
// Makes the folder and gives it to the user; false if that fails.
bool MakeFolderOwnedBy(const TestUser& user, const std::filesystem::path& folder);

// The command as run by that user.
std::vector<std::string> AsUser(const TestUser& user, std::vector<std::string> command);

}  // namespace e2e
