// The keyboard and mouse controls: each key's effect on the settings, its
// exact confirmation on the message line and its limits; the letterbox cycle,
// reset, help, full screen and the quit request.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/glut_shell.h"
#include "app/lifecycle.h"
#include "overlay/text.h"
#include "scene/particles.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "tests/gl_ui/ui_support.h"
#include "tests/support/gl_window.h"
#include "tests/support/settings_defaults.h"

namespace {

// Stands on the message line before each press. If it is still there afterwards, the key showed no
// confirmation.
constexpr const char* kUntouched = "untouched";

// The float a factor key stores: the double product rounded to the field.
double Scaled(double value, double factor) {
  // The product is formed in double and rounded once, at the store. The tests compare with exact
  // equality, so a product formed in float could miss by the last bit.
  return static_cast<double>(static_cast<float>(value * factor));
}

// Puts a marker text on the message line and fixes the clock before each test, after the base
// fixture has done its own setup.
class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    textOverlay.fontTexture = SolidWhiteTexture();
    std::snprintf(textOverlay.messageText, sizeof textOverlay.messageText, "%s", kUntouched);
    // The clock stands at 2.0 s. A confirmation lasts 3 s, which gives the expiry of 5.0 that the
    // key table checks.
    elapsedMs = 2000;
  }
};

// ---------------------------------------------------------------- key table

struct KeyRow {
  const char* name;
  int code;
  bool special;      // an arrow key, sent through SpecialKeyCallback
  // A plain function pointer, so the lambdas in the table cannot capture and have to reach the
  // state through globals.
  void (*arrange)(); // state before the press, on top of the defaults
  double (*read)();  // the field the key changes
  // Compared exactly. For a float field the entry must be the widened float, such as double(0.1f),
  // because the double 0.1 is a different number.
  double expected;
  const char* message;  // nullptr: the key shows no confirmation
};

void PrintTo(const KeyRow& row, std::ostream* os) { *os << row.name; }

SimSettings& S() { return simSettings; }

// The flag is needed because the two kinds of key share code numbers: GLUT_KEY_RIGHT is 102, which
// is also the letter f, the full-screen key.
void Press(int code, bool special) {
  if (special) {
    SpecialKeyCallback(code, 0, 0);
  } else {
    KeyCallback(static_cast<unsigned char>(code), 0, 0);
  }
}

// Each row is one press from a known state. Rows that start at a limit, such as a field of view of
// 178, expect the value to stay and the confirmation to appear all the same. RightBracketTwice
// starts from the float that one press leaves, so its expected value is rounded twice: 1.111111 x
// 1.111111 shows as 1.23. The field of view is printed three characters wide, hence the two spaces
// before 10. Toggles and cycles are tried with both letter cases across their rows.
const KeyRow kKeyRows[] = {
    // Factor keys.
    {"LeftParen", '(', false, [] {}, [] { return double(S().lightRotateSpeed); },
     Scaled(1.0, 0.9), "Light Rotate Speed: 0.90\n"},
    {"RightParen", ')', false, [] {}, [] { return double(S().lightRotateSpeed); },
     Scaled(1.0, 1.111111), "Light Rotate Speed: 1.11\n"},
    {"Plus", '+', false, [] {}, [] { return double(S().universeMoveSpeed); },
     Scaled(1.0, 1.111111), "Movement Speed: 1.11\n"},
    {"Underscore", '_', false, [] {}, [] { return double(S().universeMoveSpeed); },
     Scaled(1.0, 0.9), "Movement Speed: 0.90\n"},
    {"Minus", '-', false, [] {}, [] { return double(S().universeRotateSpeed); },
     Scaled(1.0, 0.9), "Rotate Speed: 0.90\n"},
    {"Equals", '=', false, [] {}, [] { return double(S().universeRotateSpeed); },
     Scaled(1.0, 1.111111), "Rotate Speed: 1.11\n"},
    {"LeftBracket", '[', false, [] {}, [] { return double(S().objectSize); }, Scaled(1.0, 0.9),
     "Object Size: 0.90\n"},
    {"RightBracket", ']', false, [] {}, [] { return double(S().objectSize); },
     Scaled(1.0, 1.111111), "Object Size: 1.11\n"},
    {"RightBracketTwice", ']', false, [] { S().objectSize = static_cast<float>(1.0 * 1.111111); },
     [] { return double(S().objectSize); }, Scaled(Scaled(1.0, 1.111111), 1.111111),
     "Object Size: 1.23\n"},
    {"ArrowLeft", GLUT_KEY_LEFT, true, [] {}, [] { return double(S().mainSpeed); },
     Scaled(1.0, 0.9), "Main Speed: 0.90\n"},
    {"ArrowRight", GLUT_KEY_RIGHT, true, [] {}, [] { return double(S().mainSpeed); },
     Scaled(1.0, 1.111111), "Main Speed: 1.11\n"},
    {"ArrowUp", GLUT_KEY_UP, true, [] {}, [] { return double(S().arrowY); },
     Scaled(1.0, 1.111111), "ArrowY: 1.11\n"},
    {"ArrowDown", GLUT_KEY_DOWN, true, [] {}, [] { return double(S().arrowY); },
     Scaled(1.0, 0.9), "ArrowY: 0.90\n"},
    // Camera distance, unbounded, in steps of 0.1.
    {"LeftBrace", '{', false, [] {}, [] { return double(S().cameraZ); }, double(-0.1f),
     "CameraZ: -0.10\n"},
    {"RightBrace", '}', false, [] {}, [] { return double(S().cameraZ); }, double(0.1f),
     "CameraZ: 0.10\n"},
    {"RightBraceFar", '}', false, [] { S().cameraZ = 99.95f; },
     [] { return double(S().cameraZ); }, double(99.95f + 0.1f), "CameraZ: 100.05\n"},
    // Field of view in steps of 2 within 10 and 178.
    {"Comma", ',', false, [] {}, [] { return double(S().fieldOfView); }, 112,
     "FOV: 112 Degrees\n"},
    {"CommaToTop", ',', false, [] { S().fieldOfView = 176; },
     [] { return double(S().fieldOfView); }, 178, "FOV: 178 Degrees\n"},
    {"CommaAtTop", ',', false, [] { S().fieldOfView = 178; },
     [] { return double(S().fieldOfView); }, 178, "FOV: 178 Degrees\n"},
    {"Period", '.', false, [] {}, [] { return double(S().fieldOfView); }, 108,
     "FOV: 108 Degrees\n"},
    {"PeriodToBottom", '.', false, [] { S().fieldOfView = 12; },
     [] { return double(S().fieldOfView); }, 10, "FOV:  10 Degrees\n"},
    {"PeriodAtBottom", '.', false, [] { S().fieldOfView = 10; },
     [] { return double(S().fieldOfView); }, 10, "FOV:  10 Degrees\n"},
    // Tessellation in steps of 1 within 3 and 40.
    {"Less", '<', false, [] {}, [] { return double(S().tessellation); }, 29, "Tesselation: 29\n"},
    {"LessAtBottom", '<', false, [] { S().tessellation = 3; },
     [] { return double(S().tessellation); }, 3, "Tesselation: 3\n"},
    {"Greater", '>', false, [] {}, [] { return double(S().tessellation); }, 31,
     "Tesselation: 31\n"},
    {"GreaterAtTop", '>', false, [] { S().tessellation = 40; },
     [] { return double(S().tessellation); }, 40, "Tesselation: 40\n"},
    // Toggles with a confirmation.
    {"UpperCOn", 'C', false, [] {}, [] { return double(S().fpsClockOn); }, 1,
     "Frame/Second Clock On"},
    {"LowerCOff", 'c', false, [] { S().fpsClockOn = 1; }, [] { return double(S().fpsClockOn); },
     0, "Frame/Second Clock Off"},
    {"UpperPPause", 'P', false, [] {}, [] { return double(paused); }, 1, "Pause Camera Motion"},
    {"LowerPContinue", 'p', false, [] { paused = 1; }, [] { return double(paused); }, 0,
     "Continue Camera Motion"},
    {"UpperSOn", 'S', false, [] {}, [] { return double(S().spotlightsOn); }, 1, "SpotLights On"},
    {"LowerSOff", 's', false, [] { S().spotlightsOn = 1; },
     [] { return double(S().spotlightsOn); }, 0, "SpotLights Off"},
    {"UpperTOff", 'T', false, [] {}, [] { return double(S().texturesOn); }, 0, "Textures Off"},
    {"LowerTOn", 't', false, [] { S().texturesOn = 0; }, [] { return double(S().texturesOn); },
     1, "Textures On"},
    {"UpperUOff", 'U', false, [] {}, [] { return double(S().universeOn); }, 0, "Universe Off"},
    {"LowerUOn", 'u', false, [] { S().universeOn = 0; }, [] { return double(S().universeOn); },
     1, "Universe On"},
    // Cycles.
    {"UpperWLines", 'W', false, [] {}, [] { return double(S().polygonMode); }, 1,
     "PolyMode 2/3: Lines"},
    {"LowerWPoints", 'w', false, [] { S().polygonMode = 1; },
     [] { return double(S().polygonMode); }, 2, "PolyMode 3/3: Points"},
    {"LowerWPolygons", 'w', false, [] { S().polygonMode = 2; },
     [] { return double(S().polygonMode); }, 0, "PolyMode 1/3: Polygons"},
    {"UpperOFlame", 'O', false, [] {}, [] { return double(S().textureOption); }, 0,
     "Option 0/2: Flame"},
    {"LowerOCloud", 'o', false, [] { S().textureOption = 0; },
     [] { return double(S().textureOption); }, 1, "Option 1/2: Cloud"},
    {"LowerORandomColour", 'o', false, [] { S().textureOption = 1; },
     [] { return double(S().textureOption); }, 2, "Option 2/2: Random Color Cloud"},
    {"UpperL", 'L', false, [] {}, [] { return double(S().letterbox); }, 1, "Letterbox: 1"},
    {"LowerL", 'l', false, [] {}, [] { return double(S().letterbox); }, 1, "Letterbox: 1"},
    // Keys without a confirmation.
    {"SpaceTrailsOn", ' ', false, [] {}, [] { return double(S().clearEachFrame); }, 0, nullptr},
    {"SpaceTrailsOff", ' ', false, [] { S().clearEachFrame = 0; },
     [] { return double(S().clearEachFrame); }, 1, nullptr},
    {"QuestionHelpOn", '?', false, [] {}, [] { return double(helpVisible); }, 1, nullptr},
    {"SlashHelpOn", '/', false, [] {}, [] { return double(helpVisible); }, 1, nullptr},
    {"SlashHelpOff", '/', false, [] { helpVisible = 1; }, [] { return double(helpVisible); }, 0,
     nullptr},
    {"EscapeFades", 27, false, [] {}, [] { return double(fadeLevel); }, double(0.999f), nullptr},
    {"EscapeRestartsFade", 27, false, [] { fadeLevel = 0.3f; }, [] { return double(fadeLevel); },
     double(0.999f), nullptr},
    {"EscapeClearsOn", 27, false, [] { S().clearEachFrame = 0; },
     [] { return double(S().clearEachFrame); }, 1, nullptr},
    {"EscapeClosesHelp", 27, false, [] { helpVisible = 1; }, [] { return double(helpVisible); },
     0, nullptr},
};

class KeyTableTest : public ControlsTest, public testing::WithParamInterface<KeyRow> {};

TEST_P(KeyTableTest, ChangesItsFieldAndConfirms) {
  const KeyRow& row = GetParam();
  // Runs after SetUp, so it changes just the part of the default state that this row needs.
  row.arrange();
  Press(row.code, row.special);
  EXPECT_EQ(row.read(), row.expected);
  if (row.message != nullptr) {
    EXPECT_STREQ(textOverlay.messageText, row.message);
    EXPECT_EQ(textOverlay.messageX, 10);
    EXPECT_EQ(textOverlay.messageY, 25);
    EXPECT_DOUBLE_EQ(textOverlay.messageExpiry, 5.0);
  } else {
    EXPECT_STREQ(textOverlay.messageText, kUntouched);
    // Together with the marker text, an expiry still at zero shows that the key did not touch the
    // message line at all.
    EXPECT_EQ(textOverlay.messageExpiry, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, testing::ValuesIn(kKeyRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- factor bounds

// The factor fields stop at fixed bounds; a press at a bound shows the value held.
struct BoundRow {
  // Owned strings, since BoundRows puts names and messages together at run time; the key table
  // gets by with literals.
  std::string name;
  // Points into the global simSettings. The rows are built when the tests are registered, long
  // before SetUp runs, so a row holds the field's address and not its value.
  float* field;
  int code;
  bool special;
  float start;
  // The value after the press, which is also the one the message has to show.
  float held;
  std::string message;
};

void PrintTo(const BoundRow& row, std::ostream* os) { *os << row.name; }

// Crosses six factor fields with five positions, which gives 30 rows: pressing at a bound, being
// cut off on the way to it, and leaving the top again.
std::vector<BoundRow> BoundRows() {
  struct Field {
    const char* name;
    float* field;
    int decrease, increase;
    bool special;
    const char* label;
  };
  const Field fields[] = {
      {"LightRotate", &simSettings.lightRotateSpeed, '(', ')', false, "Light Rotate Speed: "},
      {"Movement", &simSettings.universeMoveSpeed, '_', '+', false, "Movement Speed: "},
      {"Rotate", &simSettings.universeRotateSpeed, '-', '=', false, "Rotate Speed: "},
      {"ObjectSize", &simSettings.objectSize, '[', ']', false, "Object Size: "},
      {"MainSpeed", &simSettings.mainSpeed, GLUT_KEY_LEFT, GLUT_KEY_RIGHT, true, "Main Speed: "},
      {"ArrowY", &simSettings.arrowY, GLUT_KEY_DOWN, GLUT_KEY_UP, true, "ArrowY: "},
  };
  std::vector<BoundRow> rows;
  for (const Field& f : fields) {
    const std::string n = f.name;
    const std::string label = f.label;
    // From 1000 a press upwards would give 1111.111, so the field has to stay where it is.
    rows.push_back({n + "AtTop", f.field, f.increase, f.special, kFactorFieldMax, kFactorFieldMax,
                    label + "1000.00\n"});
    // 999.9 x 1.111111 is about 1111. The press is not refused: the field moves on to the bound
    // itself.
    rows.push_back({n + "ToTop", f.field, f.increase, f.special, 999.9f, kFactorFieldMax,
                    label + "1000.00\n"});
    // A bound must not trap the value: one press down from 1000 gives 900.
    rows.push_back({n + "DownFromTop", f.field, f.decrease, f.special, kFactorFieldMax,
                    static_cast<float>(1000.0 * 0.9), label + "900.00\n"});
    rows.push_back({n + "AtBottom", f.field, f.decrease, f.special, kFactorFieldMin,
                    kFactorFieldMin, label + "0.00\n"});
    // 0.0011 x 0.9 = 0.00099, below the lower bound, so the field stops at the bound. That is
    // still above zero, but two decimals show it as 0.00.
    rows.push_back({n + "ToBottom", f.field, f.decrease, f.special, 0.0011f, kFactorFieldMin,
                    label + "0.00\n"});
  }
  return rows;
}

class FactorBoundTest : public ControlsTest, public testing::WithParamInterface<BoundRow> {};

TEST_P(FactorBoundTest, HoldsTheFieldWithinItsBoundsAndShowsIt) {
  const BoundRow& row = GetParam();
  *row.field = row.start;
  Press(row.code, row.special);
  EXPECT_EQ(*row.field, row.held);
  // One side is a std::string, so this compares the characters and not the address of the buffer.
  EXPECT_EQ(textOverlay.messageText, row.message);
}

// GoogleTest needs distinct names made of letters, digits and underscores. Field name plus
// position, such as ObjectSizeToTop, satisfies that.
INSTANTIATE_TEST_SUITE_P(Bounds, FactorBoundTest, testing::ValuesIn(BoundRows()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- keys without effect

// Everything a key could change, to show that a key changed nothing.
struct Snapshot {
  std::array<double, 17> settings;
  std::array<int, 5> flags;
  float fade;
  // Held as a string so that the comparison looks at the text; the snapshot keeps its own copy
  // when the message line changes later.
  std::string message;
  double expiry;
  std::array<double, OSCILLATOR_COUNT> phases;
  // Shows up a key that draws a random value or reseeds, even when no setting changes.
  uint32_t randomState;
  // Compares member by member. A new setting or flag is covered once Take copies it and the array
  // size above has grown to match.
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
  const SimSettings& s = simSettings;
  Snapshot shot;
  // The integer fields need the explicit conversion, because narrowing an int to double is not
  // allowed inside braces; float fields widen without it. The order is free, as long as both
  // snapshots come from here.
  shot.settings = {double(s.fieldOfView),   double(s.letterbox),       double(s.tessellation),
                   double(s.universeOn),    double(s.clearEachFrame),  double(s.spotlightsOn),
                   double(s.texturesOn),    double(s.polygonMode),     double(s.textureOption),
                   double(s.fpsClockOn),    s.universeRotateSpeed,     s.universeMoveSpeed,
                   s.cameraZ,               s.objectSize,              s.mainSpeed,
                   s.arrowY,                s.lightRotateSpeed};
  shot.flags = {paused, helpVisible, quitRequested, fullScreen, letterboxPhase};
  shot.fade = fadeLevel;
  shot.message = textOverlay.messageText;
  shot.expiry = textOverlay.messageExpiry;
  for (int i = 0; i < OSCILLATOR_COUNT; ++i) shot.phases[i] = phase[i];
  shot.randomState = RandomState();
  return shot;
}

// The character codes that do something, listed as numbers: 27 is Escape, 32 the space bar. Most
// have rows in the key table; F, f, R and r are covered by tests of their own. A newly handled key
// must be added here, in both cases if both act, or the next test fails on it.
const std::vector<int> kHandledCodes = {27,  32,  40,  41,  43,  44,  45,  46,  47,  60,
                                        61,  62,  63,  67,  70,  76,  79,  80,  82,  83,
                                        84,  85,  87,  91,  93,  95,  99,  102, 108, 111,
                                        112, 114, 115, 116, 117, 119, 123, 125};

TEST_F(ControlsTest, KeysWithoutARowChangeNothing) {
  const Snapshot before = Take();
  int tried = 0;
  // Covers the whole range of an unsigned char, so the cast below loses nothing.
  for (int code = 0; code < 256; ++code) {
    if (std::find(kHandledCodes.begin(), kHandledCodes.end(), code) != kHandledCodes.end()) {
      continue;
    }
    KeyCallback(static_cast<unsigned char>(code), 0, 0);
    // Compared after each press, so a failure names the first code that had an effect. Since
    // nothing may change, one snapshot serves the whole loop.
    EXPECT_TRUE(Take() == before) << "key code " << code;
    ++tried;
  }
  // With 38 handled codes, 218 must have been tried. A code listed twice or outside 0 to 255 would
  // make the two sides differ.
  EXPECT_EQ(tried, 256 - static_cast<int>(kHandledCodes.size()));
}

TEST_F(ControlsTest, SpecialKeysOtherThanTheArrowsChangeNothing) {
  const Snapshot before = Take();
  for (int code = 0; code < 256; ++code) {
    // The four arrow codes are consecutive, 100 to 103, running from left through up and right to
    // down.
    if (code >= GLUT_KEY_LEFT && code <= GLUT_KEY_DOWN) continue;
    SpecialKeyCallback(code, 0, 0);
    // 79 and 111 are the option key's codes: special keys never reach it.
    EXPECT_TRUE(Take() == before) << "special key code " << code;
  }
}

// Calls the handler directly, without the keyboard callback in front of it, so the handler itself
// has to ignore foreign codes.
TEST_F(ControlsTest, OptionKeyActsOnlyOnItsTwoCodes) {
  const Snapshot before = Take();
  for (int code = 0; code < 256; ++code) {
    if (code == 'O' || code == 'o') continue;
    HandleOptionKey(static_cast<unsigned char>(code));
  }
  EXPECT_TRUE(Take() == before);
  const char* const expected[] = {"Option 0/2: Flame", "Option 1/2: Cloud",
                                  "Option 2/2: Random Color Cloud"};
  for (int press = 0; press < 4; ++press) {
    // Alternates the two letters, which must step through one and the same cycle.
    HandleOptionKey(press % 2 == 0 ? 'o' : 'O');
    // Four presses select 0, 1, 2 and 0 again, so the wrap from the last option to the first is
    // covered too.
    const int option = press % 3;  // from the default 2 the first press selects 0
    EXPECT_EQ(simSettings.textureOption, option);
    EXPECT_STREQ(TakeAnnouncement(), expected[option]);
  }
}

// ---------------------------------------------------------------- letterbox

TEST_F(ControlsTest, TwelveLetterboxPressesMakeOneCycle) {
  // Six steps up to 6 and six down to 0 make the cycle. The thirteenth entry shows that it then
  // starts again at 1.
  const int expected[] = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 1};
  for (size_t i = 0; i < std::size(expected); ++i) {
    KeyCallback(i % 2 == 0 ? 'l' : 'L', 0, 0);
    EXPECT_EQ(simSettings.letterbox, expected[i]) << "press " << i + 1;
    EXPECT_EQ(textOverlay.messageText, "Letterbox: " + std::to_string(expected[i]));
  }
}

TEST_F(ControlsTest, ResetOnTheWayDownStartsTheLetterboxUpwardsAgain) {
  // Nine presses give 1 to 6 and then 5, 4, 3, which leaves the letterbox on its way down.
  for (int i = 0; i < 9; ++i) KeyCallback('l', 0, 0);
  ASSERT_EQ(simSettings.letterbox, 3);
  const int phaseOnTheWayDown = letterboxPhase;
  KeyCallback('r', 0, 0);
  EXPECT_EQ(simSettings.letterbox, 0);
  EXPECT_EQ(letterboxPhase, phaseOnTheWayDown) << "a reset leaves the phase";
  // The phase still belongs to the way down, yet a letterbox at 0 has to grow. The second press
  // matters as well: it must go on to 2 and not fall back to 0.
  KeyCallback('l', 0, 0);
  EXPECT_EQ(simSettings.letterbox, 1);
  KeyCallback('l', 0, 0);
  EXPECT_EQ(simSettings.letterbox, 2);
  EXPECT_STREQ(textOverlay.messageText, "Letterbox: 2");
}

// ---------------------------------------------------------------- reset

class ResetKeyTest : public ControlsTest, public testing::WithParamInterface<char> {};

TEST_P(ResetKeyTest, RestoresDefaultsReseedsAndKeepsTheFlags) {
  SimSettings& s = simSettings;
  // Moves the settings away from their defaults first; otherwise a reset that did nothing could
  // pass.
  ScrambleSettings(s);
  // Pause and fade are values the reset must restore. The four after them, help, quit request,
  // full screen and letterbox phase, are values it must leave alone, and each gets a value whose
  // survival can be recognised.
  paused = 1;
  fadeLevel = 0.5f;
  helpVisible = 1;
  quitRequested = 1;
  fullScreen = 0;
  letterboxPhase = -4;
  glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
  elapsedMs = 1234;
  // The oscillators a reset must produce: fresh ones from the clock as seed.
  SeedRandom(1234);
  // Runs the same initialisation with the same seed to get the expected phases and the generator
  // state that follows, without writing any numbers into the test.
  InitOscillators(OSCILLATOR_COUNT);
  std::array<double, OSCILLATOR_COUNT> phases{};
  for (int i = 0; i < OSCILLATOR_COUNT; ++i) phases[i] = phase[i];
  const uint32_t stateAfter = RandomState();
  // Spoils the reference result in the live state, as the new seed below does for the generator.
  // Without both, a reset that skipped the oscillators would still compare equal.
  for (int i = 1; i < OSCILLATOR_COUNT; ++i) phase[i] = -1.0;
  SeedRandom(99);

  KeyCallback(static_cast<unsigned char>(GetParam()), 0, 0);

  ExpectDefaultSettings(s);
  EXPECT_EQ(paused, 0);
  EXPECT_EQ(fadeLevel, 1.0f);
  EXPECT_EQ(helpVisible, 1);
  EXPECT_EQ(quitRequested, 1);
  EXPECT_EQ(fullScreen, 0);
  EXPECT_EQ(letterboxPhase, -4);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  for (int i = 1; i < OSCILLATOR_COUNT; ++i) EXPECT_EQ(phase[i], phases[i]) << "oscillator " << i;
  // Beyond the phases this also proves that the reset draws no further random value after setting
  // up the oscillators.
  EXPECT_EQ(RandomState(), stateAfter);
  EXPECT_STREQ(textOverlay.messageText, "Reset");
  // The expiry counts from the clock at the press: 1.234 + 3 = 4.234 s.
  EXPECT_DOUBLE_EQ(textOverlay.messageExpiry, 1234 * 0.001 + 3.0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ResetKeyTest, testing::Values('R', 'r'));

// ---------------------------------------------------------------- help

struct HelpClearCase {
  const char* name;
  int key;
  // Zero means trails: a frame draws over the previous one unless a clear is still owed.
  int clearEachFrame;
  int helpBefore;
  // Of the three frames after the key, which start from cleared buffers.
  bool cleared[3];
};

void PrintTo(const HelpClearCase& c, std::ostream* os) { *os << c.name; }

class HelpClearTest : public ControlsTest, public testing::WithParamInterface<HelpClearCase> {};

// Red at depth 0.25 where the scene draws nothing: a frame that clears leaves
// black at depth 1 there.
void PaintMarker() {
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(0.25);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // glClear uses whatever clear values are current, so they must go back to black and 1.0.
  // Otherwise a frame that clears would paint the marker afresh and look as if it had not cleared.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
}

// Reads one pixel near the lower left corner. If just one of the two buffers was cleared, the
// check fails and the result is false.
bool MarkerCleared() {
  uint8_t rgb[3];
  GLfloat depth = 0.0f;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(4, 4, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(rgb[0] == 0, depth == 1.0f) << "colour and depth must be cleared together";
  return rgb[0] == 0 && depth == 1.0f;
}

TEST_P(HelpClearTest, ClosingHelpWithTrailsOnClearsTheNextTwoFrames) {
  const HelpClearCase& c = GetParam();
  // Reading the pixel needs a window of known size, and the corner stays empty only if the scene
  // is drawn at this scale.
  EnsureWindowSize(640, 480);
  // Past the title, no stars and a tiny funnel keep the corner empty.
  elapsedMs = 7000;
  simSettings.universeOn = 0;
  simSettings.objectSize = 0.01f;
  simSettings.clearEachFrame = c.clearEachFrame;
  helpVisible = c.helpBefore;
  PaintMarker();

  KeyCallback(static_cast<unsigned char>(c.key), 0, 0);

  EXPECT_EQ(helpVisible, !c.helpBefore);
  // Read before any frame is drawn, so it separates the key's own effect from that of the next
  // frame.
  EXPECT_FALSE(MarkerCleared()) << "the key itself clears nothing";
  EXPECT_STREQ(textOverlay.messageText, kUntouched);
  // Forced off for the case that opens the help, since the help screen would cover the corner
  // being read.
  helpVisible = 0;
  for (int frame = 0; frame < 3; ++frame) {
    // Painted again for each frame, so each result speaks for that frame alone and not for an
    // earlier clear.
    PaintMarker();
    elapsedMs += 16;
    DrawFrame();
    EXPECT_EQ(MarkerCleared(), c.cleared[frame]) << "frame " << frame + 1 << " after the key";
  }
}

// Closing the help over trails owes exactly two clears, opening it owes none, and with clearing on
// each frame clears anyway. The third frame separates two owed clears from a permanent change.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpClearTest,
    testing::Values(HelpClearCase{"QuestionOffWithTrails", '?', 0, 1, {true, true, false}},
                    HelpClearCase{"SlashOffWithTrails", '/', 0, 1, {true, true, false}},
                    HelpClearCase{"OnWithTrails", '?', 0, 0, {false, false, false}},
                    HelpClearCase{"OffWithClearing", '?', 1, 1, {true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- full screen

// Runs passes of the main loop as the program does, each followed by its idle
// step, until GLUT reports the window size.
bool RunLoopUntilWindowSize(int width, int height) {
  // Limits the wait, so a window system that never grants the size makes the test fail instead of
  // hang. The steady clock is not affected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    glutMainLoopEvent();
    // The key callback just flips the flag; the window follows in this step, so a loop without it
    // would wait until the deadline.
    ApplyWindowMode();
    if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_F(ControlsTest, FullScreenKeyGivesA512WindowAndThenFullScreenAgain) {
  const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
  const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
  ASSERT_EQ(fullScreen, 1);
  glutFullScreen();  // the state Init leaves: flag and window agree
  // The rest depends on starting from a real full-screen window, so the test stops here if that
  // does not come about.
  ASSERT_TRUE(RunLoopUntilWindowSize(screenWidth, screenHeight));
  KeyCallback('f', 0, 0);
  // The flag changes at once, while the window size needs passes of the main loop to follow.
  EXPECT_EQ(fullScreen, 0);
  EXPECT_TRUE(RunLoopUntilWindowSize(512, 512));
  KeyCallback('F', 0, 0);
  EXPECT_EQ(fullScreen, 1);
  EXPECT_TRUE(RunLoopUntilWindowSize(screenWidth, screenHeight));
  EXPECT_STREQ(textOverlay.messageText, kUntouched);
}

// Two presses in one pass of the main loop cancel out: the window stays full
// screen and in step with the flag.
TEST_F(ControlsTest, TwoFullScreenPressesInOnePassEndInFullScreen) {
  const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
  const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
  glutFullScreen();
  ASSERT_TRUE(RunLoopUntilWindowSize(screenWidth, screenHeight));
  KeyCallback('f', 0, 0);
  KeyCallback('f', 0, 0);
  EXPECT_EQ(fullScreen, 1);
  // The window already has the expected size, so checking straight away would prove nothing.
  // Twenty passes give a mode change requested by mistake time to take effect.
  for (int pass = 0; pass < 20; ++pass) {
    glutMainLoopEvent();
    ApplyWindowMode();
  }
  EXPECT_TRUE(RunLoopUntilWindowSize(screenWidth, screenHeight));
  // A normal window as large as the screen would satisfy the size check, so the mode itself is
  // asked for as well.
  EXPECT_NE(glutGet(GLUT_FULL_SCREEN), 0);
}

// ---------------------------------------------------------------- mouse

struct MouseCase {
  const char* name;
  int button, state;
  // The quit request before and after the event. The first is written directly, without a press
  // going through HandleMouse.
  int before, after;
};

class MouseTest : public ControlsTest, public testing::WithParamInterface<MouseCase> {};

TEST_P(MouseTest, OnlyTheLeftButtonSetsTheQuitRequest) {
  const MouseCase& c = GetParam();
  quitRequested = c.before;
  const float fade = fadeLevel;
  HandleMouse(c.button, c.state, 10, 10);
  EXPECT_EQ(quitRequested, c.after);
  EXPECT_EQ(fadeLevel, fade) << "the frame starts the fade, not the callback";
  EXPECT_STREQ(textOverlay.messageText, kUntouched);
}

// LeftUp finds the request set but no unread press, so it clears it at once. RightUpWhileHeld
// keeps the 1: releasing another button must not end a press of the left one.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MouseTest,
    testing::Values(MouseCase{"LeftDown", GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 1},
                    MouseCase{"LeftUp", GLUT_LEFT_BUTTON, GLUT_UP, 1, 0},
                    MouseCase{"RightDown", GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, 0},
                    MouseCase{"MiddleDown", GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, 0},
                    MouseCase{"RightUpWhileHeld", GLUT_RIGHT_BUTTON, GLUT_UP, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs one whole frame 50 ms after the previous one.
void NextFrame() {
  elapsedMs += 50;
  DrawFrame();
}

// A quick click or a touchpad tap delivers its press and release together,
// before any frame: the frame still sees the press, and the fade then runs on.
TEST_F(ControlsTest, AClickBetweenTwoFramesStartsTheFade) {
  simSettings.universeOn = 0;
  // Help on and trails on are the opposite of what the start of a fade sets, so both changes can
  // be seen after the frame.
  helpVisible = 1;
  simSettings.clearEachFrame = 0;
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
  EXPECT_EQ(quitRequested, 1) << "the release waits for the frame";
  NextFrame();
  // The frame sets the fade to 0.999 and then takes its own step off: with a frameDt of 0.05 that
  // leaves 0.999 - 0.025 = 0.974.
  EXPECT_FLOAT_EQ(fadeLevel, 0.999f - frameDt * 0.5f);
  EXPECT_EQ(helpVisible, 0);
  EXPECT_EQ(simSettings.clearEachFrame, 1);
  EXPECT_EQ(quitRequested, 0) << "the frame that read the press lets the release through";
  const float afterFirst = fadeLevel;
  NextFrame();
  // Continues from the first frame's value, about 0.949 in the example. If the press still counted
  // as held, the fade would be back at 0.974.
  EXPECT_FLOAT_EQ(fadeLevel, afterFirst - frameDt * 0.5f) << "the fade runs on, not held";
}

// A release after a frame has read the press takes effect at once, and a new
// press after a held-back release starts over.
TEST_F(ControlsTest, AReleaseAfterAFrameTakesEffectAtOnce) {
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
  // This frame reads the press, so the release after it has nothing to wait for.
  NextFrame();
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
  EXPECT_EQ(quitRequested, 0);
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
  // Replaces the release still waiting from the click before. If that release survived, the frame
  // below would let it through and end a press that is still held.
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
  NextFrame();
  EXPECT_EQ(quitRequested, 1) << "the second press is still held";
}

TEST_F(ControlsTest, HoldingTheButtonKeepsTheFadeAtItsStartUntilRelease) {
  simSettings.universeOn = 0;
  helpVisible = 1;
  simSettings.clearEachFrame = 0;
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
  for (int frame = 0; frame < 4; ++frame) {
    NextFrame();
    // While the button is down each frame starts the fade again, so the steps do not add up: with
    // a frameDt of 0.05 all four frames end at 0.974.
    EXPECT_FLOAT_EQ(fadeLevel, 0.999f - frameDt * 0.5f) << "frame " << frame;
  }
  EXPECT_EQ(helpVisible, 0);
  EXPECT_EQ(simSettings.clearEachFrame, 1);
  // Frames have already read the press, so the release counts at once and the very next frame goes
  // on fading.
  HandleMouse(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
  float previous = fadeLevel;
  for (int frame = 0; frame < 4; ++frame) {
    NextFrame();
    // Now each frame starts from the value the last one left, for example 0.949, then 0.924.
    EXPECT_FLOAT_EQ(fadeLevel, previous - frameDt * 0.5f) << "frame after release " << frame;
    previous = fadeLevel;
  }
}

// ---------------------------------------------------------------- clears over trails

// Past the title, no stars and a tiny funnel keep the marker's corner empty.
void KeepTheCornerEmpty() {
  EnsureWindowSize(640, 480);
  elapsedMs = 7000;
  simSettings.universeOn = 0;
  simSettings.objectSize = 0.01f;
}

// Draws a frame over the marker and tells whether it started by clearing.
bool NextFrameClears() {
  PaintMarker();
  elapsedMs += 16;
  DrawFrame();
  return MarkerCleared();
}

TEST_F(ControlsTest, ReopeningTheHelpBeforeBothClearsHaveRunCancelsTheRest) {
  KeepTheCornerEmpty();
  simSettings.clearEachFrame = 0;
  helpVisible = 1;
  KeyCallback('?', 0, 0);
  // Uses up one of the two clears owed, so one is left when the help is opened again.
  EXPECT_TRUE(NextFrameClears()) << "the first clear after closing the help";
  KeyCallback('?', 0, 0);
  EXPECT_EQ(helpVisible, 1);
  // The help screen would cover the marker; what counts is what it left owed.
  helpVisible = 0;
  // A clear that had survived the reopening would run in this frame.
  EXPECT_FALSE(NextFrameClears()) << "the second clear should be cancelled";
  // A further frame, so that a clear that was merely put off would be noticed too.
  EXPECT_FALSE(NextFrameClears());
}

TEST_F(ControlsTest, TrailsFromTheStartClearTheFirstTwoFrames) {
  KeepTheCornerEmpty();
  // The first entry is the program's name, as in main, and the count passed to the parser includes
  // it.
  const char* argv[] = {"gravimorph", "--trails"};
  CommandLine commandLine;
  std::string error;
  ASSERT_TRUE(ParseCommandLine(2, argv, commandLine, error)) << error;
  ApplyStartOptions(commandLine);
  // The frames below say something about trails only if the option really turned clearing off.
  ASSERT_EQ(simSettings.clearEachFrame, 0);
  // Starting with trails owes the same two clears as closing the help over them; from the third
  // frame on the marker stays.
  EXPECT_TRUE(NextFrameClears()) << "frame 1";
  EXPECT_TRUE(NextFrameClears()) << "frame 2";
  EXPECT_FALSE(NextFrameClears()) << "frame 3: the trails begin";
}

}  // namespace
