/*
 * Turns GL feedback into readable text and puts the program into a known state before a test.
 * CaptureFeedback collects floats while a draw function runs and passes them to ParseFeedback.
 * GlyphsIn picks the text quads out of the resulting items, TextRunsIn groups them by baseline,
 * and DecodeRun compares a run with PenPositions to recover the string. These decoding steps work
 * on plain data, while capture, reset, texture and read-back need a current GL context.
 * UiTest::SetUp fixes the window size first and then resets the state that depends on it.
 */
#include "tests/gl_ui/ui_support.h"

#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "sim/controls.h"
#include "state/window.h"
#include "tests/support/gl_state.h"
#include "tests/support/gl_window.h"
#include "tests/support/program_state.h"

namespace {
constexpr int kFloatsPerVertex = 11;  // GL_3D_COLOR_TEXTURE: xyz, rgba, strq
// 2,097,152 floats. A quad reported as two triangles costs 2 x (2 + 3 x 11) = 70 of them, so about
// 29,900 quads fit in one capture.
constexpr int kFeedbackCapacity = 1 << 21;

// Compares without a tolerance: two triangles are joined only when their shared corners are
// identical floats.
bool SameVertex(const FeedbackVertex& a, const FeedbackVertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.r == b.r && a.g == b.g && a.b == b.b &&
         a.a == b.a && a.s == b.s && a.t == b.t && a.p == b.p && a.q == b.q;
}

FeedbackVertex VertexAt(const GLfloat* f) {
  return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
}

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// Feedback coordinates pass through the projection in single precision, so a
// whole pixel may come back a few millionths off.
float Snap(float v) {
  const float whole = std::round(v);
  return Near(v, whole, 1e-3f) ? whole : v;
}
}  // namespace

// Works in two passes: the first cuts the stream into items by token, the second joins triangle
// pairs. The cursor i is shared with takeVertices, which moves it past each vertex it reads.
std::vector<FeedbackItem> ParseFeedback(const GLfloat* buffer, int count) {
  std::vector<FeedbackItem> items;
  int i = 0;
  auto takeVertices = [&](GLenum token, int n) {
    FeedbackItem item{token, {}};
    // A vertex that would run past count is not read, so a stream that is cut short gives an item
    // with fewer vertices than its token promises.
    for (int k = 0; k < n && i + kFloatsPerVertex <= count; ++k) {
      item.vertices.push_back(VertexAt(buffer + i));
      i += kFloatsPerVertex;
    }
    items.push_back(item);
  };
  while (i < count) {
    const GLenum token = static_cast<GLenum>(buffer[i++]);
    switch (token) {
      case GL_PASS_THROUGH_TOKEN:
        items.push_back({token, {FeedbackVertex{buffer[i], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}});
        i += 1;
        break;
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN: takeVertices(token, 1); break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: takeVertices(token, 2); break;
      case GL_POLYGON_TOKEN: {
        const int n = static_cast<int>(buffer[i++]);
        takeVertices(token, n);
        break;
      }
      // What was read so far is returned as it stands, without the joining pass below.
      default: return items;  // not a token: the stream is out of step
    }
  }
  // Mesa reports a quad as the triangles (v0 v1 v3) and (v1 v2 v3).
  std::vector<FeedbackItem> joined;
  for (size_t k = 0; k < items.size(); ++k) {
    const FeedbackItem& a = items[k];
    // With a = (v0 v1 v3) and b = (v1 v2 v3), a[1] equals b[0] and a[2] equals b[2]. The quad is
    // then a[0], a[1], b[1], a[2], which is v0 v1 v2 v3 again.
    if (a.token == GL_POLYGON_TOKEN && a.vertices.size() == 3 && k + 1 < items.size()) {
      const FeedbackItem& b = items[k + 1];
      if (b.token == GL_POLYGON_TOKEN && b.vertices.size() == 3 &&
          SameVertex(a.vertices[1], b.vertices[0]) && SameVertex(a.vertices[2], b.vertices[2])) {
        joined.push_back({GL_POLYGON_TOKEN,
                          {a.vertices[0], a.vertices[1], b.vertices[1], a.vertices[2]}});
        // Steps over the second triangle, which is now part of the quad and must not start another
        // pair.
        ++k;
        continue;
      }
    }
    joined.push_back(a);
  }
  return joined;
}

// GL requires the buffer to be set before feedback mode is entered. Nothing reaches the frame
// buffer while draw runs, and the static buffer is reused by the next capture.
std::vector<FeedbackItem> CaptureFeedback(const std::function<void()>& draw) {
  static std::vector<GLfloat> buffer(kFeedbackCapacity);
  glFeedbackBuffer(kFeedbackCapacity, GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative number when they did
  // not fit. In that case the test fails and the result is an empty list.
  const int count = glRenderMode(GL_RENDER);
  EXPECT_GE(count, 0) << "feedback buffer overflow";
  return ParseFeedback(buffer.data(), count < 0 ? 0 : count);
}

// Takes the corners counter-clockwise from the bottom left, so the same rectangle given from
// another corner is rejected.
bool IsGlyphQuad(const FeedbackItem& item) {
  if (item.token != GL_POLYGON_TOKEN || item.vertices.size() != 4) return false;
  const FeedbackVertex& bl = item.vertices[0];
  const FeedbackVertex& br = item.vertices[1];
  const FeedbackVertex& tr = item.vertices[2];
  const FeedbackVertex& tl = item.vertices[3];
  const float w = br.x - bl.x;
  const float h = tl.y - bl.y;
  // Written as a negation so that NaN coordinates are rejected too.
  if (!(w > 0 && h > 0)) return false;
  if (!Near(bl.y, br.y, 1e-3f) || !Near(tl.y, tr.y, 1e-3f) || !Near(bl.x, tl.x, 1e-3f) ||
      !Near(br.x, tr.x, 1e-3f)) {
    return false;
  }
  if (!Near(w, 0.5f * h, 1e-3f)) return false;
  // One cell of a font sheet with 16 columns and 8 rows, with t growing towards the top of the
  // glyph.
  if (!Near(br.s - bl.s, 1.0f / 16, 1e-5f) || !Near(tl.t - bl.t, 1.0f / 8, 1e-5f)) return false;
  if (!Near(tr.s, br.s, 1e-6f) || !Near(tr.t, tl.t, 1e-6f) || !Near(tl.s, bl.s, 1e-6f) ||
      !Near(br.t, bl.t, 1e-6f)) {
    return false;
  }
  // Window depth 0.5 is the middle of the default depth range, where z = 0 lands under an identity
  // view.
  return Near(bl.z, 0.5f, 1e-4f);
}

Glyph GlyphFrom(const FeedbackItem& item) {
  const FeedbackVertex& bl = item.vertices[0];
  Glyph g;
  g.left = Snap(bl.x);
  g.bottom = Snap(bl.y);
  g.width = Snap(item.vertices[1].x - bl.x);
  g.height = Snap(item.vertices[3].y - bl.y);
  g.s0 = bl.s;
  g.t0 = bl.t;
  g.alpha = bl.a;
  // Undoes the 0.01 inset of the cell corner. For 'A' (65), s = 0.0725 gives column 1 and t =
  // 0.615 gives row 2, counted down from the top, so the code is 32 + 2 x 16 + 1 = 65.
  const long column = std::lround((bl.s - 0.01) * 16.0);
  const long row = std::lround((7.0 / 8.0 - 0.01 - bl.t) * 8.0);
  g.code = static_cast<unsigned char>((32 + row * 16 + column) & 0xFF);
  return g;
}

std::vector<Glyph> GlyphsIn(const std::vector<FeedbackItem>& items) {
  std::vector<Glyph> glyphs;
  for (const FeedbackItem& item : items) {
    if (IsGlyphQuad(item)) glyphs.push_back(GlyphFrom(item));
  }
  return glyphs;
}

std::vector<TextRun> TextRunsIn(const std::vector<Glyph>& glyphs) {
  std::vector<TextRun> runs;
  for (const Glyph& g : glyphs) {
    bool fresh = runs.empty();
    if (!fresh) {
      const TextRun& run = runs.back();
      const Glyph& last = run.glyphs.back();
      // Eight advances, so up to seven spaces stay inside a run. At size 20 that is 72 pixels.
      const float widestGap = 8.0f * 0.45f * run.size;
      // The bottoms can be compared exactly because GlyphFrom has snapped them to whole pixels.
      fresh = !Near(run.size, g.height, 1e-3f) || run.bottom != g.bottom || g.left <= last.left ||
              g.left - last.left > widestGap;
    }
    if (fresh) runs.push_back({g.height, g.bottom, {}});
    runs.back().glyphs.push_back(g);
  }
  return runs;
}

std::vector<int> PenPositions(int x0, float size, int count) {
  // The advance is 0.45 x size rounded to float; the pen keeps whole pixels.
  const float advance = static_cast<float>(0.45 * size);
  std::vector<int> pens;
  int pen = x0;
  for (int i = 0; i < count; ++i) {
    pens.push_back(pen);
    // The fraction is dropped at every step and does not add up. At size 15 the advance is 6.75,
    // so a pen starting at 10 goes to 16 and then 22, not 23.
    pen = static_cast<int16_t>(std::trunc(pen + static_cast<double>(advance)));
  }
  return pens;
}

std::string DecodeRun(const TextRun& run, int x0) {
  if (run.glyphs.empty()) return "";
  // Only 400 pen positions are tried; a glyph further along counts as off the grid.
  const std::vector<int> pens = PenPositions(x0, run.size, 400);
  std::string text;
  size_t next = 0;
  for (const Glyph& g : run.glyphs) {
    // Each pen position left of the glyph was a character that drew nothing. With pens 10, 16, 22
    // and glyphs at 10 and 22, one space goes between them.
    while (next < pens.size() && pens[next] < g.left) {
      text += ' ';
      ++next;
    }
    // The text decoded so far is kept in front of the marker, which shows where the run left the
    // grid.
    if (next >= pens.size() || pens[next] != g.left) return text + "\x01<pen off the grid>";
    text += static_cast<char>(g.code);
    ++next;
  }
  return text;
}

void ResetProgramState() {
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  // A test that stopped inside a capture would otherwise leave later drawing going to the feedback
  // buffer.
  if (mode != GL_RENDER) glRenderMode(GL_RENDER);

  ResetRunState();  // seeds the generator with the clock, 0 here
  fullScreen = 1;

  windowWidth = static_cast<uint32_t>(glutGet(GLUT_WINDOW_WIDTH));
  windowHeight = static_cast<uint32_t>(glutGet(GLUT_WINDOW_HEIGHT));
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  ClearToIdentityView(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
  // Comes last, so that errors left by an earlier test or by this reset do not show up in the next
  // glGetError check.
  DrainGlErrors();
}

GLuint SolidWhiteTexture() {
  static GLuint name = 0;
  // Made again when the cached name is no longer a texture in the current context. The texture is
  // bound only when it is made, so callers must bind the name themselves.
  if (name == 0 || !glIsTexture(name)) {
    static std::vector<uint8_t> texels(128 * 128 * 4, 255);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter needs mipmaps. With level 0 alone the texture would be
    // incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
  }
  return name;
}

std::vector<uint8_t> ReadRgb(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  // With the default alignment of 4, a row of 5 pixels (15 bytes) would be padded to 16 and the
  // read would overrun the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

// With no lit pixel, any stays false and the edges keep their INT_MAX and INT_MIN start values, so
// check any first.
PixelBox LitBox(const std::vector<uint8_t>& rgb, int width, int height) {
  PixelBox box{false, INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const uint8_t* px = &rgb[(static_cast<size_t>(row) * width + column) * 3];
      if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
      // Read-back starts at the bottom row: at height 480, row 479 becomes 0 from the top.
      const int fromTop = height - 1 - row;
      box.any = true;
      box.left = std::min(box.left, column);
      box.right = std::max(box.right, column + 1);
      box.top = std::min(box.top, fromTop);
      box.bottom = std::max(box.bottom, fromTop + 1);
    }
  }
  return box;
}

void InDirectory(const std::string& dir, const std::function<void()>& body) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
  // An ASSERT that fails inside body returns only from body, so the directory is still switched
  // back.
  body();
  ASSERT_EQ(chdir(previous), 0);
}

void UiTest::SetUp() {
  // Must come before the reset, which copies the window size from GLUT and sets the view from it.
  EnsureWindowSize(640, 480);
  ResetProgramState();
}
