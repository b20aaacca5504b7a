// The arguments Windows starts a .scr with, in all the forms it uses.
#include "app/saver_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One command line and its expected outcome. In rows with accepted false, action and window are
// only fillers: the test leaves them uncompared.
struct SaverCase {
  std::vector<const char*> arguments;
  bool accepted;
  SaverAction action;
  unsigned long long window;
};

// Puts a program name ahead of the row's arguments, as in a real argv, so an empty row still
// passes a count of 1. The verdict is checked with EXPECT because gtest's ASSERT macros need a
// function returning void.
SaverArguments Parse(const SaverCase& given, std::string& error) {
  std::vector<const char*> argv = {"gravimorph.scr"};
  argv.insert(argv.end(), given.arguments.begin(), given.arguments.end());
  SaverArguments parsed;
  EXPECT_EQ(ParseSaverArguments(static_cast<int>(argv.size()), argv.data(), parsed, error), given.accepted);
  return parsed;
}

TEST(SaverArgumentsTest, TakesEveryFormWindowsUses) {
  const SaverCase cases[] = {
      {{}, true, SaverAction::kSettings, 0},
      {{"/s"}, true, SaverAction::kFullScreen, 0},
      {{"/S"}, true, SaverAction::kFullScreen, 0},
      {{"-s"}, true, SaverAction::kFullScreen, 0},
      {{"/p", "1234"}, true, SaverAction::kPreview, 1234},
      {{"/p:1234"}, true, SaverAction::kPreview, 1234},
      {{"/P:66052"}, true, SaverAction::kPreview, 66052},
      {{"/c"}, true, SaverAction::kSettings, 0},
      {{"/c:1234"}, true, SaverAction::kSettings, 1234},
      {{"/C", "987"}, true, SaverAction::kSettings, 987},
      {{"/p"}, false, SaverAction::kSettings, 0},
      {{"/p", "window"}, false, SaverAction::kSettings, 0},
      {{"/p:0"}, false, SaverAction::kSettings, 0},
      {{"/s:12"}, false, SaverAction::kSettings, 0},
      {{"/x"}, false, SaverAction::kSettings, 0},
      {{"s"}, false, SaverAction::kSettings, 0},
  };
  for (const SaverCase& given : cases) {
    std::string error;
    const SaverArguments parsed = Parse(given, error);
    // Labels failures with the first argument alone, so "/p" and "/p window" look the same; the
    // empty row has no element 0 to read.
    const std::string shown = given.arguments.empty() ? "(none)" : given.arguments[0];
    // A refused row must explain itself with the accepted forms, and its parsed values are not
    // looked at.
    if (!given.accepted) {
      EXPECT_NE(error.find("/s, /p HWND, /c or none"), std::string::npos) << shown << ": " << error;
      continue;
    }
    EXPECT_EQ(parsed.action, given.action) << shown;
    EXPECT_EQ(parsed.window, given.window) << shown;
  }
}

// The first saver over many monitors starts one for each other monitor.
TEST(SaverArgumentsTest, TakesTheMonitorAndTheWatchedProcess) {
  // Mixes both spellings of a value: "2" follows as its own argument, 4321 comes after a colon.
  // The count of 5 passed below includes the program name.
  const char* argv[] = {"gravimorph.scr", "/s", "/monitor", "2", "/watch:4321"};
  SaverArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseSaverArguments(5, argv, parsed, error)) << error;
  EXPECT_EQ(parsed.action, SaverAction::kFullScreen);
  EXPECT_EQ(parsed.monitor, 2);
  EXPECT_EQ(parsed.watchedProcess, 4321u);
}

}  // namespace
