// The cross-built Windows programs under Wine on a test's own X server: a
// fresh Wine prefix of the test's own, the programs run in it, its registry
// read and written with Wine's reg, and Wine's server ended with the test.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace e2e {

// The folder of the cross build that holds gravimorph.exe, gravimorph.scr,
// the installer and the zip: $GRAVIMORPH_WIN32_BUILD when set, else the one
// the build hands in.
std::filesystem::path Win32BuildDir();

class WinePrefix {
 public:
  // The prefix is made in `folder` by the first program run in it.
  WinePrefix(const XServer& server, const std::filesystem::path& folder);
  // Ends every Wine process of the prefix (wineserver -k).
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // NAME=value lines for a Wine program: no Mono or Gecko prompt, and of the
  // debug channels only `debugChannels` (Wine's WINEDEBUG syntax).
  std::vector<std::string> Environment(const std::string& debugChannels = "-all") const;
  // Runs a Windows program (or one of Wine's, as reg) to its end.
  CommandResult Run(const std::vector<std::string>& arguments, Seconds timeout) const;
  // Starts one, its standard error (where Wine's debug channels write) in
  // `stderrPath`.
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& stderrPath,
                                      const std::string& debugChannels = "-all",
                                      const std::vector<std::string>& environment = {}) const;
  // Makes the prefix (wineboot -i) and waits for the programs Wine starts
  // beside it to end, so that what runs next starts as on a booted system.
  CommandResult Boot(Seconds timeout) const;
  // Waits until no Wine process of the prefix is left (wineserver -w).
  bool WaitForAllToEnd(Seconds timeout) const;

  std::filesystem::path DriveC() const { return folder_ / "drive_c"; }
  // What `reg query KEY` prints, or empty when the key is not there.
  std::string RegQuery(const std::string& key) const;
  void RegAdd(const std::string& key, const std::string& name, const std::string& type,
              const std::string& data) const;

 private:
  SpawnOptions WineOptions(const std::vector<std::string>& arguments,
                           const std::string& debugChannels,
                           const std::vector<std::string>& environment) const;

  const XServer& server_;
  std::filesystem::path folder_;
};

// The value `name` as `reg query` prints it ("REG_SZ 2.5", "REG_DWORD 0xc"),
// or empty when the listing has no such value.
std::string RegValue(const std::string& listing, const std::string& name);

}  // namespace e2e
