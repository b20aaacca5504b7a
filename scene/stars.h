#pragma once
#include <GL/gl.h>

inline constexpr GLuint kNoDisplayList = static_cast<GLuint>(-1);
inline constexpr int STAR_COUNT = 1000;
inline constexpr float STAR_OUTER_SIZE = 2.0f;
inline constexpr float STAR_INNER_SIZE = 0.5f;

// The fixed cloud of stars, compiled once into a display list.
class StarField {
 public:
  StarField();
  virtual ~StarField();

  void BuildStars(int count, float outerSize, float innerSize);
  void DrawStars();
  void ReleaseStars();

  GLuint displayList;
};

// The one star field, defined with the other long-lived objects in app/.
extern StarField starField;
