#pragma once

#include <GL/gl.h>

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
