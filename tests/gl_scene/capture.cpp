/*
 * Runs drawing code in OpenGL's feedback mode and turns what the pipeline returns into primitives
 * that tests can compare with expected triangles. The view sets a cubic orthographic projection,
 * and the same view later maps window coordinates back to eye space, so it must be the one in
 * force while the drawing runs. CaptureFeedback parses the returned floats into primitives in
 * drawing order, which FedAsStrips then checks triangle by triangle. The matrix helpers build
 * column-major arrays that can be loaded as the modelview.
 */
#include "tests/gl_scene/capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scene_test {

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr int kFloatsPerVertex = 11;  // x y z, r g b a, s t r q
constexpr size_t kBufferFloats = size_t{1} << 22;

std::array<double, 16> Identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Gives a times b in column-major order, element [col * 4 + row], so a vector meets b first and
// then a.
std::array<double, 16> Multiply(const std::array<double, 16>& a, const std::array<double, 16>& b) {
  std::array<double, 16> m{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) m[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
  return m;
}

// The axis is 0, 1 or 2 for x, y or z; i and j are the next two in cyclic order, which keeps the
// turn right-handed. For axis 1 they are 2 and 0.
std::array<double, 16> Rotation(double degrees, int axis) {
  const double c = std::cos(degrees * kDegree);
  const double s = std::sin(degrees * kDegree);
  std::array<double, 16> m = Identity();
  const int i = (axis + 1) % 3;
  const int j = (axis + 2) % 3;
  m[i * 4 + i] = c;
  m[i * 4 + j] = s;
  m[j * 4 + i] = -s;
  m[j * 4 + j] = c;
  return m;
}
}  // namespace

void OrthoView::Apply(const double* modelview) const {
  glViewport(0, 0, pixels, pixels);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-half, half, -half, half, -half, half);
  glMatrixMode(GL_MODELVIEW);
  // Without a matrix, coordinates passed to the drawing are already eye coordinates.
  if (modelview != nullptr) {
    glLoadMatrixd(modelview);
  } else {
    glLoadIdentity();
  }
}

// Undoes the projection, assuming the default depth range of 0 to 1. Depth runs against eye z: wz
// 0 is z = +half and wz 1 is z = -half.
Vec3 OrthoView::EyeFromWindow(float wx, float wy, float wz) const {
  return {(wx / pixels * 2.0 - 1.0) * half, (wy / pixels * 2.0 - 1.0) * half,
          -(wz * 2.0 - 1.0) * half};
}

// Rows count from the bottom, as in OpenGL. With half 2 and 100 pixels, x = 1 lands in column 75;
// x = half gives 100, one past the last column.
std::array<int, 2> OrthoView::PixelOf(const Vec3& eye) const {
  return {static_cast<int>(std::floor((eye.x / half + 1.0) * 0.5 * pixels)),
          static_cast<int>(std::floor((eye.y / half + 1.0) * 0.5 * pixels))};
}

std::vector<FedPrimitive> CaptureFeedback(const OrthoView& view,
                                          const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(kBufferFloats);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative number on overflow,
  // which fails the test and yields an empty list.
  const GLint used = glRenderMode(GL_RENDER);
  EXPECT_GE(used, 0) << "feedback buffer overflowed";
  std::vector<FedPrimitive> out;
  size_t at = 0;
  auto vertex = [&]() {
    FedVertex v;
    v.eye = view.EyeFromWindow(buffer[at], buffer[at + 1], buffer[at + 2]);
    for (int k = 0; k < 4; ++k) v.colour[k] = buffer[at + 3 + k];
    for (int k = 0; k < 4; ++k) v.tex[k] = buffer[at + 7 + k];
    at += kFloatsPerVertex;
    return v;
  };
  while (at < static_cast<size_t>(std::max(used, 0))) {
    const GLint token = static_cast<GLint>(buffer[at++]);
    FedPrimitive p;
    int count = 0;
    switch (token) {
      case GL_POINT_TOKEN: p.kind = FedKind::kPoint; count = 1; break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: p.kind = FedKind::kLine; count = 2; break;
      // A polygon's vertex count follows its token; clipping can make it differ from what was
      // drawn.
      case GL_POLYGON_TOKEN: p.kind = FedKind::kPolygon; count = static_cast<int>(buffer[at++]); break;
      case GL_BITMAP_TOKEN: p.kind = FedKind::kBitmap; count = 1; break;
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN: p.kind = FedKind::kPixels; count = 1; break;
      case GL_PASS_THROUGH_TOKEN: p.kind = FedKind::kPassThrough; ++at; break;
      // An unknown token has no known length, so parsing cannot go on past it.
      default: ADD_FAILURE() << "unknown feedback token " << token; return out;
    }
    for (int k = 0; k < count; ++k) p.vertices.push_back(vertex());
    out.push_back(std::move(p));
  }
  return out;
}

namespace {
bool Matches(const FedVertex& got, const ExpectedVertex& want, double tolerance) {
  if (Distance(got.eye, want.pos) > tolerance) return false;
  for (int k = 0; k < 4; ++k)
    if (std::fabs(got.colour[k] - want.colour[k]) > tolerance) return false;
  return std::fabs(got.tex[0] - want.s) <= tolerance && std::fabs(got.tex[1] - want.t) <= tolerance;
}

// Corners may come in any order, so winding is not compared. Each fed vertex can match only one
// wanted corner, so a repeated corner must be fed twice.
bool SameTriangle(const FedPrimitive& got, const ExpectedVertex* want, double tolerance) {
  if (got.kind != FedKind::kPolygon || got.vertices.size() != 3) return false;
  bool used[3] = {false, false, false};
  for (int w = 0; w < 3; ++w) {
    bool found = false;
    for (int g = 0; g < 3 && !found; ++g) {
      if (!used[g] && Matches(got.vertices[g], want[w], tolerance)) used[g] = found = true;
    }
    if (!found) return false;
  }
  return true;
}
}  // namespace

testing::AssertionResult FedAsStrips(const std::vector<FedPrimitive>& fed,
                                     const std::vector<std::vector<ExpectedVertex>>& strips,
                                     double tolerance) {
  size_t wanted = 0;
  // A strip of n vertices makes n - 2 triangles, so strips of 5 and 4 expect 3 + 2 = 5. The
  // subtraction is unsigned: a strip needs at least two vertices.
  for (const auto& strip : strips) wanted += strip.size() - 2;
  if (fed.size() != wanted)
    return testing::AssertionFailure() << fed.size() << " primitives fed, " << wanted << " expected";
  size_t at = 0;
  for (size_t s = 0; s < strips.size(); ++s) {
    for (size_t j = 0; j + 2 < strips[s].size(); ++j, ++at) {
      if (SameTriangle(fed[at], &strips[s][j], tolerance)) continue;
      const FedVertex& v = fed[at].vertices.at(0);
      return testing::AssertionFailure()
             << "strip " << s << " triangle " << j << " differs; its first vertex is at ("
             << v.eye.x << ", " << v.eye.y << ", " << v.eye.z << ") colour (" << v.colour[0]
             << ", " << v.colour[1] << ", " << v.colour[2] << ", " << v.colour[3] << ") tex ("
             << v.tex[0] << ", " << v.tex[1] << ")";
    }
  }
  return testing::AssertionSuccess();
}

std::vector<FedPrimitive> OnlyKind(const std::vector<FedPrimitive>& all, FedKind kind) {
  std::vector<FedPrimitive> out;
  for (const FedPrimitive& p : all)
    if (p.kind == kind) out.push_back(p);
  return out;
}

// The cross products are summed without halving, so (0,0), (1,0), (0,1) gives 1. Counterclockwise
// on the screen is positive; no vertices give 0.
double SignedScreenArea(const FedPrimitive& polygon) {
  double area = 0.0;
  const size_t n = polygon.vertices.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec3& a = polygon.vertices[i].eye;
    const Vec3& b = polygon.vertices[(i + 1) % n].eye;
    area += a.x * b.y - b.x * a.y;
  }
  return area;
}

std::array<double, 16> RotationX(double degrees) { return Rotation(degrees, 0); }

// A vector is turned about z first, then y, then x.
std::array<double, 16> RotationXYZ(double ax, double ay, double az) {
  return Multiply(Multiply(Rotation(ax, 0), Rotation(ay, 1)), Rotation(az, 2));
}

// Same direction as Rotation about axis 1: 90 degrees takes +z to +x.
Vec3 RotateY(const Vec3& v, double degrees) {
  const double c = std::cos(degrees * kDegree);
  const double s = std::sin(degrees * kDegree);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

double Distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

}  // namespace scene_test
