// The look chosen on the command line, through the real Init and a first
// frame: each option sets its one field, and every other field keeps its
// default.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/lifecycle.h"
#include "app/objects.h"
#include "app/shell.h"
#include "gl_ui/ui_support.h"
#include "resources/textures.h"
#include "sim/controls.h"
#include "support/settings_defaults.h"

namespace {

struct StartRow {
  const char* name;
  std::vector<std::string> arguments;
  // Turns the defaults into what the first frame must see.
  std::function<void(SimSettings&, int& paused)> expect;
};

void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }

const StartRow kRows[] = {
    {"Nothing", {}, [](SimSettings&, int&) {}},
    {"Fps", {"--fps"}, [](SimSettings& s, int&) { s.fpsClockOn = 1; }},
    {"TextureFlame", {"--texture", "flame"}, [](SimSettings& s, int&) { s.textureOption = 0; }},
    {"TextureCloud", {"--texture", "cloud"}, [](SimSettings& s, int&) { s.textureOption = 1; }},
    {"Size", {"--size", "2.5"}, [](SimSettings& s, int&) { s.objectSize = 2.5f; }},
    {"Speed", {"--speed", "0.25"}, [](SimSettings& s, int&) { s.mainSpeed = 0.25f; }},
    {"Particles", {"--particles", "3"}, [](SimSettings& s, int&) { s.lightRotateSpeed = 3.0f; }},
    {"StarSpeed", {"--star-speed", "4"},
     [](SimSettings& s, int&) { s.universeRotateSpeed = 4.0f; }},
    {"Drift", {"--drift", "0.5"}, [](SimSettings& s, int&) { s.universeMoveSpeed = 0.5f; }},
    {"Tessellation", {"--tessellation", "3"}, [](SimSettings& s, int&) { s.tessellation = 3; }},
    {"Fov", {"--fov", "178"}, [](SimSettings& s, int&) { s.fieldOfView = 178; }},
    {"Letterbox", {"--letterbox", "6"}, [](SimSettings& s, int&) { s.letterbox = 6; }},
    {"CameraZ", {"--camera-z", "-1.5"}, [](SimSettings& s, int&) { s.cameraZ = -1.5f; }},
    {"PolygonsPoints", {"--polygons", "points"}, [](SimSettings& s, int&) { s.polygonMode = 2; }},
    {"Trails", {"--trails"}, [](SimSettings& s, int&) { s.clearEachFrame = 0; }},
    {"NoStars", {"--no-stars"}, [](SimSettings& s, int&) { s.universeOn = 0; }},
    {"Spotlights", {"--spotlights"}, [](SimSettings& s, int&) { s.spotlightsOn = 1; }},
    {"NoTextures", {"--no-textures"}, [](SimSettings& s, int&) { s.texturesOn = 0; }},
    {"Paused", {"--paused"}, [](SimSettings&, int& p) { p = 1; }},
    {"AllAtOnce",
     {"--texture", "cloud", "--tessellation", "40", "--trails", "--no-stars", "--paused"},
     [](SimSettings& s, int& p) {
       s.textureOption = 1;
       s.tessellation = 40;
       s.clearEachFrame = 0;
       s.universeOn = 0;
       p = 1;
     }},
};

void ExpectSameSettings(const SimSettings& got, const SimSettings& want) {
  EXPECT_EQ(got.fieldOfView, want.fieldOfView);
  EXPECT_EQ(got.letterbox, want.letterbox);
  EXPECT_EQ(got.tessellation, want.tessellation);
  EXPECT_EQ(got.universeOn, want.universeOn);
  EXPECT_EQ(got.clearEachFrame, want.clearEachFrame);
  EXPECT_EQ(got.spotlightsOn, want.spotlightsOn);
  EXPECT_EQ(got.texturesOn, want.texturesOn);
  EXPECT_EQ(got.polygonMode, want.polygonMode);
  EXPECT_EQ(got.textureOption, want.textureOption);
  EXPECT_EQ(got.fpsClockOn, want.fpsClockOn);
  EXPECT_EQ(got.universeRotateSpeed, want.universeRotateSpeed);
  EXPECT_EQ(got.universeMoveSpeed, want.universeMoveSpeed);
  EXPECT_EQ(got.cameraZ, want.cameraZ);
  EXPECT_EQ(got.objectSize, want.objectSize);
  EXPECT_EQ(got.mainSpeed, want.mainSpeed);
  EXPECT_EQ(got.arrowY, want.arrowY);
  EXPECT_EQ(got.lightRotateSpeed, want.lightRotateSpeed);
}

class StartOptionsTest : public UiTest, public testing::WithParamInterface<StartRow> {};

TEST_P(StartOptionsTest, TheFirstFrameSeesTheOptionAndDefaultsElsewhere) {
  const StartRow& row = GetParam();
  std::vector<const char*> argv{"gravimorph"};
  for (const std::string& argument : row.arguments) argv.push_back(argument.c_str());
  CommandLine commandLine;
  std::string error;
  ASSERT_TRUE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), commandLine, error))
      << error;

  ReleaseTextures();
  textureCount = 0;
  elapsedMs = 0;
  InDirectory(GRAVIMORPH_DATA_DIR, [] { ASSERT_TRUE(Init()); });
  ExpectDefaultSettings(simSettings);
  SimSettings want = simSettings;
  int wantPaused = 0;
  row.expect(want, wantPaused);

  ApplyStartOptions(commandLine);
  elapsedMs = 16;
  ASSERT_TRUE(DrawFrame());

  ExpectSameSettings(simSettings, want);
  EXPECT_EQ(paused, wantPaused);
  EXPECT_EQ(letterboxPhase, want.letterbox) << "the l key goes on from the given letterbox";
  EXPECT_STREQ(textOverlay.messageText, "Press ? key for Help Screen");
}

INSTANTIATE_TEST_SUITE_P(Rows, StartOptionsTest, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
