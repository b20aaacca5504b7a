// The per-frame view: polygon mode, letterboxed viewport, perspective and
// look-at as GL holds them afterwards, and the camera drift on top.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>

#include "scene/particles.h"
#include "scene/view.h"
#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/window.h"
#include "tests/gl_ui/ui_support.h"
#include "tests/support/gl_state.h"
#include "tests/support/gl_window.h"

namespace {

using Matrix = std::array<double, 16>;  // column-major, as GL returns it

Matrix ReadMatrix(GLenum which) {
  Matrix m{};
  glGetDoublev(which, m.data());
  return m;
}

// The perspective matrix written out from its definition, not taken from GLU.
Matrix Perspective(double fovDegrees, double aspect, double zNear, double zFar) {
  // Dividing by 360 instead of 180 turns the full angle into half of it in radians. For 110
  // degrees, f = 1 / tan(55 degrees), about 0.70.
  const double f = 1.0 / std::tan(fovDegrees * M_PI / 360.0);
  Matrix m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (zFar + zNear) / (zNear - zFar);
  m[11] = -1.0;
  m[14] = 2.0 * zFar * zNear / (zNear - zFar);
  return m;
}

// Returns a x b, so a vertex meets b first and then a, the same order in which GL multiplies a new
// transform onto the current matrix.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      r[column * 4 + row] = sum;
    }
  }
  return r;
}

Matrix Translation(double x, double y, double z) {
  Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  return m;
}

// In column-major order the sine sits at index 6 and its negative at 9, so 90 degrees turns +Y
// into +Z, as glRotate does about the X axis.
Matrix RotationX(double degrees) {
  const double c = std::cos(degrees * M_PI / 180.0);
  const double s = std::sin(degrees * M_PI / 180.0);
  Matrix m{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  return m;
}

// GL keeps its matrices in single precision, so compare relative to float.
void ExpectMatrixNear(const Matrix& actual, const Matrix& expected) {
  for (int i = 0; i < 16; ++i) {
    // The tolerance is absolute up to 1 and relative above it: 2e-6 for an element of 0.7, but
    // about 0.17 for one of 87,000, as a very thin depth range gives.
    const double tolerance = 2e-6 * std::max(1.0, std::fabs(expected[i]));
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
  }
}

// Leaves GL in a state that SetupView must overwrite completely.
void SpoilViewState() {
  glViewport(3, 4, 5, 6);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 7, 0, 9, -1, 1);
  glMatrixMode(GL_TEXTURE);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1.0f, 2.0f, 3.0f);
  // Ends in texture mode, so a SetupView that did not choose its own matrix mode would load the
  // wrong stack and fail the checks.
  glMatrixMode(GL_TEXTURE);
}

struct ViewCase {
  const char* name;
  uint32_t width, height;
  int letterbox;
  int fieldOfView;
  float cameraZ;
  int viewportY, viewportHeight;  // what the letterbox leaves
  double aspect;                  // what the projection must use
};

// GoogleTest finds this by overload and prints the case by name in failure messages instead of
// dumping its bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// Each letterbox step takes a tenth of the height, half of it below the picture, and fractions are
// dropped. For 768 rows at step 1 the lower bar is 38.4, so 38, and the picture is 691.2, so 691.
// The aspect uses that whole number of rows, not the exact fraction.
const ViewCase kViewCases[] = {
    {"NoLetterbox", 640, 480, 0, 110, 0.0f, 0, 480, 640.0 / 480},
    {"Letterbox1At768", 1024, 768, 1, 110, 0.0f, 38, 691, 1024.0 / 691},
    {"Letterbox6At480", 640, 480, 6, 110, 0.0f, 144, 192, 640.0 / 192},
    {"Letterbox1At480", 640, 480, 1, 110, 0.0f, 24, 432, 640.0 / 432},
    {"Letterbox3NarrowView", 640, 480, 3, 10, 0.0f, 72, 336, 640.0 / 336},
    {"Letterbox5WidestView", 800, 600, 5, 178, 2.5f, 150, 300, 800.0 / 300},
    {"CameraBack", 640, 480, 0, 110, 1.5f, 0, 480, 640.0 / 480},
    {"FarPlaneAtNearPlane", 640, 480, 2, 112, -8.99f, 48, 384, 640.0 / 384},
    {"FarPlaneBehindEye", 640, 480, 0, 108, -10.0f, 0, 480, 640.0 / 480},
    // No rows between the bars: the aspect falls back to a height of one row.
    {"OneRowWindowLetterboxed", 640, 1, 1, 110, 0.0f, 0, 0, 640.0},
    {"ZeroHeightWindow", 640, 0, 0, 110, 0.0f, 0, 0, 640.0},
};

class SetupViewTest : public UiTest, public testing::WithParamInterface<ViewCase> {
 protected:
  // The test changes only the program's record of the window size, not the window. This puts back
  // the 640 x 480 that UiTest::SetUp gave the real one.
  void TearDown() override {
    windowWidth = 640;
    windowHeight = 480;
  }
};

TEST_P(SetupViewTest, ViewportProjectionAndLookAtFollowTheSettings) {
  const ViewCase& c = GetParam();
  windowWidth = c.width;
  windowHeight = c.height;
  simSettings.letterbox = c.letterbox;
  simSettings.fieldOfView = c.fieldOfView;
  simSettings.cameraZ = c.cameraZ;
  // Must run before SetupView, so that values left over from the reset cannot pass for its work.
  SpoilViewState();

  SetupView();

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], c.viewportY);
  EXPECT_EQ(viewport[2], static_cast<GLint>(c.width));
  EXPECT_EQ(viewport[3], c.viewportHeight);

  // The far plane moves with the camera. At cameraZ -10 it is -1, behind the eye. At -8.99 the
  // float lies slightly nearer zero, so the sum exceeds 0.01 by about 2e-7 and the divisor in
  // Perspective is not zero.
  const double zFar = 9.0 + static_cast<double>(c.cameraZ);
  ExpectMatrixNear(ReadMatrix(GL_PROJECTION_MATRIX),
                   Perspective(c.fieldOfView, c.aspect, 0.01, zFar));
  // Looking down -Z from (0, 0, cameraZ) is a plain shift by -cameraZ.
  ExpectMatrixNear(ReadMatrix(GL_MODELVIEW_MATRIX), Translation(0, 0, -c.cameraZ));

  // Later drawing multiplies onto the current matrix, so the modelview stack must be the one left
  // selected.
  EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SetupViewTest, testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For settings 0 to 2 the mode before differs from the expected one, so doing nothing fails. For
// the other settings the two are equal, so any change fails.
struct PolygonModeCase {
  int setting;
  GLenum before;
  GLenum expected;
};

class SetupViewPolygonMode : public UiTest, public testing::WithParamInterface<PolygonModeCase> {};

TEST_P(SetupViewPolygonMode, SelectsFrontAndBackOrLeavesTheModeForUnknownValues) {
  const PolygonModeCase& c = GetParam();
  glPolygonMode(GL_FRONT_AND_BACK, c.before);
  simSettings.polygonMode = c.setting;
  SetupView();
  // GL reports the front and back modes separately. Zero is not a polygon mode, so an entry that
  // was not written fails the check.
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], static_cast<GLint>(c.expected));
  EXPECT_EQ(modes[1], static_cast<GLint>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupViewPolygonMode,
                         testing::Values(PolygonModeCase{0, GL_LINE, GL_FILL},
                                         PolygonModeCase{1, GL_POINT, GL_LINE},
                                         PolygonModeCase{2, GL_FILL, GL_POINT},
                                         PolygonModeCase{3, GL_LINE, GL_LINE},
                                         PolygonModeCase{-1, GL_POINT, GL_POINT},
                                         PolygonModeCase{7, GL_FILL, GL_FILL}));

// Does not set windowWidth or windowHeight itself, so the new size has to reach SetupView through
// the resize. The expected 110 degrees and far plane of 9 rely on the field of view and cameraZ
// that the reset leaves.
TEST_F(UiTest, SetupViewFollowsARealWindowResize) {
  EnsureWindowSize(800, 768);
  simSettings.letterbox = 1;
  SetupView();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[1], 38);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 691);
  ExpectMatrixNear(ReadMatrix(GL_PROJECTION_MATRIX),
                   Perspective(110, 800.0 / 691, 0.01, 9.0));
}

// The expected values follow sin(8 x phase): dx = 0.2 sin and dy = 0.025 + 0.125 sin, from phases
// 4 and 5. Phase 6 drives both dz = 0.45 + 0.45 sin and tilt = 230 - 40 sin. At -pi/16 the sine is
// -1, so dy is -0.1 and the tilt is 270. The Mixed case gives each phase a different value, so
// swapped phases show up.
struct CameraCase {
  const char* name;
  double phase4, phase5, phase6;
  double dx, dy, dz, tilt;
};

// sin(8 x phase) is 0 at phase 0, 1 at pi/16 and -1 at -pi/16.
const CameraCase kCameraCases[] = {
    {"AllPhasesZero", 0, 0, 0, 0.0, 0.025, 0.45, 230.0},
    {"AllAtTheirHighest", M_PI / 16, M_PI / 16, M_PI / 16, 0.2, 0.15, 0.9, 190.0},
    {"AllAtTheirLowest", -M_PI / 16, -M_PI / 16, -M_PI / 16, -0.2, -0.1, 0.0, 270.0},
    {"Mixed", M_PI / 16, -M_PI / 16, 0, 0.2, -0.1, 0.45, 230.0},
};

class MoveCameraTest : public UiTest, public testing::WithParamInterface<CameraCase> {};

TEST_P(MoveCameraTest, ShiftsAndTiltsOnOscillatorsFourToSix) {
  const CameraCase& c = GetParam();
  phase[4] = c.phase4;
  phase[5] = c.phase5;
  phase[6] = c.phase6;
  simSettings.cameraZ = 1.5f;
  // A start value other than zero shows that MoveCamera sets all three angles and does not add to
  // them.
  cameraAngleX = cameraAngleY = cameraAngleZ = 5.0;
  // MoveCamera multiplies onto the modelview matrix, so SetupView has to load that matrix first.
  SetupView();

  MoveCamera();

  EXPECT_NEAR(cameraAngleX, c.tilt, 1e-9);
  EXPECT_EQ(cameraAngleY, 0.0);
  EXPECT_EQ(cameraAngleZ, 0.0);
  // The camera offset enters negated, since moving the camera one way shifts the scene the other
  // way. The tilt comes last in the product and so acts on vertices first. At the highest phases
  // the total shift in z is -1.5 - 0.9 = -2.4.
  const Matrix expected =
      Multiply(Multiply(Translation(0, 0, -1.5), Translation(-c.dx, -c.dy, -c.dz)),
               RotationX(c.tilt));
  ExpectMatrixNear(ReadMatrix(GL_MODELVIEW_MATRIX), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveCameraTest, testing::ValuesIn(kCameraCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
