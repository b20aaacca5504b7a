// Windows of odd shapes, from a single pixel to larger than the screen, at
// every letterbox step: the frame draws without a GL error and the viewport
// and matrices it leaves stay finite.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "app/lifecycle.h"
#include "scene/particles.h"
#include "scene/view.h"
#include "sim/controls.h"
#include "sim/settings.h"
#include "state/window.h"
#include "tests/reliability/frame_driver.h"
#include "tests/support/gl_window.h"

namespace {

using reliability::Join;

struct WindowSize {
  const char* name;
  int width;
  int height;
};

constexpr WindowSize kSizes[] = {
    {"OnePixel", 1, 1},
    {"OneColumn", 1, 600},
    {"OneRow", 600, 1},
    {"TwoByThree", 2, 3},
    {"LargerThanScreen", 4096, 2160},
};

// One full cycle of the letterbox key: 1 to 6 and back down to 0.
constexpr int kLetterboxCycle[] = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};

// The rows between the bars, from the rule: each step takes 5 % of the height
// off the bottom and off the top, each edge truncated to a whole row.
struct Rows {
  int bottom;
  int top;
};

Rows LetterboxRule(int letterbox, int height) {
  const double share = letterbox * 0.05;
  return {static_cast<int>(share * height), static_cast<int>((1.0 - share) * height)};
}

void PrintTo(const WindowSize& size, std::ostream* out) {
  *out << size.width << " x " << size.height;
}

class OddWindowTest : public ::testing::TestWithParam<WindowSize> {
 protected:
  void SetUp() override {
    reliability::StartProgram(640, 480);
    reliability::ResetRunState();
    ASSERT_TRUE(reliability::WatchGlErrors());
    reliability::DrainGlErrors();
    reliability::TakeRaisedGlErrors();
  }
  void TearDown() override {
    ResizeTestWindow(640, 480);
    reliability::ResetRunState();
  }
};

TEST_P(OddWindowTest, EveryLetterboxStepDrawsCleanly) {
  const WindowSize& size = GetParam();
  ResizeTestWindow(size.width, size.height);
  // The X server without a window manager takes any size; the program must
  // see exactly what GLUT reports.
  ASSERT_EQ(glutGet(GLUT_WINDOW_WIDTH), size.width);
  ASSERT_EQ(glutGet(GLUT_WINDOW_HEIGHT), size.height);
  ASSERT_EQ(windowWidth, static_cast<uint32_t>(size.width));
  ASSERT_EQ(windowHeight, static_cast<uint32_t>(size.height));

  reliability::SimulatedCounter counter(0);
  // Two frames per step, with help and frame rate on so that every text
  // path runs against the odd window too.
  helpVisible = 1;
  simSettings.fpsClockOn = 1;
  for (const int expected : kLetterboxCycle) {
    KeyCallback('l', 0, 0);
    ASSERT_EQ(simSettings.letterbox, expected);
    for (int frame = 0; frame < 2; ++frame) {
      counter.Advance(reliability::kFrameStepNs);
      DrawFrame();
      const std::string at = std::string(size.name) + ", letterbox " + std::to_string(expected);

      // The viewport and projection as the view set-up leaves them.
      SetupView();
      const Rows rows = LetterboxRule(expected, size.height);
      GLint viewport[4];
      glGetIntegerv(GL_VIEWPORT, viewport);
      EXPECT_EQ(viewport[0], 0) << at;
      EXPECT_EQ(viewport[1], rows.bottom) << at;
      EXPECT_EQ(viewport[2], size.width) << at;
      EXPECT_EQ(viewport[3], rows.top - rows.bottom) << at;
      const std::vector<std::string> matrices = reliability::MatrixViolations();
      ASSERT_TRUE(matrices.empty()) << at << "\n" << Join(matrices);
      // A perspective matrix holds f / aspect and f on its diagonal: neither
      // may collapse to 0, and their ratio is the aspect of at least one row,
      // to GL's single precision.
      GLdouble projection[16];
      glGetDoublev(GL_PROJECTION_MATRIX, projection);
      ASSERT_NE(projection[0], 0.0) << at;
      ASSERT_NE(projection[5], 0.0) << at;
      const double rowsShown = std::max(rows.top - rows.bottom, 1);
      EXPECT_NEAR(projection[5] / projection[0], size.width / rowsShown,
                  1e-5 * size.width / rowsShown)
          << at;
      glutSwapBuffers();

      const std::vector<std::string> raised = reliability::TakeRaisedGlErrors();
      ASSERT_TRUE(raised.empty()) << at << "\n" << Join(raised);
      ASSERT_TRUE(reliability::DrainGlErrors().empty()) << at;
      const std::vector<std::string> bad = reliability::StateViolations();
      ASSERT_TRUE(bad.empty()) << at << "\n" << Join(bad);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OddWindowTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
