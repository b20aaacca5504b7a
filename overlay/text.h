#pragma once
#include <GL/gl.h>
#include <cstdint>

inline constexpr int kTextBufferSize = 80;
inline constexpr double kMessageSeconds = 3.0;
inline constexpr float kMessageSize = 20.0f;
inline constexpr int16_t kMessageX = 10;
inline constexpr int16_t kMessageY = 25;
// A glyph's quad is half as wide as it is high; the pen moves 0.45 of the
// height per character.
inline constexpr float kGlyphWidthShare = 0.5f;
inline constexpr float kAdvanceShare = 0.45f;
// Text may be drawn at whole multiples of its size, for screens with many
// pixels; 1 is the size the layout was made for.
inline constexpr int kTextScaleMax = 8;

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
  // The whole factor every text is drawn at, glyphs, positions and spacing
  // alike, so the scaled layout is the one of factor 1 magnified.
  int scale;
  // The factor the remembered message was laid out at; its position follows
  // when the factor changes while it shows.
  int messageScale;
};

// The one text writer, defined with the other long-lived objects in app/.
extern TextOverlay textOverlay;
