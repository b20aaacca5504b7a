// What Windows reads from the built programs and the installer before it
// runs them, read back with icoutils' wrestool as Explorer would: the icon
// at every size, the version information, the screen saver's name (its
// string 1) and the manifest that makes the programs DPI aware and gives
// the dialog the system's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/wine/wine_prefix.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr Seconds kToolTimeout{60};
const fs::path kIconFile = fs::path(GRAVIMORPH_SOURCE_DIR) / "install/windows/gravimorph.ico";

// One resource's bytes as wrestool extracts them (--raw: as stored; without
// it, an icon group as a whole .ico file).
std::string ExtractResource(const fs::path& file, const std::string& type, const std::string& name,
                            bool raw) {
  const fs::path out = ArtifactDirForCurrentTest() / (file.filename().string() + "." + type + "." + name);
  std::vector<std::string> argv = {"wrestool", "-x", "--type=" + type, "--name=" + name,
                                   "--output=" + out.string(), file.string()};
  if (raw) argv.insert(argv.begin() + 2, "--raw");
  const CommandResult result = RunCommand(argv, "", kToolTimeout);
  EXPECT_EQ(result.exitCode, 0) << "wrestool " << type << "/" << name << " of " << file << ": "
                                << result.err;
  return ReadWholeFile(out);
}

uint16_t Word(const std::string& data, size_t at) {
  if (at + 2 > data.size()) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) |
                               static_cast<unsigned char>(data[at + 1]) << 8);
}

uint32_t DoubleWord(const std::string& data, size_t at) {
  return Word(data, at) | static_cast<uint32_t>(Word(data, at + 2)) << 16;
}

// UTF-16 text from `at` up to its terminating zero, in ASCII (what the
// version's keys and our values are written in); `at` is moved past it.
std::string ReadText(const std::string& data, size_t& at) {
  std::string text;
  for (; at + 2 <= data.size(); at += 2) {
    const uint16_t unit = Word(data, at);
    if (unit == 0) {
      at += 2;
      break;
    }
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

size_t AlignedToFour(size_t at) { return (at + 3) & ~size_t{3}; }

// A block of the version resource (VS_VERSIONINFO and every block inside
// it: a length, the value's length, a type, a key, the value, the children).
struct VersionBlock {
  std::string key;
  std::string valueBytes;  // as stored
  std::string text;        // the value, for a text block
  std::vector<VersionBlock> children;
};

VersionBlock ReadVersionBlock(const std::string& data, size_t start) {
  VersionBlock block;
  const size_t length = Word(data, start);
  const size_t valueLength = Word(data, start + 2);
  const bool isText = Word(data, start + 4) == 1;
  const size_t end = std::min(data.size(), start + length);
  size_t at = start + 6;
  block.key = ReadText(data, at);
  at = AlignedToFour(at);
  const size_t valueBytes = isText ? valueLength * 2 : valueLength;
  block.valueBytes = data.substr(std::min(at, end), std::min(valueBytes, end - std::min(at, end)));
  if (isText && valueLength > 0) {
    size_t textAt = at;
    block.text = ReadText(data, textAt);
  }
  at = AlignedToFour(at + valueBytes);
  while (at + 6 <= end) {
    const size_t childLength = Word(data, at);
    if (childLength == 0) break;
    block.children.push_back(ReadVersionBlock(data, at));
    at = AlignedToFour(at + childLength);
  }
  return block;
}

// The version's fixed numbers and its strings in US English, Unicode.
struct VersionInfo {
  uint32_t signature = 0;
  uint32_t fileVersionHigh = 0;  // major << 16 | minor
  uint32_t productVersionHigh = 0;
  std::map<std::string, std::string> strings;
};

VersionInfo ReadVersionInfo(const fs::path& file) {
  const VersionBlock root = ReadVersionBlock(ExtractResource(file, "16", "1", true), 0);
  VersionInfo info;
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  info.signature = DoubleWord(root.valueBytes, 0);
  info.fileVersionHigh = DoubleWord(root.valueBytes, 8);
  info.productVersionHigh = DoubleWord(root.valueBytes, 16);
  for (const VersionBlock& child : root.children) {
    if (child.key != "StringFileInfo") continue;
    for (const VersionBlock& table : child.children) {
      if (table.key != "040904b0" && table.key != "040904B0") continue;
      for (const VersionBlock& value : table.children) info.strings[value.key] = value.text;
    }
  }
  return info;
}

// An .ico file's images (their bytes, by their width), read from its table
// of entries: count at 4, then 16 bytes each with the width first (0 for
// 256), the image's length at 8 and its place at 12.
std::multimap<int, std::string> IconImages(const std::string& icon) {
  std::multimap<int, std::string> images;
  const size_t count = Word(icon, 4);
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    const int width = static_cast<unsigned char>(entry < icon.size() ? icon[entry] : 0);
    const size_t length = DoubleWord(icon, entry + 8);
    const size_t place = DoubleWord(icon, entry + 12);
    if (place + length > icon.size()) return {};
    images.emplace(width == 0 ? 256 : width, icon.substr(place, length));
  }
  return images;
}

std::set<int> Widths(const std::multimap<int, std::string>& images) {
  std::set<int> widths;
  for (const auto& [width, bytes] : images) widths.insert(width);
  return widths;
}

std::string CopyrightLineOfLicense() {
  std::istringstream lines(ReadWholeFile(fs::path(GRAVIMORPH_SOURCE_DIR) / "LICENSE"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Copyright ", 0) == 0) return line;
  }
  return "";
}

// "1.0" as the fixed version's high half, 1 << 16 | 0.
uint32_t VersionHigh(const std::string& version) {
  const size_t dot = version.find('.');
  return static_cast<uint32_t>(std::stoul(version.substr(0, dot))) << 16 |
         static_cast<uint32_t>(std::stoul(version.substr(dot + 1)));
}

struct BuiltFile {
  const char* name;
  const char* description;
  // Made by NSIS, whose version block and manifest are its own.
  bool installer = false;
};

constexpr BuiltFile kBuiltFiles[] = {
    {"gravimorph.exe", "Gravimorph, a black hole full screen"},
    {"gravimorph.scr", "Gravimorph screen saver"},
    {"gravimorph-setup.exe", "Gravimorph installer", true},
};

TEST(WindowsResources, EachFileCarriesOurIconAtEverySize) {
  const std::multimap<int, std::string> ours = IconImages(ReadWholeFile(kIconFile));
  ASSERT_EQ(Widths(ours), (std::set<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
  for (const BuiltFile& built : kBuiltFiles) {
    // The installer's icon group is NSIS's number 103; the programs' is 1.
    const std::string group = built.installer ? "103" : "1";
    const std::string icon = ExtractResource(Win32BuildDir() / built.name, "14", group, false);
    // The same images, in whatever order the file keeps them.
    EXPECT_TRUE(IconImages(icon) == ours)
        << built.name << "'s icon " << group << " is not gravimorph.ico; its sizes: "
        << ::testing::PrintToString(Widths(IconImages(icon)));
  }
}

TEST(WindowsResources, EachFileCarriesTheVersionInformation) {
  for (const BuiltFile& built : kBuiltFiles) {
    SCOPED_TRACE(built.name);
    VersionInfo info = ReadVersionInfo(Win32BuildDir() / built.name);
    EXPECT_EQ(info.signature, 0xfeef04bdu);
    EXPECT_EQ(info.fileVersionHigh, VersionHigh(GRAVIMORPH_VERSION));
    EXPECT_EQ(info.productVersionHigh, VersionHigh(GRAVIMORPH_VERSION));
    EXPECT_EQ(info.strings["ProductName"], "Gravimorph");
    EXPECT_EQ(info.strings["ProductVersion"], GRAVIMORPH_VERSION);
    EXPECT_EQ(info.strings["FileVersion"], GRAVIMORPH_VERSION);
    EXPECT_EQ(info.strings["FileDescription"], built.description);
    EXPECT_EQ(info.strings["LegalCopyright"], CopyrightLineOfLicense());
    if (!built.installer) {
      EXPECT_EQ(info.strings["OriginalFilename"], built.name);
    }
  }
}

// Windows lists a saver under its string 1; strings are stored sixteen to
// a block, each as its length and its UTF-16 text, string 1 second in
// block 1.
TEST(WindowsResources, TheSaversString1IsItsName) {
  const std::string block = ExtractResource(Win32BuildDir() / "gravimorph.scr", "6", "1", true);
  size_t at = 0;
  std::vector<std::string> strings;
  while (at + 2 <= block.size() && strings.size() < 16) {
    const size_t length = Word(block, at);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(Word(block, at + 2 + 2 * i));
    strings.push_back(text);
    at += 2 + 2 * length;
  }
  ASSERT_GE(strings.size(), 2u);
  EXPECT_EQ(strings[1], "Gravimorph");
}

struct ManifestPart {
  const char* what;
  const char* pattern;  // an ECMAScript regular expression over the whole manifest
};

TEST(WindowsResources, TheProgramsManifestAsksForDpiAwarenessCommonControlsAndWindows10) {
  const ManifestPart wanted[] = {
      {"per-monitor DPI awareness v2, then v1",
       R"(<dpiAwareness[^>]*>\s*PerMonitorV2\s*,\s*PerMonitor\s*</dpiAwareness>)"},
      {"per-monitor DPI awareness where dpiAwareness is not read",
       R"(<dpiAware[^>]*>\s*true/pm\s*</dpiAware>)"},
      {"common controls 6",
       R"(name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0")"},
      {"Windows 10 and 11", R"(<supportedOS\s+Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}")"},
  };
  for (const char* program : {"gravimorph.exe", "gravimorph.scr"}) {
    SCOPED_TRACE(program);
    const std::string manifest = ExtractResource(Win32BuildDir() / program, "24", "1", true);
    for (const ManifestPart& part : wanted) {
      EXPECT_TRUE(std::regex_search(manifest, std::regex(part.pattern))) << part.what << " in\n"
                                                                         << manifest;
    }
    // Windows refuses to start a program whose manifest is not well-formed XML.
    const fs::path copy = ArtifactDirForCurrentTest() / (std::string(program) + ".manifest");
    {
      std::ofstream(copy) << manifest;
    }
    const CommandResult parsed = RunCommand(
        {"python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])",
         copy.string()},
        "", kToolTimeout);
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
  }
}

}  // namespace
}  // namespace e2e
