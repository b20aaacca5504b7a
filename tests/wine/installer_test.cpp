// What the Windows build hands out: the installer, run silently under Wine,
// puts the program, its Start-menu entry and the screen saver where Windows
// looks for them, and its uninstaller takes every one of them away again;
// run by hand, its pages lead through the same install and its finish page
// opens the Screen Saver Settings; the zip holds the two programs and their
// README.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/openbox.h"
#include "tests/wine/wine_prefix.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

const std::string kUninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gravimorph";
const std::string kDesktopKey = "HKCU\\Control Panel\\Desktop";
constexpr Seconds kWineTimeout{180};

// Every file and folder under drive C:, but the user's Temp folder, where the
// uninstaller runs from a copy of itself that Windows deletes at its next
// start.
std::set<std::string> FilesOfDriveC(const fs::path& driveC) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(driveC)) {
    const std::string path = fs::relative(entry.path(), driveC).generic_string();
    if (path.find("/Temp/") == std::string::npos) files.insert(path);
  }
  return files;
}

struct InstalledFile {
  const char* path;  // from drive C:
  // The build's file it is a copy of, or empty for one the installer makes.
  const char* copyOf;
  // Text the file holds: where a shortcut leads.
  const char* holds;
};

TEST(WindowsInstaller, SilentInstallPutsEveryFileInPlaceAndUninstallRemovesThemAll) {
  const fs::path artifacts = ArtifactDirForCurrentTest();
  XServer server(1024, 768, artifacts);
  WinePrefix wine(server, artifacts / "prefix");
  ASSERT_EQ(wine.Boot(kWineTimeout).exitCode, 0);
  const std::set<std::string> before = FilesOfDriveC(wine.DriveC());

  const CommandResult install =
      wine.Run({(Win32BuildDir() / "gravimorph-setup.exe").string(), "/S"}, kWineTimeout);
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  const InstalledFile installed[] = {
      {"Program Files/Gravimorph/gravimorph.exe", "gravimorph.exe", ""},
      {"Program Files/Gravimorph/uninstall.exe", "", ""},
      // Where the Screen Saver Settings list finds its savers.
      {"windows/system32/gravimorph.scr", "gravimorph.scr", ""},
      {"ProgramData/Microsoft/Windows/Start Menu/Programs/Gravimorph/Gravimorph.lnk", "",
       "C:\\Program Files\\Gravimorph\\gravimorph.exe"},
      {"ProgramData/Microsoft/Windows/Start Menu/Programs/Gravimorph/Uninstall Gravimorph.lnk", "",
       "C:\\Program Files\\Gravimorph\\uninstall.exe"},
  };
  for (const InstalledFile& file : installed) {
    const fs::path path = wine.DriveC() / file.path;
    ASSERT_TRUE(fs::is_regular_file(path)) << file.path << " is not installed";
    if (*file.copyOf) {
      EXPECT_TRUE(ReadWholeFile(path) == ReadWholeFile(Win32BuildDir() / file.copyOf))
          << file.path << " is not the build's " << file.copyOf;
    }
    if (*file.holds) {
      EXPECT_NE(ReadWholeFile(path).find(file.holds), std::string::npos)
          << file.path << " does not lead to " << file.holds;
    }
  }
  const std::string registered = wine.RegQuery(kUninstallKey);
  EXPECT_EQ(RegValue(registered, "DisplayName"), "REG_SZ Gravimorph") << registered;
  EXPECT_EQ(RegValue(registered, "DisplayVersion"), "REG_SZ " GRAVIMORPH_VERSION) << registered;
  EXPECT_EQ(RegValue(registered, "QuietUninstallString"),
            "REG_SZ \"C:\\Program Files\\Gravimorph\\uninstall.exe\" /S")
      << registered;
  // The uninstaller, which the installer writes, carries the installer's icon.
  const fs::path uninstaller = wine.DriveC() / "Program Files/Gravimorph/uninstall.exe";
  const auto iconOf = [&](const fs::path& program, const std::string& name) {
    const fs::path out = artifacts / (program.filename().string() + ".ico");
    RunCommand({"wrestool", "-x", "--type=14", "--name=" + name, "--output=" + out.string(),
                program.string()},
               "", kWineTimeout);
    return ReadWholeFile(out);
  };
  const std::string installerIcon = iconOf(Win32BuildDir() / "gravimorph-setup.exe", "103");
  EXPECT_FALSE(installerIcon.empty());
  EXPECT_TRUE(iconOf(uninstaller, "103") == installerIcon) << "the uninstaller's icon is not ours";

  // Chosen as the screen saver, as the Screen Saver Settings would save it.
  wine.RegAdd(kDesktopKey, "SCRNSAVE.EXE", "REG_SZ", "C:\\windows\\system32\\gravimorph.scr");
  const CommandResult uninstall =
      wine.Run({"C:\\Program Files\\Gravimorph\\uninstall.exe", "/S"}, kWineTimeout);
  ASSERT_EQ(uninstall.exitCode, 0) << uninstall.out << uninstall.err;
  // The uninstaller hands the work to its copy in Temp and ends at once.
  ASSERT_TRUE(wine.WaitForAllToEnd(kWineTimeout));

  const std::set<std::string> after = FilesOfDriveC(wine.DriveC());
  for (const std::string& path : after) {
    EXPECT_TRUE(before.count(path)) << path << " is left after the uninstall";
  }
  for (const std::string& path : before) {
    EXPECT_TRUE(after.count(path)) << path << " was there before and went with the uninstall";
  }
  EXPECT_EQ(wine.RegQuery(kUninstallKey), "");
  EXPECT_EQ(RegValue(wine.RegQuery(kDesktopKey), "SCRNSAVE.EXE"), "")
      << "the screen saver setting still names the removed saver";
}

// One page of the installer run by hand: the picture taken of it, and a
// text that only it shows. Return, its default button, leaves it.
struct InstallerPage {
  const char* picture;
  const char* shows;
};

// What the page shows, read from inside Wine by the tests' dialog probe.
std::string InstallerTexts(const WinePrefix& wine) {
  return wine.Run({(Win32BuildDir() / "dialog_probe.exe").string(), "controls",
                   "Gravimorph " GRAVIMORPH_VERSION " Setup"},
                  kWineTimeout)
      .out;
}

TEST(WindowsInstaller, ItsPagesLeadThroughTheInstallAndTheFinishPageOpensScreenSaverSettings) {
  const fs::path artifacts = ArtifactDirForCurrentTest();
  XServer server(1024, 768, artifacts);
  Openbox openbox(server, artifacts);
  WinePrefix wine(server, artifacts / "prefix");
  ASSERT_EQ(wine.Boot(kWineTimeout).exitCode, 0);
  // Wine's process channel names every program started, with its command line.
  const fs::path trace = artifacts / "installer.stderr";
  auto installer =
      wine.Start({(Win32BuildDir() / "gravimorph-setup.exe").string()}, trace, "-all,+process");
  const InstallerPage pages[] = {
      {"installer-welcome.png", "Welcome to Gravimorph " GRAVIMORPH_VERSION " Setup"},
      {"installer-folder.png", "Choose Install Location"},
      {"installer-files.png", "Installation Complete"},
      {"installer-finish.png", "Open Screen Saver Settings"},
  };
  for (const InstallerPage& page : pages) {
    std::string texts;
    ASSERT_TRUE(WaitUntil(
        [&] {
          texts = InstallerTexts(wine);
          return texts.find(page.shows) != std::string::npos || !installer->IsRunning();
        },
        kWineTimeout))
        << "no page showed \"" << page.shows << "\"; the last one: " << texts;
    ASSERT_TRUE(installer->IsRunning()) << "the installer ended before \"" << page.shows << "\"";
    const std::vector<std::string> windows =
        server.FindVisibleWindows("^Gravimorph " GRAVIMORPH_VERSION " Setup");
    ASSERT_FALSE(windows.empty());
    server.FocusWindow(windows.front());
    // Two frames alike: the page has been drawn to its end.
    Image shown = server.Screenshot();
    ASSERT_TRUE(WaitUntil(
        [&] {
          const Image next = server.Screenshot();
          const bool still = next.rgb == shown.rgb;
          shown = next;
          return still;
        },
        kWineTimeout));
    SavePng(shown, artifacts / page.picture);
    server.PressKey("Return");
  }
  const std::optional<int> status = installer->WaitForExit(kWineTimeout);
  ASSERT_TRUE(status.has_value()) << "the installer did not end after Finish";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(fs::is_regular_file(wine.DriveC() / "windows/system32/gravimorph.scr"));
  EXPECT_TRUE(fs::is_regular_file(wine.DriveC() / "Program Files/Gravimorph/gravimorph.exe"));
  // The box, ticked as it starts, opens Windows' Screen Saver Settings with the saver chosen.
  const std::string wanted =
      "L\"\\\"C:\\\\windows\\\\system32\\\\rundll32.exe\\\" desk.cpl,InstallScreenSaver "
      "\\\"C:\\\\windows\\\\system32\\\\gravimorph.scr\\\"\"";
  EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(trace).find(wanted) != std::string::npos; },
                        kWineTimeout))
      << "no " << wanted << " in the installer's trace:\n" << ReadWholeFile(trace);
}

TEST(WindowsZip, HoldsTheTwoProgramsAndAReadme) {
  const fs::path artifacts = ArtifactDirForCurrentTest();
  const fs::path unpacked = artifacts / "unpacked";
  const fs::path zip = Win32BuildDir() / ("gravimorph-" GRAVIMORPH_VERSION "-windows.zip");
  const CommandResult unzip =
      RunCommand({"python3", "-m", "zipfile", "-e", zip.string(), unpacked.string()}, "",
                 std::chrono::seconds(120));
  ASSERT_EQ(unzip.exitCode, 0) << unzip.err;

  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(unpacked)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"README.txt", "gravimorph.exe", "gravimorph.scr"}));
  for (const char* program : {"gravimorph.exe", "gravimorph.scr"}) {
    EXPECT_TRUE(ReadWholeFile(unpacked / program) == ReadWholeFile(Win32BuildDir() / program))
        << program << " in the zip is not the build's";
  }
  const std::string readme = ReadWholeFile(unpacked / "README.txt");
  EXPECT_NE(readme.find("Right-click"), std::string::npos) << readme;
  EXPECT_EQ(readme.find("\n"), readme.find("\r\n") + 1) << "README.txt has no Windows line ends";
}

}  // namespace
}  // namespace e2e
