// The running program's folder on Linux, from the link the kernel keeps to
// the program's file; a system without /proc gives none.
#include "resources/program_folder.h"

#include <unistd.h>

#include <climits>

namespace {
constexpr const char* kOwnProgramLink = "/proc/self/exe";
}  // namespace

std::string RunningProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink(kOwnProgramLink, path, sizeof path);
  // A path that fills the buffer may have been cut short.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash);
}
