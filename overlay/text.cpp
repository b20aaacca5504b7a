#include "overlay/text.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "state/frame.h"
#include "state/window.h"

namespace {
constexpr float kCellWidth = 1.0f / 16.0f;
constexpr float kCellHeight = 1.0f / 8.0f;
constexpr float kSampleShift = 0.01f;
constexpr float kGlyphAlphaCut = 0.1f;
constexpr int kErrorTextLimit = 60;
constexpr int kFrameRateRightMargin = 120;
constexpr double kErrorLineShare = 0.4;

void BeginPixelProjection() {
  glPushAttrib(GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_ACCUM_BUFFER_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPushMatrix();
  glPushAttrib(GL_VIEWPORT_BIT);
  const int width = windowShell->currentWidth();
  const int height = windowShell->currentHeight();
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void EndPixelProjection() {
  glPopMatrix();
  glPopAttrib();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glPopAttrib();
  glDepthMask(GL_TRUE);
}

void DrawGlyph(unsigned char c, float left, float bottom, float w, float h) {
  const GlyphOrigin o = GlyphOriginFor(c);
  glBegin(GL_QUADS);
  glTexCoord2f(o.s0, o.t0);
  glVertex2f(left, bottom);
  glTexCoord2f(o.s0 + kCellWidth, o.t0);
  glVertex2f(left + w, bottom);
  glTexCoord2f(o.s0 + kCellWidth, o.t0 + kCellHeight);
  glVertex2f(left + w, bottom + h);
  glTexCoord2f(o.s0, o.t0 + kCellHeight);
  glVertex2f(left, bottom + h);
  glEnd();
}

// Copies at most the buffer's size and always terminates, cutting a text
// that would not fit.
void CopyBounded(char* destination, const char* source) {
  snprintf(destination, kTextBufferSize, "%s", source);
}
}  // namespace

GlyphOrigin GlyphOriginFor(unsigned char c) {
  const unsigned cell = static_cast<unsigned char>(c - 32);
  const unsigned column = cell % 16;
  const unsigned row = cell / 16;
  GlyphOrigin o;
  o.s0 = column / 16.0f + kSampleShift;
  o.t0 = 7.0f / 8.0f - row / 8.0f - kSampleShift;
  return o;
}

TextOverlay::TextOverlay()
    : messageX(0),
      messageY(0),
      rememberText(1),
      messageExpiry(0.0),
      color{1.0f, 1.0f, 1.0f, 1.0f},
      messageText{},
      fontTexture(0),
      scale(1),
      messageScale(1) {}

TextOverlay::~TextOverlay() {}

void TextOverlay::DrawString(const char* text, int16_t x, int16_t y, float size) {
  const int16_t baseY = static_cast<int16_t>(windowShell->currentHeight() - y);
  const float w = kGlyphWidthShare * size * scale;
  const float h = size * scale;
  // At factor 1 the pen drops the advance's fraction at every step; a larger
  // factor moves it by that whole-pixel step magnified, so each glyph lands
  // where its factor-1 self would, times the factor, and stays crisp.
  const float advance =
      scale == 1 ? kAdvanceShare * size : scale * std::trunc(kAdvanceShare * size);

  glColor4d(color[0], color[1], color[2], color[3]);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glDepthMask(GL_FALSE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, kGlyphAlphaCut);
  BeginPixelProjection();

  int16_t pen = x;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p != ' ') DrawGlyph(*p, pen, baseY, w, h);
    pen = static_cast<int16_t>(static_cast<int>(pen + advance));
  }

  EndPixelProjection();

  if (rememberText) {
    messageX = x;
    messageY = y;
    messageScale = scale;
    if (text != messageText) CopyBounded(messageText, text);
  }
}

namespace {
// Every form of ShowMessage ends here: the composed text is drawn at once
// and stays on the message line for its lifetime.
void StartMessage(TextOverlay& overlay, const char* composed) {
  overlay.DrawString(composed, static_cast<int16_t>(kMessageX * overlay.scale),
                     static_cast<int16_t>(kMessageY * overlay.scale), kMessageSize);
  overlay.messageExpiry = elapsedMs * 0.001 + kMessageSeconds;
}
}  // namespace

void TextOverlay::ShowMessage(const char* text) {
  char buffer[kTextBufferSize];
  CopyBounded(buffer, text);
  StartMessage(*this, buffer);
}

void TextOverlay::ShowMessage(const char* format, int value) {
  char buffer[kTextBufferSize];
  snprintf(buffer, sizeof buffer, format, value);
  StartMessage(*this, buffer);
}

void TextOverlay::ShowMessage(const char* format, double value) {
  char buffer[kTextBufferSize];
  snprintf(buffer, sizeof buffer, format, value);
  StartMessage(*this, buffer);
}

void TextOverlay::RedrawMessage() {
  const double now = elapsedMs * 0.001;
  // An expiry more than a message's lifetime ahead dates from before the
  // millisecond clock wrapped; that message has had its time.
  if (now < messageExpiry && messageExpiry <= now + kMessageSeconds) {
    if (messageScale != scale) {
      messageX = messageX * scale / messageScale;
      messageY = messageY * scale / messageScale;
    }
    DrawString(messageText, static_cast<int16_t>(messageX), static_cast<int16_t>(messageY),
               kMessageSize);
  } else {
    messageExpiry = 0.0;
  }
}

void TextOverlay::ShowFrameRate(int fps) {
  rememberText = 0;
  char buffer[kTextBufferSize];
  snprintf(buffer, sizeof buffer, "%3d Frame/Sec", fps);
  DrawString(buffer, static_cast<int16_t>(windowWidth - kFrameRateRightMargin * scale),
             static_cast<int16_t>(kMessageY * scale), kMessageSize);
  rememberText = 1;
}

// A fetched error is drawn for this frame only and leaves the message line
// as it was.
void TextOverlay::ShowGlError() {
  rememberText = 0;
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    char buffer[kTextBufferSize];
    const GLubyte* description = gluErrorString(err);
    if (description != nullptr) {
      snprintf(buffer, sizeof buffer, "OpenGL Error: %.*s", kErrorTextLimit,
               reinterpret_cast<const char*>(description));
    } else {
      snprintf(buffer, sizeof buffer, "OpenGL Error: %u", static_cast<unsigned>(err));
    }
    DrawString(buffer, static_cast<int16_t>(static_cast<int>(windowWidth * kErrorLineShare)),
               static_cast<int16_t>(kMessageY * scale), kMessageSize);
  }
  rememberText = 1;
}
