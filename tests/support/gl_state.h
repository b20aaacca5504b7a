#pragma once
// Reading and resetting GL state in the GL tests.
#include <GL/gl.h>

#include <vector>

// One integer of GL state, so a test can compare it in a single expression.
inline GLint GlInteger(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// The texture environment's mode, which glGetIntegerv does not report.
inline GLint TextureEnvMode() {
  GLint value = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
  return value;
}

// Every pending GL error, in the order GL reports them.
inline std::vector<GLenum> DrainGlErrors() {
  std::vector<GLenum> errors;
  // GL keeps one flag per error kind, so a handful of calls empties it.
  constexpr int kMostErrorKinds = 16;
  for (int i = 0; i < kMostErrorKinds; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    errors.push_back(error);
  }
  return errors;
}

// Identity projection and model-view (model-view selected), the viewport at
// width x height, and colour and depth cleared to black and the far plane.
inline void ClearToIdentityView(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
