#include "tests/wine/wine_prefix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace fs = std::filesystem;

namespace {
// Debian keeps wine64 out of the PATH, behind the wine launcher, which asks
// for the 32-bit half first.
std::string Wine64() {
  for (const char* candidate : {"/usr/lib/wine/wine64", "/usr/bin/wine64"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "wine64";
}

std::string Wineserver() {
  for (const char* candidate : {"/usr/lib/wine/wineserver", "/usr/bin/wineserver"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "wineserver";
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

WinePrefix::~WinePrefix() {
  RunCommand({"env", "WINEPREFIX=" + folder_.string(), Wineserver(), "-k"}, server_.Display(),
             std::chrono::seconds(60));
}

std::vector<std::string> WinePrefix::Environment(const std::string& debugChannels) const {
  return {"WINEPREFIX=" + folder_.string(), "WINEDEBUG=" + debugChannels,
          "WINEDLLOVERRIDES=mscoree,mshtml="};
}

std::vector<std::string> WinePrefix::WineCommand(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command = {"env"};
  for (const std::string& entry : Environment()) command.push_back(entry);
  command.push_back(Wine64());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

CommandResult WinePrefix::Run(const std::vector<std::string>& arguments, Seconds timeout) const {
  return RunCommand(WineCommand(arguments), server_.Display(), timeout);
}

std::unique_ptr<ChildProcess> WinePrefix::Start(const std::vector<std::string>& arguments,
                                                const fs::path& stderrPath,
                                                const std::string& debugChannels,
                                                const std::vector<std::string>& environment) const {
  SpawnOptions options;
  options.argv = {Wine64()};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.display = server_.Display();
  options.environment = Environment(debugChannels);
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + stderrPath.string());
  options.stderrFd = fd;
  auto process = std::make_unique<ChildProcess>(options);
  close(fd);
  return process;
}

bool WinePrefix::WaitForAllToEnd(Seconds timeout) const {
  const CommandResult result = RunCommand(
      {"env", "WINEPREFIX=" + folder_.string(), Wineserver(), "-w"}, server_.Display(), timeout);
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

std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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
