#include "tests/wine/wine_prefix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace fs = std::filesystem;

namespace {
// Debian keeps wine64 and wineserver in Wine's own folder; wine64 is not on
// the PATH, where the wine launcher asks for the 32-bit half first.
std::string WineProgram(const std::string& name) {
  for (const std::string folder : {"/usr/lib/wine/", "/usr/bin/"}) {
    if (access((folder + name).c_str(), X_OK) == 0) return folder + name;
  }
  return name;
}

int OpenForWriting(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path.string());
  return fd;
}
}  // namespace

fs::path Win32BuildDir() {
  if (const char* given = std::getenv("GRAVIMORPH_WIN32_BUILD"); given && *given) return given;
  return GRAVIMORPH_WIN32_BUILD;
}

WinePrefix::WinePrefix(const XServer& server, const fs::path& folder)
    : server_(server), folder_(fs::absolute(folder)) {
  fs::create_directories(folder_.parent_path());
}

// Waits for the server itself to be gone too: Wine finds a prefix's server by
// the folder's inode, which a prefix made right after this one is deleted may
// be given, and a new prefix that meets a dying server cannot even load
// kernel32.dll.
WinePrefix::~WinePrefix() {
  for (const char* command : {"-k", "-w"}) {
    RunCommand({"env", "WINEPREFIX=" + folder_.string(), WineProgram("wineserver"), command},
               server_.Display(), std::chrono::seconds(60));
  }
}

CommandResult WinePrefix::Boot(Seconds timeout) const {
  CommandResult boot = Run({"wineboot", "-i"}, timeout);
  if (boot.exitCode == 0 && !WaitForAllToEnd(timeout)) boot.exitCode = -1;
  return boot;
}

std::vector<std::string> WinePrefix::Environment(const std::string& debugChannels) const {
  return {"WINEPREFIX=" + folder_.string(), "WINEDEBUG=" + debugChannels,
          "WINEDLLOVERRIDES=mscoree,mshtml="};
}

SpawnOptions WinePrefix::WineOptions(const std::vector<std::string>& arguments,
                                     const std::string& debugChannels,
                                     const std::vector<std::string>& environment) const {
  SpawnOptions options;
  options.argv = {WineProgram("wine64")};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.display = server_.Display();
  options.environment = Environment(debugChannels);
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  return options;
}

// Waits for the program itself rather than for the end of its output: the
// services Wine starts beside the first program of a prefix (winedevice,
// explorer) inherit its standard output and keep it open for seconds after.
CommandResult WinePrefix::Run(const std::vector<std::string>& arguments, Seconds timeout) const {
  const fs::path out = folder_.parent_path() / "wine-run.stdout";
  const fs::path err = folder_.parent_path() / "wine-run.stderr";
  CommandResult result;
  {
    SpawnOptions options = WineOptions(arguments, "-all", {});
    options.stdoutFd = OpenForWriting(out);
    options.stderrFd = OpenForWriting(err);
    ChildProcess program(options);
    close(options.stdoutFd);
    close(options.stderrFd);
    const std::optional<int> code = program.WaitForExit(timeout);
    result.timedOut = !code;
    result.exitCode = code.value_or(-1);
  }
  result.out = ReadWholeFile(out);
  result.err = ReadWholeFile(err);
  return result;
}

std::unique_ptr<ChildProcess> WinePrefix::Start(const std::vector<std::string>& arguments,
                                                const fs::path& stderrPath,
                                                const std::string& debugChannels,
                                                const std::vector<std::string>& environment) const {
  SpawnOptions options = WineOptions(arguments, debugChannels, environment);
  options.stderrFd = OpenForWriting(stderrPath);
  auto process = std::make_unique<ChildProcess>(options);
  close(options.stderrFd);
  return process;
}

bool WinePrefix::WaitForAllToEnd(Seconds timeout) const {
  const CommandResult result =
      RunCommand({"env", "WINEPREFIX=" + folder_.string(), WineProgram("wineserver"), "-w"},
                 server_.Display(), timeout);
  return !result.timedOut && result.exitCode == 0;
}

std::string WinePrefix::RegQuery(const std::string& key) const {
  const CommandResult result = Run({"reg", "query", key}, std::chrono::seconds(120));
  return result.exitCode == 0 ? result.out : "";
}

void WinePrefix::RegAdd(const std::string& key, const std::string& name, const std::string& type,
                        const std::string& data) const {
  const CommandResult result =
      Run({"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f"}, std::chrono::seconds(120));
  if (result.exitCode != 0) {
    throw std::runtime_error("reg add " + key + " " + name + " failed: " + result.out + result.err);
  }
}

std::string RegValue(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string valueName, type, data;
    if (!(words >> valueName >> type) || valueName != name) continue;
    std::getline(words, data);
    const size_t first = data.find_first_not_of(" \t");
    const size_t last = data.find_last_not_of(" \t\r");
    return type + " " + (first == std::string::npos ? "" : data.substr(first, last - first + 1));
  }
  return "";
}

}  // namespace e2e
