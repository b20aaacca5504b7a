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
#include "overlay/text.h"
#include "resources/textures.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/gl_ui/ui_support.h"
#include "tests/support/settings_defaults.h"

namespace {

// One case of the table. The arguments are those after the program name, and expect edits a copy
// of the defaults together with a paused flag that starts at 0, so a row states only what differs.
struct StartRow {
  const char* name;
  std::vector<std::string> arguments;
  // Turns the defaults into what the first frame must see.
  std::function<void(SimSettings&, int& paused)> expect;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }

// The numbers are exact in binary (2.5, 0.25, -1.5), so parsed values can be compared with ==
// later. Note the pairs whose names differ: --particles sets lightRotateSpeed and --star-speed
// sets universeRotateSpeed. The Paused row leaves the settings alone and writes through the int
// reference.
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
       // Four settings and the paused flag change together here, which shows that one option does
       // not undo another.
       s.textureOption = 1;
       s.tessellation = 40;
       s.clearEachFrame = 0;
       s.universeOn = 0;
       p = 1;
     }},
};

// Compares field by field, without stopping, so that a failure names each field that differs. The
// list is kept by hand: a field added to SimSettings is compared only once it has a line here.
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
  // argv[0] is the program name, so the row without arguments parses an argc of 1. The pointers
  // borrow from the row's strings, which outlive the call.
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
  // The expectation is copied from the live settings after Init, so they are first checked against
  // the known defaults. Otherwise a wrong default would stand on both sides of the comparison and
  // pass.
  ExpectDefaultSettings(simSettings);
  SimSettings want = simSettings;
  int wantPaused = 0;
  row.expect(want, wantPaused);

  // The options are applied after the copy for want was taken; applied earlier, they would be part
  // of the expectation as well.
  ApplyStartOptions(commandLine);
  elapsedMs = 16;
  ASSERT_TRUE(DrawFrame());

  ExpectSameSettings(simSettings, want);
  EXPECT_EQ(paused, wantPaused);
  EXPECT_EQ(letterboxPhase, want.letterbox) << "the l key goes on from the given letterbox";
  // The greeting is still the message line after the options and a frame, so applying an option
  // puts up no message of its own.
  EXPECT_STREQ(textOverlay.messageText, "Press ? key for Help Screen");
}

INSTANTIATE_TEST_SUITE_P(Rows, StartOptionsTest, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The start seed replaces the seed of Init's reset, so the oscillators and
// the stars that Init draws follow it; the r key still seeds with the clock.
struct StartPicture {
  // Entries 1 to OSCILLATOR_COUNT - 1 of the global arrays; index 0 is left out.
  std::vector<double> phases;
  std::vector<double> velocities;
  uint32_t randomState;
  std::vector<float> starPoints;
};

// The stars as their display list draws them, through GL feedback.
std::vector<float> StarFeedback() {
  // Room for 65536 floats. On overflow glRenderMode returns a negative count, which becomes an
  // empty result below, and the seed test rejects an empty picture.
  std::vector<GLfloat> buffer(1 << 16);
  // GL wants the buffer before feedback mode is entered. GL_3D records window x, y and z without
  // colour, and the fixed matrices below make pictures from different starts comparable.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-3, 3, -3, 3, -3, 3);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  starField.DrawStars();
  const GLint count = glRenderMode(GL_RENDER);
  return {buffer.begin(), buffer.begin() + (count > 0 ? count : 0)};
}

// Runs one whole start at clock 0 and records what it left. The seed must be in place before Init,
// and is cleared right after so that it cannot reach the next start.
StartPicture StartWith(std::optional<uint32_t> seed) {
  ReleaseTextures();
  textureCount = 0;
  starField.ReleaseStars();
  elapsedMs = 0;
  startChoices.seed = seed;
  InDirectory(GRAVIMORPH_DATA_DIR, [] { EXPECT_TRUE(Init()); });
  startChoices.seed.reset();
  StartPicture picture;
  picture.phases.assign(phase + 1, phase + OSCILLATOR_COUNT);
  picture.velocities.assign(velocity + 1, velocity + OSCILLATOR_COUNT);
  picture.randomState = RandomState();
  picture.starPoints = StarFeedback();
  return picture;
}

class StartSeedTest : public UiTest {
 protected:
  void TearDown() override { startChoices.seed.reset(); }
};

TEST_F(StartSeedTest, TheSeedGivenDecidesTheWholeStart) {
  const StartPicture plain = StartWith(std::nullopt);
  const StartPicture zero = StartWith(0u);
  const StartPicture seeded = StartWith(123456789u);
  const StartPicture again = StartWith(123456789u);
  const StartPicture other = StartWith(4294967295u);
  // Checked first because two empty pictures would compare equal and prove nothing.
  ASSERT_FALSE(plain.starPoints.empty());
  EXPECT_EQ(zero.phases, plain.phases) << "seed 0 is the start without a seed";
  EXPECT_EQ(zero.starPoints, plain.starPoints);
  EXPECT_EQ(zero.randomState, plain.randomState);
  // Exact equality is meant: the same seed must repeat every value bit for bit. The last seed,
  // 4294967295, is the largest a uint32_t holds.
  EXPECT_EQ(seeded.phases, again.phases);
  EXPECT_EQ(seeded.velocities, again.velocities);
  EXPECT_EQ(seeded.starPoints, again.starPoints);
  EXPECT_NE(seeded.phases, plain.phases);
  EXPECT_NE(seeded.velocities, plain.velocities);
  EXPECT_NE(seeded.starPoints, plain.starPoints);
  EXPECT_NE(other.phases, seeded.phases);
  EXPECT_NE(other.starPoints, seeded.starPoints);
}

TEST_F(StartSeedTest, ResetStillSeedsWithTheClock) {
  // Two starts with different seeds are followed by the same key at the same clock, 5000 ms. Any
  // trace of the start seed in the reset would make the phases or the generator state differ.
  StartWith(987654321u);
  elapsedMs = 5000;
  KeyCallback('r', 0, 0);
  const std::vector<double> afterSeededStart(phase + 1, phase + OSCILLATOR_COUNT);
  const uint32_t stateAfterSeededStart = RandomState();
  StartWith(std::nullopt);
  elapsedMs = 5000;
  KeyCallback('r', 0, 0);
  EXPECT_EQ(std::vector<double>(phase + 1, phase + OSCILLATOR_COUNT), afterSeededStart);
  EXPECT_EQ(RandomState(), stateAfterSeededStart);
}

}  // namespace
