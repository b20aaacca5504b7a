// The running program's folder on Windows, from the path of the module the
// process was started from.
#include "resources/program_folder.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
// Long enough for the long paths Windows allows, well past MAX_PATH.
constexpr DWORD kLongestPath = 32768;
}  // namespace

std::string RunningProgramFolder() {
  std::string path(kLongestPath, '\0');
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), kLongestPath);
  // A path that fills the buffer has been cut short.
  if (length == 0 || length >= kLongestPath) return "";
  path.resize(length);
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? "" : path.substr(0, separator);
}
