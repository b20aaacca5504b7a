// The command line: every option in each of its spellings, values at and past
// their bounds, malformed values, GLUT's options passed through in order, and
// unknown arguments, as one table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

struct ParseRow {
  const char* name;
  std::vector<std::string> arguments;
  // Null for a usage error; otherwise what the parsed line must hold.
  std::function<bool(const CommandLine&)> holds;
};

void PrintTo(const ParseRow& row, std::ostream* os) { *os << row.name; }

bool Parse(const std::vector<std::string>& arguments, CommandLine& out, std::string& error) {
  std::vector<const char*> argv{"gravimorph"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

auto Glut(std::initializer_list<const char*> expected) {
  std::vector<std::string> wanted{"gravimorph"};
  wanted.insert(wanted.end(), expected.begin(), expected.end());
  return [wanted](const CommandLine& c) { return c.glutArguments == wanted; };
}

template <typename T>
auto Is(std::optional<T> LookOptions::*field, T value) {
  return [field, value](const CommandLine& c) { return c.look.*field == value; };
}

const std::function<bool(const CommandLine&)> kUsageError;

const ParseRow kRows[] = {
    // No options: nothing changes and GLUT gets only the program's name.
    {"Nothing", {}, [](const CommandLine& c) {
       return !c.hostMode() && c.maxFps == -1 && !c.windowed && c.glutArguments.size() == 1;
     }},
    // Flags, in both spellings where they have two.
    {"HelpLong", {"--help"}, [](const CommandLine& c) { return c.showHelp; }},
    {"HelpShort", {"-h"}, [](const CommandLine& c) { return c.showHelp; }},
    {"Version", {"--version"}, [](const CommandLine& c) { return c.showVersion; }},
    {"WindowLong", {"--window"}, [](const CommandLine& c) { return c.windowed; }},
    {"WindowShort", {"-window"}, [](const CommandLine& c) { return c.windowed; }},
    {"FpsLong", {"--fps"}, [](const CommandLine& c) { return c.fpsClock; }},
    {"FpsShort", {"-fps"}, [](const CommandLine& c) { return c.fpsClock; }},
    {"RootLong", {"--root"}, [](const CommandLine& c) { return c.root && c.hostMode(); }},
    {"RootShort", {"-root"}, [](const CommandLine& c) { return c.root && c.hostMode(); }},
    {"RootTwice", {"--root", "-root"}, [](const CommandLine& c) { return c.root; }},
    {"Trails", {"--trails"}, [](const CommandLine& c) { return c.look.trails; }},
    {"NoStars", {"--no-stars"}, [](const CommandLine& c) { return c.look.noStars; }},
    {"Spotlights", {"--spotlights"}, [](const CommandLine& c) { return c.look.spotlights; }},
    {"NoTextures", {"--no-textures"}, [](const CommandLine& c) { return c.look.noTextures; }},
    {"Paused", {"--paused"}, [](const CommandLine& c) { return c.look.paused; }},
    {"FlagWithValue", {"--fps=1"}, kUsageError},
    // The window id: decimal or 0x hexadecimal, in both spellings.
    {"WindowIdDecimal", {"--window-id", "4194317"},
     [](const CommandLine& c) { return c.hasWindowId && c.windowId == 4194317ul; }},
    {"WindowIdHex", {"-window-id", "0x40000d"},
     [](const CommandLine& c) { return c.hostMode() && c.windowId == 0x40000dul; }},
    {"WindowIdUpperHex", {"--window-id", "0X40000D"},
     [](const CommandLine& c) { return c.windowId == 0x40000dul; }},
    {"WindowIdEquals", {"--window-id=77"}, [](const CommandLine& c) { return c.windowId == 77; }},
    {"WindowIdLastWins", {"--window-id", "5", "--window-id", "6"},
     [](const CommandLine& c) { return c.windowId == 6; }},
    {"WindowIdBareHexPrefix", {"--window-id", "0x"}, kUsageError},
    {"WindowIdHexWithoutPrefix", {"--window-id", "4a"}, kUsageError},
    {"WindowIdNegative", {"--window-id", "-5"}, kUsageError},
    {"WindowIdTooWide", {"--window-id", "0x100000000"}, kUsageError},
    {"WindowIdMissing", {"--window-id"}, kUsageError},
    // The frame cap: 0 to 1000, whole numbers only.
    {"MaxFpsZero", {"--max-fps", "0"}, [](const CommandLine& c) { return c.maxFps == 0; }},
    {"MaxFpsTop", {"--max-fps", "1000"}, [](const CommandLine& c) { return c.maxFps == 1000; }},
    {"MaxFpsLastWins", {"--max-fps", "30", "--max-fps=20"},
     [](const CommandLine& c) { return c.maxFps == 20; }},
    {"MaxFpsBelow", {"--max-fps", "-1"}, kUsageError},
    {"MaxFpsAbove", {"--max-fps", "1001"}, kUsageError},
    {"MaxFpsFraction", {"--max-fps", "2.5"}, kUsageError},
    {"MaxFpsWord", {"--max-fps", "fast"}, kUsageError},
    {"MaxFpsEmpty", {"--max-fps", ""}, kUsageError},
    {"MaxFpsSpace", {"--max-fps", " 5"}, kUsageError},
    {"MaxFpsMissing", {"--max-fps"}, kUsageError},
    // The image folder must be a folder the program can read.
    {"ImagesFolder", {"--images", GRAVIMORPH_DATA_DIR},
     [](const CommandLine& c) { return c.imageFolder == GRAVIMORPH_DATA_DIR; }},
    {"ImagesNoSuchFolder", {"--images", "/no/such/folder"}, kUsageError},
    {"ImagesAFile", {"--images", GRAVIMORPH_DATA_DIR "/font.bmp"}, kUsageError},
    {"ImagesMissing", {"--images"}, kUsageError},
    // The look: choices by name.
    {"TextureFlame", {"--texture", "flame"}, Is(&LookOptions::textureOption, 0)},
    {"TextureCloud", {"--texture", "cloud"}, Is(&LookOptions::textureOption, 1)},
    {"TextureRandom", {"--texture=random"}, Is(&LookOptions::textureOption, 2)},
    {"TextureUnknown", {"--texture", "Flame"}, kUsageError},
    {"PolygonsFill", {"--polygons", "fill"}, Is(&LookOptions::polygonMode, 0)},
    {"PolygonsLines", {"--polygons", "lines"}, Is(&LookOptions::polygonMode, 1)},
    {"PolygonsPoints", {"--polygons", "points"}, Is(&LookOptions::polygonMode, 2)},
    {"PolygonsUnknown", {"--polygons", "wire"}, kUsageError},
    // Whole numbers at and one past each bound.
    {"TessellationLow", {"--tessellation", "3"}, Is(&LookOptions::tessellation, 3)},
    {"TessellationHigh", {"--tessellation", "40"}, Is(&LookOptions::tessellation, 40)},
    {"TessellationBelow", {"--tessellation", "2"}, kUsageError},
    {"TessellationAbove", {"--tessellation", "41"}, kUsageError},
    {"FovLow", {"--fov", "10"}, Is(&LookOptions::fieldOfView, 10)},
    {"FovHigh", {"--fov", "178"}, Is(&LookOptions::fieldOfView, 178)},
    {"FovBelow", {"--fov", "8"}, kUsageError},
    {"FovAbove", {"--fov", "180"}, kUsageError},
    {"FovOdd", {"--fov", "111"}, kUsageError},
    {"LetterboxLow", {"--letterbox", "0"}, Is(&LookOptions::letterbox, 0)},
    {"LetterboxHigh", {"--letterbox", "6"}, Is(&LookOptions::letterbox, 6)},
    {"LetterboxBelow", {"--letterbox", "-1"}, kUsageError},
    {"LetterboxAbove", {"--letterbox", "7"}, kUsageError},
    // Speeds and sizes: the factor keys' bounds 0.001 and 1000.
    {"SizeLow", {"--size", "0.001"}, Is(&LookOptions::objectSize, 0.001f)},
    {"SizeHigh", {"--size", "1000"}, Is(&LookOptions::objectSize, 1000.0f)},
    {"SizeBelow", {"--size", "0.0009"}, kUsageError},
    {"SizeAbove", {"--size", "1000.5"}, kUsageError},
    {"SizeNotANumber", {"--size", "nan"}, kUsageError},
    {"SizeTrailingJunk", {"--size", "1.5x"}, kUsageError},
    {"SpeedLow", {"--speed", "0.001"}, Is(&LookOptions::mainSpeed, 0.001f)},
    {"SpeedAbove", {"--speed", "1001"}, kUsageError},
    {"ParticlesHigh", {"--particles", "1000"}, Is(&LookOptions::lightRotateSpeed, 1000.0f)},
    {"ParticlesBelow", {"--particles", "0"}, kUsageError},
    {"StarSpeedLow", {"--star-speed", "0.001"}, Is(&LookOptions::universeRotateSpeed, 0.001f)},
    {"StarSpeedNegative", {"--star-speed", "-1"}, kUsageError},
    {"DriftHigh", {"--drift", "1000"}, Is(&LookOptions::universeMoveSpeed, 1000.0f)},
    {"DriftInfinite", {"--drift", "inf"}, kUsageError},
    // The camera's z is unbounded, like its keys, but must be a number.
    {"CameraZNegative", {"--camera-z", "-2.5"}, Is(&LookOptions::cameraZ, -2.5f)},
    {"CameraZWord", {"--camera-z", "near"}, kUsageError},
    {"CameraZMissing", {"--camera-z"}, kUsageError},
    // GLUT's options reach glutInit unchanged and in order, among ours.
    {"GlutOptionsInOrder",
     {"-display", ":7", "--fps", "-geometry", "300x200+5+5", "-iconic", "-direct", "-indirect",
      "-sync", "-gldebug"},
     Glut({"-display", ":7", "-geometry", "300x200+5+5", "-iconic", "-direct", "-indirect",
           "-sync", "-gldebug"})},
    // A GLUT value that looks like one of our options is still GLUT's.
    {"GlutValueLooksLikeOption", {"-display", "--fps"}, Glut({"-display", "--fps"})},
    {"GlutDisplayMissing", {"-display"}, kUsageError},
    {"WordsGoToGlut", {"two words", ""}, Glut({"two words", ""})},
    // Anything else that starts with a dash.
    {"UnknownLong", {"--colour"}, kUsageError},
    {"UnknownShort", {"-x"}, kUsageError},
    {"SingleDashLongOnly", {"-size", "2"}, kUsageError},
    {"LoneDash", {"-"}, kUsageError},
    {"UnknownAfterGood", {"--fps", "--bogus"}, kUsageError},
};

class ParseTest : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseTest, AcceptsOrRejectsWithOneLineNamingTheArgument) {
  const ParseRow& row = GetParam();
  CommandLine parsed;
  std::string error;
  const bool ok = Parse(row.arguments, parsed, error);
  if (row.holds) {
    ASSERT_TRUE(ok) << error;
    EXPECT_TRUE(row.holds(parsed));
    EXPECT_TRUE(error.empty());
    return;
  }
  ASSERT_FALSE(ok);
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find("--help"), std::string::npos) << error;
  // The message quotes the argument or the value at fault.
  bool named = false;
  for (const std::string& argument : row.arguments) {
    const std::string shown = argument.substr(0, argument.find('='));
    named = named || error.find("'" + argument + "'") != std::string::npos ||
            error.find("'" + shown + "'") != std::string::npos;
  }
  EXPECT_TRUE(named) << error;
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseTest, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UsageText, ListsEveryOptionOnItsOwnLineAndPointsToTheManPage) {
  const std::string usage = UsageText();
  for (const char* option :
       {"--help", "-h", "--version", "--window", "-window", "--fps", "-fps", "--images",
        "--max-fps", "--root", "-root", "--window-id", "-window-id", "--texture", "--size",
        "--speed", "--particles", "--star-speed", "--drift", "--tessellation", "--fov",
        "--letterbox", "--camera-z", "--polygons", "--trails", "--no-stars", "--spotlights",
        "--no-textures", "--paused"}) {
    const bool listed = usage.find(std::string(" ") + option + " ") != std::string::npos ||
                        usage.find(std::string(" ") + option + ",") != std::string::npos;
    EXPECT_TRUE(listed) << option;
  }
  EXPECT_NE(usage.find("gravimorph(6)"), std::string::npos);
  size_t start = 0;
  while (start < usage.size()) {
    const size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

TEST(VersionText, NamesTheProgramAndTheProjectVersion) {
  EXPECT_EQ(std::string(VersionText()), "gravimorph " GRAVIMORPH_VERSION "\n");
}

}  // namespace
