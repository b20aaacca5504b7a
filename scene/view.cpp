/*
 * Sets the projection and camera for a frame. SetupView resets both matrices and aims the eye;
 * MoveCamera then multiplies a drifting offset and tilt onto the modelview matrix, so it has to
 * come second. The angles it stores are read again when sprites are turned to face the viewer.
 */
#include "scene/view.h"

#include <GL/glu.h>

#include <algorithm>

#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/window.h"

double cameraAngleX = 0.0;
double cameraAngleY = 0.0;
double cameraAngleZ = 0.0;

namespace {
constexpr double kLetterboxStep = 0.05;
constexpr double kCameraRate = 8.0;
constexpr double kTiltBase = 270.0;
constexpr double kTiltRange = 80.0;

void ApplyPolygonMode(int mode) {
  static const GLenum kModes[] = {GL_FILL, GL_LINE, GL_POINT};
  if (mode >= 0 && mode <= 2) glPolygonMode(GL_FRONT_AND_BACK, kModes[mode]);
}
}  // namespace

LetterboxRows ComputeLetterboxRows(int letterbox, uint32_t height) {
  // At letterbox 2 and height 1000, f is 0.1 and the picture spans rows 100 to 900.
  const double f = letterbox * kLetterboxStep;
  LetterboxRows rows;
  rows.bottom = static_cast<int>(f * height);
  rows.top = static_cast<int>((1.0 - f) * height);
  return rows;
}

void SetupView() {
  ApplyPolygonMode(simSettings.polygonMode);
  const LetterboxRows rows = ComputeLetterboxRows(simSettings.letterbox, windowHeight);
  const int h = rows.top - rows.bottom;
  glViewport(0, rows.bottom, static_cast<GLsizei>(windowWidth), h);
  // A window with no rows between the bars still needs a finite aspect ratio.
  const double aspect = static_cast<double>(windowWidth) / std::max(h, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The far distance grows with cameraZ, which keeps the far plane at world z = -9: at cameraZ 3
  // it is 12 away, and 3 - 12 = -9.
  gluPerspective(simSettings.fieldOfView, aspect, kNearPlane,
                 kFarPlaneBase + simSettings.cameraZ);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const double z = simSettings.cameraZ;
  gluLookAt(0.0, 0.0, z, 0.0, 0.0, z - 1.0, 0.0, 1.0, 0.0);
}

void MoveCamera() {
  const double dx = SampleOscillator(4, kCameraRate, 0.4, -0.2);
  const double dy = SampleOscillator(5, kCameraRate, 0.25, -0.1);
  const double dz = SampleOscillator(6, kCameraRate, 0.9, 0.0);
  // Slot 6 also drives dz, tying the tilt to the distance; a sample of -0.5 gives -0.5 * 80 + 270
  // = 230 degrees.
  cameraAngleX = SampleOscillator(6, kCameraRate, -1.0, 0.0) * kTiltRange + kTiltBase;
  cameraAngleY = 0.0;
  cameraAngleZ = 0.0;
  glTranslatef(static_cast<float>(-dx), static_cast<float>(-dy), static_cast<float>(-dz));
  glRotatef(static_cast<float>(cameraAngleX), 1.0f, 0.0f, 0.0f);
  glRotatef(static_cast<float>(cameraAngleY), 0.0f, 1.0f, 0.0f);
  glRotatef(static_cast<float>(cameraAngleZ), 0.0f, 0.0f, 1.0f);
}
