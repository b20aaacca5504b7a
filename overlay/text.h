#pragma once
#include <GL/gl.h>
#include <cstdint>

inline constexpr int kTextBufferSize = 80;
inline constexpr double kMessageSeconds = 3.0;
inline constexpr float kMessageSize = 20.0f;
inline constexpr int16_t kMessageX = 10;
inline constexpr int16_t kMessageY = 25;

// Texture coordinates of a glyph's bottom-left corner in the 16 x 8 font grid.
struct GlyphOrigin {
  float s0;
  float t0;
};
GlyphOrigin GlyphOriginFor(unsigned char c);

// All text on screen: bitmap-font strings and the timed message line.
class TextOverlay {
 public:
  TextOverlay();
  virtual ~TextOverlay();

  void DrawString(const char* text, int16_t x, int16_t y, float size);
  void ShowMessage(const char* text);
  void ShowMessage(const char* format, int value);
  void ShowMessage(const char* format, double value);
  void RedrawMessage();
  void ShowFrameRate(int fps);
  void ShowGlError();

  int messageX;
  int messageY;
  int rememberText;
  double messageExpiry;
  float color[4];
  char messageText[kTextBufferSize];
  GLuint fontTexture;
};
