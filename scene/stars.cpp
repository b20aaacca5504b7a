/*
 * Scatters randomly coloured points around an empty centre, compiles them into a display list and
 * replays that list twice per draw. BuildStars must run before DrawStars, with a GL context
 * current. ReleaseStars frees the list; the destructor does not.
 */
#include "scene/stars.h"

#include <cmath>

#include "sim/random.h"

namespace {
constexpr double kInnerMargin = 0.01;
constexpr double kPaleClassShare = 0.1;
constexpr double kTintedBase = 0.3;
constexpr double kTintedSpread = 0.5;
constexpr double kPaleBase = 0.5;
constexpr double kPaleSpread = 0.3;
constexpr float kSmallPointSize = 1.0f;
constexpr float kLargePointSize = 2.0f;
constexpr float kSecondCopyTurn = 120.0f;

struct StarPosition {
  double x, y, z;
};

// Draws positions until one lies outside the empty inner cube; the first
// attempt is always drawn.
StarPosition RandomStarPosition(double outerSize, double innerSize) {
  const double span = outerSize + outerSize;
  const double limit = innerSize + kInnerMargin;
  StarPosition p{0.0, 0.0, 0.0};
  // With sizes 2.0 and 0.5 the limit is 0.51: (0.3, -0.4, 0.5) is drawn again, while (0.3, -0.4,
  // 0.6) is kept, since one coordinate outside is enough. outerSize must exceed the limit, or the
  // loop cannot end.
  while (std::fabs(p.x) < limit && std::fabs(p.y) < limit && std::fabs(p.z) < limit) {
    p.x = RandomUnit(span) - outerSize;
    p.y = RandomUnit(span) - outerSize;
    p.z = RandomUnit(span) - outerSize;
  }
  return p;
}

void EmitRandomStarColour() {
  const bool tinted = RandomUnit(1.0) < kPaleClassShare;
  const double base = tinted ? kTintedBase : kPaleBase;
  const double spread = tinted ? kTintedSpread : kPaleSpread;
  const float blue = static_cast<float>(RandomUnit(spread) + base);
  const float green = static_cast<float>(RandomUnit(spread) + base);
  const float red = static_cast<float>(RandomUnit(spread) + base);
  glColor3f(red, green, blue);
}
}  // namespace

StarField::StarField() : displayList(kNoDisplayList) {}

StarField::~StarField() {}

void StarField::BuildStars(int count, float outerSize, float innerSize) {
  // Frees an earlier list first, so that a rebuild does not leak it.
  ReleaseStars();
  displayList = glGenLists(1);
  glNewList(displayList, GL_COMPILE);
  glBegin(GL_POINTS);
  for (int i = 0; i < count; ++i) {
    const StarPosition p = RandomStarPosition(outerSize, innerSize);
    EmitRandomStarColour();
    glVertex3d(p.x, p.y, p.z);
  }
  glEnd();
  glEndList();
}

void StarField::DrawStars() {
  glColor3f(1.0f, 1.0f, 1.0f);
  glPushMatrix();
  // Point size is not recorded in the list, so the same list can be drawn small and then, turned
  // by 120 degrees, large.
  glPointSize(kSmallPointSize);
  glCallList(displayList);
  glRotatef(kSecondCopyTurn, 0.0f, 1.0f, 0.0f);
  glPointSize(kLargePointSize);
  glCallList(displayList);
  glPopMatrix();
}

void StarField::ReleaseStars() {
  if (displayList != kNoDisplayList) glDeleteLists(displayList, 1);
  displayList = kNoDisplayList;
}
