// What the scene routines hand to GL, read back through GL feedback mode and
// mapped from window coordinates to eye coordinates of a known orthographic
// view.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace scene_test {

struct Vec3 {
  double x, y, z;
};

// One vertex as feedback reports it with GL_3D_COLOR_TEXTURE, its window
// position already turned back into eye coordinates.
struct FedVertex {
  Vec3 eye;
  std::array<float, 4> colour;
  std::array<float, 4> tex;
};

enum class FedKind { kPoint, kLine, kPolygon, kBitmap, kPixels, kPassThrough };

struct FedPrimitive {
  FedKind kind;
  std::vector<FedVertex> vertices;
};

// A vertex a test expects, by eye position, colour and texture coordinate.
struct ExpectedVertex {
  Vec3 pos;
  std::array<float, 4> colour;
  float s, t;
};

// Success when `fed` is exactly the triangles of the given triangle strips,
// strip after strip in order, each triangle holding its three vertices in any
// order, positions and attributes within `tolerance`.
testing::AssertionResult FedAsStrips(const std::vector<FedPrimitive>& fed,
                                     const std::vector<std::vector<ExpectedVertex>>& strips,
                                     double tolerance);

// A cube of half-width `half` about the eye-space origin, seen along -Z by an
// orthographic projection onto a square viewport of `pixels` at the origin.
struct OrthoView {
  double half;
  int pixels;

  // Loads the projection, the viewport and the given modelview matrix
  // (column-major; nullptr for identity) and leaves the modelview matrix
  // selected.
  void Apply(const double* modelview = nullptr) const;
  Vec3 EyeFromWindow(float wx, float wy, float wz) const;
  // Window pixel (column, row) that holds an eye-space point.
  std::array<int, 2> PixelOf(const Vec3& eye) const;
};

// Runs `draw` in feedback mode and returns every primitive it produced, in
// order. Fails the current test if the buffer overflows.
std::vector<FedPrimitive> CaptureFeedback(const OrthoView& view, const std::function<void()>& draw);

std::vector<FedPrimitive> OnlyKind(const std::vector<FedPrimitive>& all, FedKind kind);

// Twice the area of a polygon's eye-space projection onto the XY plane,
// positive when it runs counter-clockwise on screen.
double SignedScreenArea(const FedPrimitive& polygon);

// Column-major rotation matrices for OrthoView::Apply.
std::array<double, 16> RotationX(double degrees);
std::array<double, 16> RotationXYZ(double ax, double ay, double az);
Vec3 RotateY(const Vec3& v, double degrees);

double Distance(const Vec3& a, const Vec3& b);

}  // namespace scene_test
