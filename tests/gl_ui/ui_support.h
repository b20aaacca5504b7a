#pragma once
// Shared tools for the GL tests of the view, frame driver, controls, text and
// textures: program-state reset, feedback capture, glyph decoding, read-back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One vertex as GL_3D_COLOR_TEXTURE feedback reports it (window coordinates).
struct FeedbackVertex {
  float x, y, z;
  float r, g, b, a;
  float s, t, p, q;
};

// One primitive of the feedback stream. Triangle pairs that GL made out of a
// quad are joined back into that quad, corners in the order they were given.
struct FeedbackItem {
  GLenum token;  // GL_POINT_TOKEN, GL_LINE_TOKEN, GL_POLYGON_TOKEN, ...
  std::vector<FeedbackVertex> vertices;
};

// Runs draw in feedback mode and returns what it would have drawn.
std::vector<FeedbackItem> CaptureFeedback(const std::function<void()>& draw);
// Same, for a stream already collected into a float buffer.
std::vector<FeedbackItem> ParseFeedback(const GLfloat* buffer, int count);

// A textured text quad found in feedback: its place in window pixels (origin
// bottom-left) and the byte whose font cell it samples.
struct Glyph {
  float left, bottom, width, height;
  float s0, t0;
  float alpha;
  unsigned char code;
};
// True for a quad laid out as DrawString lays out a glyph.
bool IsGlyphQuad(const FeedbackItem& item);
Glyph GlyphFrom(const FeedbackItem& item);
std::vector<Glyph> GlyphsIn(const std::vector<FeedbackItem>& items);

// Consecutive glyphs of one DrawString call: same size and baseline, pen moving right.
struct TextRun {
  float size;
  float bottom;
  std::vector<Glyph> glyphs;
};
std::vector<TextRun> TextRunsIn(const std::vector<Glyph>& glyphs);
// The text of a run that was started at pen x0: gaps in the pen sequence become
// spaces (trailing spaces draw nothing and cannot be recovered).
std::string DecodeRun(const TextRun& run, int x0);

// The pen positions DrawString steps through, computed independently.
std::vector<int> PenPositions(int x0, float size, int count);

// Clock, settings, flags, overlay and GL state back to a known start.
void ResetProgramState();

// A 128 x 128 font texture that is opaque white everywhere, so each glyph quad
// fills its rectangle completely.
GLuint SolidWhiteTexture();

// Reads the back buffer as RGB bytes, bottom row first.
std::vector<uint8_t> ReadRgb(int width, int height);

// Bounding box of non-black pixels, in rows counted from the TOP edge.
struct PixelBox {
  bool any;
  int left, right;  // columns [left, right)
  int top, bottom;  // rows from the top edge [top, bottom)
};
PixelBox LitBox(const std::vector<uint8_t>& rgb, int width, int height);

// Runs the body with the working directory switched to dir.
void InDirectory(const std::string& dir, const std::function<void()>& body);

class UiTest : public testing::Test {
 protected:
  void SetUp() override;
};
