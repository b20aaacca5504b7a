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
#include "app/lifecycle.h"

namespace {

// One command line and its verdict, run by ParseTest. The name becomes part of the GoogleTest test
// name, so it must be letters and digits and differ from the others in its table. The arguments
// leave out the program's name, which Parse adds.
struct ParseRow {
  const char* name;
  std::vector<std::string> arguments;
  // Null for a usage error; otherwise what the parsed line must hold.
  std::function<bool(const CommandLine&)> holds;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails;
// without it the report would show the struct's raw bytes.
void PrintTo(const ParseRow& row, std::ostream* os) { *os << row.name; }

// Turns a row's arguments into the argc and argv that the parser takes, with the program's name at
// index 0. The pointers borrow from the strings in `arguments`, so they hold for the length of
// this call. Neither `out` nor `error` is cleared here, which is why the tests mostly pass in new
// ones.
bool Parse(const std::vector<std::string>& arguments, CommandLine& out, std::string& error) {
  std::vector<const char*> argv{"gravimorph"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

// Makes a predicate that compares the complete GLUT argument list, program name included.
// Glut({"-display", "--fps"}) wants exactly gravimorph, -display, --fps, so a dropped, added or
// reordered argument fails the row.
auto Glut(std::initializer_list<const char*> expected) {
  std::vector<std::string> wanted{"gravimorph"};
  wanted.insert(wanted.end(), expected.begin(), expected.end());
  // The list is captured by value because the predicate is stored in a table and runs long after
  // this function's local vector is gone.
  return [wanted](const CommandLine& c) { return c.glutArguments == wanted; };
}

// Makes a predicate for one optional look setting, picked by member pointer. T is deduced from
// both parameters, so the value must have the field's exact type: a float setting needs 0.001f,
// since 0.001 would be a double and not compile.
template <typename T>
auto Is(std::optional<T> LookOptions::*field, T value) {
  // An empty optional never equals a plain value, so the row also shows that the option was
  // stored. With --texture flame the expected 0 is matched by a stored 0 and not by a setting left
  // unset.
  return [field, value](const CommandLine& c) { return c.look.*field == value; };
}

// Shared by the -delay rows and their mixes with --max-fps, because both options end up in the
// same maxFps.
auto CapIs(int fps) {
  return [fps](const CommandLine& c) { return c.maxFps == fps; };
}

// An empty function, which tests as false; that is how ParseTest tells a refusal from an accepted
// line. It must stay above the tables that copy it, since objects in one source file are
// initialized in the order they are defined.
const std::function<bool(const CommandLine&)> kUsageError;

// Each row becomes a test of its own. In the -delay rows 16667 gives 1000000 / 16667 = 59.999, so
// a cap of 60, and 30000 gives 33.3, so 33; a delay of 1 would come to 1000000 frames and is held
// at the top cap of 1000. The window id 0x100000000 is 2^32, one past what 32 bits hold, and is
// refused.
const ParseRow kRows[] = {
    // No options: nothing changes and GLUT gets only the program's name.
    {"Nothing", {}, [](const CommandLine& c) {
       // A cap of -1 means that none was given, which differs from 0, the explicit request for no
       // cap. The default cap can be applied later only if the two stay apart.
       return !c.hostMode() && c.maxFps == -1 && !c.windowed && c.glutArguments.size() == 1;
     }},
    // Flags, in both spellings where they have two.
    {"HelpLong", {"--help"}, [](const CommandLine& c) { return c.showHelp; }},
    {"HelpShort", {"-h"}, [](const CommandLine& c) { return c.showHelp; }},
    {"Version", {"--version"}, [](const CommandLine& c) { return c.showVersion; }},
    {"WindowLong", {"--window"}, [](const CommandLine& c) { return c.windowed; }},
    {"WindowShort", {"-window"}, [](const CommandLine& c) { return c.windowed; }},
    {"NoMultisample", {"--no-multisample"}, [](const CommandLine& c) { return c.noMultisample; }},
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
    {"Wallpaper", {"--wallpaper"}, [](const CommandLine& c) { return c.wallpaper && !c.hostMode(); }},
    {"Overlay", {"--overlay"}, [](const CommandLine& c) { return c.overlay && c.layerShellMode(); }},
    {"WallpaperOnOutput", {"--wallpaper", "--output", "DP-1"},
     [](const CommandLine& c) { return c.wallpaper && c.outputs == std::vector<std::string>{"DP-1"}; }},
    {"OverlayOnOutputEquals", {"--output=HDMI-A-1", "--overlay"},
     [](const CommandLine& c) { return c.overlay && c.outputs == std::vector<std::string>{"HDMI-A-1"}; }},
    {"OutputTwice", {"--wallpaper", "--output", "DP-1", "--output", "DP-2"},
     [](const CommandLine& c) { return c.outputs == std::vector<std::string>{"DP-1", "DP-2"}; }},
    {"WallpaperWithRoot", {"--wallpaper", "--root"}, [](const CommandLine& c) { return c.wallpaper && c.root; }},
    {"WallpaperAndOverlay", {"--wallpaper", "--overlay"}, kUsageError},
    {"WallpaperWithWindowId", {"--wallpaper", "--window-id", "5"}, kUsageError},
    {"OverlayWithRoot", {"--overlay", "-root"}, kUsageError},
    {"OutputAlone", {"--output", "DP-1"}, kUsageError},
    {"OutputEmpty", {"--wallpaper", "--output", ""}, kUsageError},
    {"OutputMissing", {"--wallpaper", "--output"}, kUsageError},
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
    // -delay: xscreensaver's microseconds between frames, as the frame cap
    // 1e6/N rounded to the nearest whole frame; 0 is no cap. It and --max-fps
    // set one cap, so the last given wins.
    {"DelayLong", {"--delay", "20000"}, CapIs(50)},
    {"DelayShort", {"-delay", "20000"}, CapIs(50)},
    {"DelayEquals", {"--delay=10000"}, CapIs(100)},
    {"DelayZeroIsNoCap", {"-delay", "0"}, CapIs(0)},
    {"DelayRoundsUpToNearest", {"-delay", "16667"}, CapIs(60)},
    {"DelayRoundsDownToNearest", {"-delay", "30000"}, CapIs(33)},
    {"DelayOfTheTopCap", {"-delay", "1000"}, CapIs(1000)},
    {"DelayShorterKeepsTheTopCap", {"-delay", "1"}, CapIs(1000)},
    {"DelayLongest", {"-delay", "1000000"}, CapIs(1)},
    {"DelayAfterMaxFpsWins", {"--max-fps", "10", "-delay", "20000"}, CapIs(50)},
    {"MaxFpsAfterDelayWins", {"-delay", "20000", "--max-fps", "10"}, CapIs(10)},
    {"DelayAbove", {"-delay", "1000001"}, kUsageError},
    {"DelayNegative", {"-delay", "-1"}, kUsageError},
    {"DelayFraction", {"-delay", "2.5"}, kUsageError},
    {"DelayWord", {"-delay", "fast"}, kUsageError},
    // An empty value or one after a space is refused by the same reading of
    // whole numbers as --max-fps's above.
    {"DelayMissing", {"-delay"}, kUsageError},
    // A line copied from another screen saver's programs: entry.
    {"OtherSaversLine", {"--root", "-delay", "20000", "-wireframe"},
     [](const CommandLine& c) { return c.root && c.maxFps == 50 && c.look.polygonMode == 1; }},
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
    // -wireframe is --polygons lines, and the last of the two given wins.
    {"WireframeLong", {"--wireframe"}, Is(&LookOptions::polygonMode, 1)},
    {"WireframeShort", {"-wireframe"}, Is(&LookOptions::polygonMode, 1)},
    {"PolygonsAfterWireframe", {"-wireframe", "--polygons", "points"}, Is(&LookOptions::polygonMode, 2)},
    {"WireframeAfterPolygons", {"--polygons", "points", "--wireframe"}, Is(&LookOptions::polygonMode, 1)},
    {"WireframeWithValue", {"--wireframe=lines"}, kUsageError},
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

// Adds nothing to the fixture; the class exists so that two tables, this one and the one for seed
// and text scale, can run through the same test body.
class ParseTest : public testing::TestWithParam<ParseRow> {};

// Splits on whether the row has a predicate. An accepted line must satisfy it and leave the error
// empty; a refused one must give a single line that points to --help and quotes something the user
// typed.
TEST_P(ParseTest, AcceptsOrRejectsWithOneLineNamingTheArgument) {
  const ParseRow& row = GetParam();
  CommandLine parsed;
  std::string error;
  const bool ok = Parse(row.arguments, parsed, error);
  if (row.holds) {
    // Fatal, because the predicate would otherwise judge a half-parsed line and add a second,
    // misleading failure to the report.
    ASSERT_TRUE(ok) << error;
    EXPECT_TRUE(row.holds(parsed));
    EXPECT_TRUE(error.empty());
    // The checks below are about refusals, so an accepted row stops here.
    return;
  }
  ASSERT_FALSE(ok);
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find("--help"), std::string::npos) << error;
  // The message quotes the argument or the value at fault.
  bool named = false;
  // One quoted match among the arguments is enough, as the table does not say which of them is at
  // fault. For --fps --bogus the message may quote '--bogus' alone and the row still passes.
  for (const std::string& argument : row.arguments) {
    // Cuts an argument at its equals sign: --fps=1 becomes --fps, so a message may quote the
    // option without its value. Where there is no equals sign, find returns npos and substr keeps
    // the whole string.
    const std::string shown = argument.substr(0, argument.find('='));
    named = named || error.find("'" + argument + "'") != std::string::npos ||
            error.find("'" + shown + "'") != std::string::npos;
  }
  EXPECT_TRUE(named) << error;
}

// The last argument names each test after its row in place of a bare index, so a single case can
// be picked with a filter on its name.
INSTANTIATE_TEST_SUITE_P(Rows, ParseTest, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps the help text in step with the options: the list below has to be extended by hand when an
// option or a second spelling is added, or the new one goes unchecked.
TEST(UsageText, ListsEveryOptionOnItsOwnLineAndPointsToTheManPage) {
  const std::string usage = UsageText();
  for (const char* option :
       {"--help", "-h", "--version", "--window", "-window", "--fps", "-fps", "--images",
        "--max-fps", "--root", "-root", "--window-id", "-window-id", "--texture", "--size",
        "--speed", "--particles", "--star-speed", "--drift", "--tessellation", "--fov",
        "--letterbox", "--camera-z", "--polygons", "--trails", "--no-stars", "--spotlights",
        "--no-textures", "--paused", "--seed", "--text-scale", "--wallpaper", "--overlay", "--output",
        "--delay", "-delay", "--wireframe", "-wireframe"}) {
    // The space before and the space or comma after make this a match on the complete option.
    // Without them --window would be found inside --window-id, and -window inside --window, so a
    // missing entry could pass unnoticed.
    const bool listed = usage.find(std::string(" ") + option + " ") != std::string::npos ||
                        usage.find(std::string(" ") + option + ",") != std::string::npos;
    EXPECT_TRUE(listed) << option;
  }
  // The manual page is named with its section, 6, where games and screen savers are kept.
  EXPECT_NE(usage.find("gravimorph(6)"), std::string::npos);
  size_t start = 0;
  while (start < usage.size()) {
    const size_t end = usage.find('\n', start);
    // The length leaves out the newline itself, so a line of 79 characters passes and one of 80
    // fails, which keeps the text within an 80-column terminal.
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

// The argument may be null, which is what getenv returns for an unset variable, and that has to
// read the same as an empty value: no session. A socket name and an absolute path both count, as
// the value's form is not judged.
TEST(WaylandSession, IsNamedByANonEmptyWaylandDisplay) {
  EXPECT_TRUE(InWaylandSession("wayland-1"));
  EXPECT_TRUE(InWaylandSession("/run/user/1000/wayland-0"));
  EXPECT_FALSE(InWaylandSession(""));
  EXPECT_FALSE(InWaylandSession(nullptr));
}

// The text searched for includes its line break, so wrapping this sentence at another word fails
// the test even if the wording is unchanged.
TEST(UsageText, SaysThatRAlsoTurnsTheFrameRateClockOff) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("r key still resets everything to the built-in defaults\n"
                       "and also turns the frame-rate clock off."),
            std::string::npos)
      << usage;
}

// The version macro has to be a string literal, because it is joined to its neighbours at compile
// time. Building a std::string on the left makes this a comparison of contents and not of
// pointers.
TEST(VersionText, NamesTheProgramAndTheProjectVersion) {
  EXPECT_EQ(std::string(VersionText()), "gravimorph " GRAVIMORPH_VERSION "\n");
}

// GLUT's options given twice: the last value of each is the one the shells
// use, and a value spelt like an option's name is still only a value.
TEST(GlutOptionValue, IsTheLastOfEachGivenTwice) {
  CommandLine parsed;
  std::string error;
  // One of the program's own options stands between the two rounds, so the lookup is also shown to
  // work when the GLUT options were not typed side by side.
  ASSERT_TRUE(Parse({"-display", ":1", "-geometry", "100x100+5+5", "--window", "-display", ":2",
                     "-geometry", "300x200+40+30"},
                    parsed, error))
      << error;
  EXPECT_EQ(GlutOptionValue(parsed, "-display"), ":2");
  EXPECT_EQ(GlutOptionValue(parsed, "-geometry"), "300x200+40+30");
}

// Guards against a lookup that compares each word with the name and ignores which words are
// values.
TEST(GlutOptionValue, IsEmptyWhenNotGivenAndNeverAValueTakenForAName) {
  CommandLine parsed;
  std::string error;
  // Here -geometry is the value of -display, not an option. A lookup that checked each word in
  // turn would meet it, take the next word and answer -iconic, where the right answer is empty.
  ASSERT_TRUE(Parse({"-display", "-geometry", "-iconic"}, parsed, error)) << error;
  EXPECT_EQ(GlutOptionValue(parsed, "-display"), "-geometry");
  EXPECT_EQ(GlutOptionValue(parsed, "-geometry"), "");
  // Parses into the same object on purpose. The earlier -display must be gone afterwards: if the
  // GLUT arguments piled up from one parse to the next, the lookup below would still answer
  // -geometry.
  ASSERT_TRUE(Parse({"--fps"}, parsed, error)) << error;
  EXPECT_EQ(GlutOptionValue(parsed, "-display"), "");
}

// The frame cap where neither --max-fps nor -delay is given: a screen
// saver's 60 comes down to 30 where the processor draws every pixel, and
// stand-alone stays uncapped whatever draws.
struct DefaultCapRow {
  // Names the test, under the same limits as a ParseRow name.
  const char* name;
  // The cap the mode would use on a graphics processor; 0 stands for no cap, as in the stand-alone
  // rows.
  int roleDefault;
  // May be null or empty when the renderer is not known, and such a row expects the mode's own
  // cap, not the lower one.
  const char* renderer;
  int cap;
};

void PrintTo(const DefaultCapRow& row, std::ostream* os) { *os << row.name; }

// A software renderer can lower a cap but not raise one or bring one in: a mode cap of 20 stays 20
// although the software limit is 30, and 0 stays 0, since 30 there would slow down a stand-alone
// window that asked for no limit. The graphics card rows make sure that a mere mention of LLVM is
// not taken for llvmpipe.
const DefaultCapRow kDefaultCapRows[] = {
    {"HostOnLlvmpipe", kHostModeDefaultMaxFps, "llvmpipe (LLVM 15.0.6, 256 bits)", kSoftwareRendererMaxFps},
    {"HostOnSoftpipe", kHostModeDefaultMaxFps, "softpipe", kSoftwareRendererMaxFps},
    {"HostOnSwrast", kHostModeDefaultMaxFps, "Mesa swrast", kSoftwareRendererMaxFps},
    {"HostOnClassicSwrast", kHostModeDefaultMaxFps, "Software Rasterizer", kSoftwareRendererMaxFps},
    {"HostOnZinkOverLavapipe", kHostModeDefaultMaxFps, "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))",
     kSoftwareRendererMaxFps},
    {"HostOnWindowsSoftware", kHostModeDefaultMaxFps, "GDI Generic", kSoftwareRendererMaxFps},
    {"HostInAnyCase", kHostModeDefaultMaxFps, "LLVMPIPE", kSoftwareRendererMaxFps},
    // radeonsi names the LLVM it compiles with: a GPU all the same.
    {"HostOnRadeon", kHostModeDefaultMaxFps, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
     kHostModeDefaultMaxFps},
    {"HostOnIntel", kHostModeDefaultMaxFps, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", kHostModeDefaultMaxFps},
    {"HostOnNvidia", kHostModeDefaultMaxFps, "NVIDIA GeForce GTX 1060/PCIe/SSE2", kHostModeDefaultMaxFps},
    {"HostRendererUnknown", kHostModeDefaultMaxFps, nullptr, kHostModeDefaultMaxFps},
    {"HostRendererEmpty", kHostModeDefaultMaxFps, "", kHostModeDefaultMaxFps},
    {"StandAloneOnLlvmpipe", 0, "llvmpipe (LLVM 15.0.6, 256 bits)", 0},
    {"StandAloneOnNvidia", 0, "NVIDIA GeForce GTX 1060/PCIe/SSE2", 0},
    {"LowerRoleCapKept", 20, "llvmpipe (LLVM 15.0.6, 256 bits)", 20},
};

class DefaultCapTest : public testing::TestWithParam<DefaultCapRow> {};

// Passes the row's values straight in, so no X server, GL context or real renderer is needed to
// cover them.
TEST_P(DefaultCapTest, FollowsTheRoleAndTheRenderer) {
  const DefaultCapRow& row = GetParam();
  EXPECT_EQ(DefaultFrameCap(row.roleDefault, row.renderer), row.cap);
}

INSTANTIATE_TEST_SUITE_P(Rows, DefaultCapTest, testing::ValuesIn(kDefaultCapRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The start seed and the text factor: their bounds, their words, and the
// last one given winning.
const ParseRow kSeedAndTextScaleRows[] = {
    {"SeedZero", {"--seed", "0"}, [](const CommandLine& c) { return c.seed == 0u && !c.randomSeed; }},
    {"SeedTop", {"--seed=4294967295"}, [](const CommandLine& c) { return c.seed == 4294967295u; }},
    {"SeedRandom", {"--seed", "random"},
     [](const CommandLine& c) { return c.randomSeed && !c.seed; }},
    {"SeedNumberAfterRandom", {"--seed", "random", "--seed", "5"},
     [](const CommandLine& c) { return c.seed == 5u && !c.randomSeed; }},
    {"SeedRandomAfterNumber", {"--seed", "5", "--seed", "random"},
     [](const CommandLine& c) { return c.randomSeed && !c.seed; }},
    {"SeedAbove", {"--seed", "4294967296"}, kUsageError},
    {"SeedNegative", {"--seed", "-1"}, kUsageError},
    {"SeedFraction", {"--seed", "1.5"}, kUsageError},
    {"SeedWord", {"--seed", "Random"}, kUsageError},
    {"SeedMissing", {"--seed"}, kUsageError},
    {"TextScaleLow", {"--text-scale", "1"}, [](const CommandLine& c) { return c.textScale == 1; }},
    {"TextScaleHigh", {"--text-scale=8"}, [](const CommandLine& c) { return c.textScale == 8; }},
    {"TextScaleAuto", {"--text-scale", "auto"},
     [](const CommandLine& c) { return c.textScale == kTextScaleAuto; }},
    {"TextScaleZero", {"--text-scale", "0"}, kUsageError},
    {"TextScaleAbove", {"--text-scale", "9"}, kUsageError},
    {"TextScaleFraction", {"--text-scale", "1.5"}, kUsageError},
    {"TextScaleMissing", {"--text-scale"}, kUsageError},
};

// A second instantiation of ParseTest, so these rows get the same checks on refusals, the quoted
// argument included. Its prefix has to differ from Rows, which the first table already uses.
INSTANTIATE_TEST_SUITE_P(SeedAndTextScale, ParseTest, testing::ValuesIn(kSeedAndTextScaleRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A command line and the start state that must follow from it, once the mode's defaults have
// filled in what the user left open.
struct StartChoiceRow {
  const char* name;
  std::vector<std::string> arguments;
  // Without randomSeed, the start seed expected (nothing: Init keeps its own);
  // with it, some seed drawn afresh on every choice.
  std::optional<uint32_t> seed;
  // When true, the test does not read the `seed` column and checks that the seed changes between
  // choices, since a random value cannot be written in a table.
  bool randomSeed;
  int textScale;
};

void PrintTo(const StartChoiceRow& row, std::ostream* os) { *os << row.name; }

// Seed and text scale are decided separately: --root with --text-scale 1 still seeds at random,
// and --root with --seed 0 still fits the text. The 0 in that row is a real seed; the optional is
// what keeps it apart from no seed at all.
const StartChoiceRow kStartChoiceRows[] = {
    {"StandAloneKeepsItsStart", {}, std::nullopt, false, 1},
    {"StandAloneRandomWhenAsked", {"--seed", "random"}, std::nullopt, true, 1},
    {"StandAloneSeedAndScale", {"--seed", "7", "--text-scale", "auto"}, 7u, false, kTextScaleAuto},
    {"HostSeedsAtRandomAndFits", {"--root"}, std::nullopt, true, kTextScaleAuto},
    {"HostWindowIdLikewise", {"--window-id", "0x400001"}, std::nullopt, true, kTextScaleAuto},
    {"HostTakesTheSeedGiven", {"--root", "--seed", "0"}, 0u, false, kTextScaleAuto},
    {"HostTakesTheScaleGiven", {"--root", "--text-scale", "1"}, std::nullopt, true, 1},
    {"WallpaperLikeHost", {"--wallpaper"}, std::nullopt, true, kTextScaleAuto},
    {"OverlayLikeHost", {"--overlay"}, std::nullopt, true, kTextScaleAuto},
    {"WallpaperTakesTheSeedGiven", {"--wallpaper", "--seed", "3", "--text-scale", "2"}, 3u, false, 2},
};

// The choices are written to the global startChoices, which outlives each test, so the fixture
// puts it back for whatever runs next in the same process.
class StartChoiceTest : public testing::TestWithParam<StartChoiceRow> {
 protected:
  // GoogleTest calls this even after a fatal assertion, so a failed row cannot pass its seed or
  // scale on to another test.
  void TearDown() override {
    // No seed and a scale of 1 are also what the row without arguments expects to find.
    startChoices.seed.reset();
    startChoices.textScale = 1;
  }
};

// Runs a row through both stages, parsing and then choosing, so it covers the defaults of each
// mode as well as the options that override them.
TEST_P(StartChoiceTest, SeedAndTextScaleFollowTheModeUnlessGiven) {
  const StartChoiceRow& row = GetParam();
  CommandLine parsed;
  std::string error;
  ASSERT_TRUE(Parse(row.arguments, parsed, error)) << error;
  // Returns nothing to check; its result is what it leaves in startChoices.
  ChooseStartSeedAndTextScale(parsed);
  EXPECT_EQ(startChoices.textScale, row.textScale);
  if (!row.randomSeed) {
    // Compares two optionals, so an expected nullopt is met only by a seed that is still unset,
    // and an expected 0 only by a stored 0.
    EXPECT_EQ(startChoices.seed, row.seed);
    return;
  }
  // Fatal, because the next step reads the value, and reading an empty optional is undefined.
  ASSERT_TRUE(startChoices.seed.has_value());
  // Two draws from the system's randomness agree once in 2^32 times.
  const uint32_t first = *startChoices.seed;
  bool differs = false;
  // Draws up to three more times and stops at the first seed that differs. One repeat by chance
  // has odds of 1 in 2^32 and three in a row 1 in 2^96, so a failure here means the seed is not
  // random and not that the run was unlucky.
  for (int draw = 0; draw < 3 && !differs; ++draw) {
    ChooseStartSeedAndTextScale(parsed);
    differs = startChoices.seed.has_value() && *startChoices.seed != first;
  }
  EXPECT_TRUE(differs) << "the seed " << first << " came again and again";
}

INSTANTIATE_TEST_SUITE_P(Rows, StartChoiceTest, testing::ValuesIn(kStartChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused value or a missing one says what the option wants, in words.
struct WantedRow {
  // Needs at least one argument, because the failure message prints the first. These rows have no
  // name, as they run in a loop inside one test.
  std::vector<std::string> arguments;
  // Searched for as a part of the message, so the text around it may change without touching the
  // table.
  const char* wanted;
};

// The two --fov rows share one phrase, so a missing value must be explained as fully as a refused
// one. 111 lies between 10 and 178 and is refused just for being odd, which is why the phrase has
// to mention even numbers and not the range alone.
const WantedRow kWantedRows[] = {
    {{"--fov", "111"}, "the field of view must be an even number of degrees from 10 to 178"},
    {{"--fov"}, "the field of view must be an even number of degrees from 10 to 178"},
    {{"--max-fps", "fast"}, "the frame cap must be a whole number from 0 to 1000"},
    {{"-delay", "-1"}, "the delay must be a whole number of microseconds from 0 to 1000000"},
    {{"--wireframe=1"}, "--wireframe is a switch and takes no value"},
    {{"--images", "/no/such/folder"}, "the image folder must be a folder that can be read"},
    {{"--window-id", "4a"}, "the window id must be a decimal number or 0x and hexadecimal digits"},
    {{"--wallpaper", "--output", ""}, "the output must be named"},
    {{"--texture", "Flame"}, "the texture must be flame, cloud or random"},
    {{"--size", "0"}, "the object size must be a number from 0.001 to 1000"},
    {{"--speed", "2000"}, "the main flow speed must be a number from 0.001 to 1000"},
    {{"--particles", "x"}, "the particle birth rate must be a number from 0.001 to 1000"},
    {{"--star-speed", "-1"}, "the star rotate speed must be a number from 0.001 to 1000"},
    {{"--drift", "inf"}, "the camera drift speed must be a number from 0.001 to 1000"},
    {{"--tessellation", "2"}, "the tessellation must be a whole number from 3 to 40"},
    {{"--letterbox", "7"}, "the letterbox must be a whole number from 0 to 6"},
    {{"--camera-z", "near"}, "the camera position must be a number"},
    {{"--polygons", "wire"}, "the polygon mode must be fill, lines or points"},
    {{"--seed", "-1"}, "the seed must be a whole number from 0 to 4294967295, or random"},
    {{"--text-scale", "9"}, "the text scale must be a whole number from 1 to 8, or auto"},
    {{"--fps=1"}, "--fps is a switch and takes no value"},
    {{"-display"}, "GLUT's option -display takes a value"},
};

TEST(UsageError, SaysWhatTheOptionWants) {
  for (const WantedRow& row : kWantedRows) {
    // Declared inside the loop so that the text left by one row cannot satisfy the search of the
    // next.
    CommandLine parsed;
    std::string error;
    ASSERT_FALSE(Parse(row.arguments, parsed, error)) << row.arguments[0];
    EXPECT_NE(error.find(row.wanted), std::string::npos) << error;
  }
  CommandLine parsed;
  std::string error;
  ASSERT_FALSE(Parse({"--fov", "111"}, parsed, error));
  // Pins one message from start to end, where the loop above looks for a part of each: program
  // name, quoted value, option, what it wants and the pointer to --help, in that order.
  EXPECT_EQ(error,
            "gravimorph: invalid value '111' for --fov: the field of view must be an even number "
            "of degrees from 10 to 178 (see gravimorph --help)");
}

// A refusal names the option as it was typed: xscreensaver's -delay on a
// line copied from another saver's entry, or any other option's alias, is
// found again in that line, where its long name is not.
struct TypedNameRow {
  const char* name;
  std::vector<std::string> arguments;
  // Carries enough of the surrounding text to tell the spellings apart: "' for -delay:" does not
  // occur in "' for --delay:", because a second dash follows the space there.
  const char* named;
  // The long name that must appear nowhere in the message, or null where the long name is what was
  // typed and so has to appear.
  const char* notNamed;
};

void PrintTo(const TypedNameRow& row, std::ostream* os) { *os << row.name; }

// Covers both kinds of refusal that name an option, a bad value and two options that exclude each
// other. In the last row --root and -root set the same thing, so the parser has to remember the
// spelling typed last and not merely that the option was given.
const TypedNameRow kTypedNameRows[] = {
    {"DelayShortTooLong", {"-delay", "2000000"}, "' for -delay:", "--delay"},
    {"DelayLongTooLong", {"--delay", "2000000"}, "' for --delay:", nullptr},
    {"DelayEqualsTooLong", {"--delay=2000000"}, "' for --delay:", nullptr},
    {"WindowIdShortBad", {"-window-id", "4a"}, "' for -window-id:", "--window-id"},
    {"WindowIdLongBad", {"--window-id", "4a"}, "' for --window-id:", nullptr},
    {"RootShortWithOverlay", {"-root", "--overlay"}, "'-root' cannot be combined with '--overlay'", "--root"},
    {"RootLongWithOverlay", {"--root", "--overlay"}, "'--root' cannot be combined with '--overlay'", nullptr},
    {"WindowIdShortWithWallpaper",
     {"-window-id", "7", "--wallpaper"},
     "'-window-id' cannot be combined with '--wallpaper'",
     "--window-id"},
    // Given in both spellings, the one typed last is named.
    {"RootBothSpellingsWithOverlay",
     {"--root", "-root", "--overlay"},
     "'-root' cannot be combined with '--overlay'",
     "--root"},
};

class TypedNameTest : public testing::TestWithParam<TypedNameRow> {};

// Looks for the typed spelling and, where the row gives one, for the absence of the long name,
// since a message that held both would send the user looking for a word that is not in their line.
TEST_P(TypedNameTest, TheRefusalNamesTheOptionAsTyped) {
  const TypedNameRow& row = GetParam();
  CommandLine parsed;
  std::string error;
  ASSERT_FALSE(Parse(row.arguments, parsed, error));
  EXPECT_NE(error.find(row.named), std::string::npos) << error;
  // Passing a null pointer to find is undefined, so rows without a forbidden name skip the check.
  if (row.notNamed) {
    EXPECT_EQ(error.find(row.notNamed), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, TypedNameTest, testing::ValuesIn(kTypedNameRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A newline or another control character in an argument is shown as an
// escape, so the message stays one line and cannot act on the terminal.
struct ControlRow {
  const char* name;
  std::vector<std::string> arguments;
  // Holds the visible escape, not the character: "\\n" in the source is a backslash followed by
  // the letter n.
  const char* shown;
};

void PrintTo(const ControlRow& row, std::ostream* os) { *os << row.name; }

// Newline, tab and carriage return are expected as their short escapes, and the other control
// characters as \x with two hexadecimal digits, so the bell is \x07 and not \a. The rows place
// them in option names, in separate values and after an equals sign, as each may reach the message
// by its own path.
const ControlRow kControlRows[] = {
    {"NewlineInValue", {"--size", "1\n2"}, "'1\\n2'"},
    {"NewlineInOption", {"--fps\n"}, "'--fps\\n'"},
    {"TabAndReturn", {"--texture", "a\tb\r"}, "'a\\tb\\r'"},
    {"EscapeSequence", {"--polygons", "\x1b[2J"}, "'\\x1b[2J'"},
    {"DeleteAndBell", {"--colour\x7f\x07"}, "'--colour\\x7f\\x07'"},
    {"NewlineAsSeed", {"--seed=\n"}, "'\\n'"},
};

class ControlCharacterTest : public testing::TestWithParam<ControlRow> {};

// Checks first that the escaped form is there, then that no raw control character is left anywhere
// in the message. The second check alone would also pass if the characters were silently dropped.
TEST_P(ControlCharacterTest, UsageErrorShowsThemEscapedOnOneLine) {
  const ControlRow& row = GetParam();
  CommandLine parsed;
  std::string error;
  ASSERT_FALSE(Parse(row.arguments, parsed, error));
  EXPECT_NE(error.find(row.shown), std::string::npos) << error;
  for (const char c : error) {
    // Plain char may be signed, and then a byte such as 0xC3 from UTF-8 text would be -61 and
    // count as below 0x20. As unsigned it is 195 and passes.
    const auto byte = static_cast<unsigned char>(c);
    // A newline is 0x0A and so falls under this rule, which is what proves the message stays on
    // one line. The byte is printed as a number, because the character itself would garble the
    // report.
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "control character " << int{byte} << " in " << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ControlCharacterTest, testing::ValuesIn(kControlRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
