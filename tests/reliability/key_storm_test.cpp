// A long, seeded storm of every key code, special key and mouse event, each
// followed by a real frame: the settings stay in their ranges, nothing turns
// infinite or NaN and GL never reports an error.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "app/lifecycle.h"
#include "scene/particles.h"
#include "sim/controls.h"
#include "sim/settings.h"
#include "tests/reliability/frame_driver.h"

namespace {

using reliability::DrawOneFrame;
using reliability::Join;

// The storm's own seed, so a failure can be replayed event by event.
constexpr uint32_t kStormSeed = 0x6a7c1d35;
constexpr int kStormEvents = 10000;

// Every special-key code freeglut delivers, with a few it never does.
constexpr int kSpecialKeys[] = {
    GLUT_KEY_F1,       GLUT_KEY_F2,        GLUT_KEY_F3,     GLUT_KEY_F4,      GLUT_KEY_F5,
    GLUT_KEY_F6,       GLUT_KEY_F7,        GLUT_KEY_F8,     GLUT_KEY_F9,      GLUT_KEY_F10,
    GLUT_KEY_F11,      GLUT_KEY_F12,       GLUT_KEY_LEFT,   GLUT_KEY_UP,      GLUT_KEY_RIGHT,
    GLUT_KEY_DOWN,     GLUT_KEY_PAGE_UP,   GLUT_KEY_PAGE_DOWN, GLUT_KEY_HOME, GLUT_KEY_END,
    GLUT_KEY_INSERT,   GLUT_KEY_NUM_LOCK,  GLUT_KEY_BEGIN,  GLUT_KEY_DELETE,  GLUT_KEY_SHIFT_L,
    GLUT_KEY_SHIFT_R,  GLUT_KEY_CTRL_L,    GLUT_KEY_CTRL_R, GLUT_KEY_ALT_L,   GLUT_KEY_ALT_R,
    0,                 -1,                 255,             100000,           -100000,
};

// Keys that move a factor field, pressed in long runs so the fields reach
// both of their bounds.
struct FactorKey {
  bool special;
  int code;
};
constexpr FactorKey kFactorKeys[] = {
    {false, '('},          {false, ')'},           {false, '+'},        {false, '_'},
    {false, '-'},          {false, '='},           {false, '['},        {false, ']'},
    {true, GLUT_KEY_LEFT}, {true, GLUT_KEY_RIGHT}, {true, GLUT_KEY_UP}, {true, GLUT_KEY_DOWN},
};

// Clock steps between frames, from a repeated reading to a long stall.
constexpr int64_t kStepsNs[] = {
    0, 1000000, 16666667, 33333333, 50000000, 99999999, 100000000, 100000001, 250000000, 5000000000,
};

struct Event {
  enum Kind { kKey, kSpecial, kMouse } kind;
  int a;
  int b;
};

std::string DescribeEvent(const Event& e) {
  char text[64];
  if (e.kind == Event::kKey) snprintf(text, sizeof text, "KeyCallback(%d)", e.a);
  if (e.kind == Event::kSpecial) snprintf(text, sizeof text, "SpecialKeyCallback(%d)", e.a);
  if (e.kind == Event::kMouse) snprintf(text, sizeof text, "HandleMouse(%d, %d)", e.a, e.b);
  return text;
}

void Deliver(const Event& e) {
  switch (e.kind) {
    case Event::kKey: KeyCallback(static_cast<unsigned char>(e.a), 0, 0); break;
    case Event::kSpecial: SpecialKeyCallback(e.a, 0, 0); break;
    case Event::kMouse: HandleMouse(e.a, e.b, 0, 0); break;
  }
}

// Draws the next event of the storm from the generator; a run of one factor
// key is handed out one press at a time.
class Storm {
 public:
  explicit Storm(uint32_t seed) : rng_(seed) {}

  Event Next() {
    if (runLeft_ > 0) {
      runLeft_ -= 1;
      return runEvent_;
    }
    const uint32_t pick = rng_() % 100;
    if (pick < 2) {
      const FactorKey& k = kFactorKeys[rng_() % std::size(kFactorKeys)];
      runEvent_ = {k.special ? Event::kSpecial : Event::kKey, k.code, 0};
      runLeft_ = 40 + static_cast<int>(rng_() % 120);
      return Next();
    }
    if (pick < 70) return {Event::kKey, static_cast<int>(rng_() % 256), 0};
    if (pick < 85) {
      return {Event::kSpecial, kSpecialKeys[rng_() % std::size(kSpecialKeys)], 0};
    }
    const int buttons[] = {GLUT_LEFT_BUTTON, GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON, 3, 4, -1, 99};
    const int states[] = {GLUT_DOWN, GLUT_UP, 7};
    return {Event::kMouse, buttons[rng_() % std::size(buttons)],
            states[rng_() % std::size(states)]};
  }

  int64_t NextStep() { return kStepsNs[rng_() % std::size(kStepsNs)]; }

 private:
  std::mt19937 rng_;
  int runLeft_ = 0;
  Event runEvent_{Event::kKey, 0, 0};
};

class KeyStormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reliability::StartProgram(96, 72);
    reliability::ResetRunState();
    ASSERT_TRUE(reliability::WatchGlErrors()) << "the context has no debug output";
    reliability::DrainGlErrors();
    reliability::TakeRaisedGlErrors();
  }
  void TearDown() override {
    fullScreen = 0;
    reliability::ResetRunState();
    reliability::DrainGlErrors();
  }
};

// The error watch itself must see an error, or a clean storm proves nothing.
TEST_F(KeyStormTest, ErrorWatchSeesARaisedError) {
  glEnable(0x7fff);
  EXPECT_EQ(reliability::TakeRaisedGlErrors().size(), 1u);
  EXPECT_EQ(reliability::DrainGlErrors().size(), 1u);
}

TEST_F(KeyStormTest, EveryValueStaysInRangeThroughTheStorm) {
  Storm storm(kStormSeed);
  reliability::SimulatedCounter counter(0);
  int keys = 0, specials = 0, mice = 0, escapes = 0;
  struct Extremes {
    float lo = 1.0f, hi = 1.0f;
  };
  Extremes seen[6];
  for (int i = 0; i < kStormEvents; ++i) {
    const Event e = storm.Next();
    keys += e.kind == Event::kKey;
    specials += e.kind == Event::kSpecial;
    mice += e.kind == Event::kMouse;
    escapes += e.kind == Event::kKey && e.a == 27;
    Deliver(e);
    counter.Advance(storm.NextStep());
    DrawOneFrame();

    const std::string context = "after event " + std::to_string(i) + ", " + DescribeEvent(e) +
                                " (seed " + std::to_string(kStormSeed) + ")";
    ASSERT_EQ(reliability::FrameProblems(), "") << context;

    const float fields[6] = {simSettings.universeRotateSpeed,
                             simSettings.universeMoveSpeed,
                             simSettings.objectSize,
                             simSettings.mainSpeed,
                             simSettings.arrowY,
                             simSettings.lightRotateSpeed};
    for (int f = 0; f < 6; ++f) {
      seen[f].lo = std::min(seen[f].lo, fields[f]);
      seen[f].hi = std::max(seen[f].hi, fields[f]);
    }
  }
  printf(
      "storm: %d events (%d keys, %d special keys, %d mouse), %d Escapes, %d fades called "
      "off\n",
      kStormEvents, keys, specials, mice, escapes, reliability::FadesCalledOff());
  // The runs of factor keys must have driven every field against both bounds,
  // or the storm never tried the limits.
  for (const Extremes& x : seen) {
    EXPECT_FLOAT_EQ(x.lo, kFactorFieldMin);
    EXPECT_FLOAT_EQ(x.hi, kFactorFieldMax);
  }
  EXPECT_GT(reliability::FadesCalledOff(), 0);
}

}  // namespace
