// The bitmap-font text writer, the message line, the frame-rate and GL-error
// lines, the title and the help screen, seen through GL feedback, read-back
// pixels and the GL state they leave.
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "overlay/help.h"
#include "overlay/text.h"
#include "overlay/title.h"
#include "resources/bmp.h"
#include "scene/particles.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "state/frame.h"
#include "state/window.h"
#include "tests/gl_ui/ui_support.h"
#include "tests/support/gl_state.h"
#include "tests/support/gl_window.h"

namespace {

// Gives the writer a solid white font, so that a glyph lights its whole box and pixel tests can
// measure exact edges instead of letter shapes.
class TextTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    textOverlay.fontTexture = SolidWhiteTexture();
  }
};

// Runs the drawing in feedback mode, where GL returns the transformed vertices and writes no
// pixels, and keeps the glyph quads. RunsOf goes one step further and joins them into lines of
// text.
std::vector<Glyph> GlyphsOf(const std::function<void()>& draw) {
  return GlyphsIn(CaptureFeedback(draw));
}

std::vector<TextRun> RunsOf(const std::function<void()>& draw) {
  return TextRunsIn(GlyphsOf(draw));
}

// ---------------------------------------------------------------- glyph grid

struct CellCase {
  int code;
  float s0, t0;
};

class GlyphOriginTest : public testing::TestWithParam<CellCase> {};

// The font is a grid of 16 columns by 8 rows that begins at the space, with t counted upwards. 'A'
// is 65 - 32 = 33, so column 1 of row 2: s0 = 1/16 + 0.01 = 0.0725 and t0 = 1 - 3/8 - 0.01 =
// 0.615.
TEST_P(GlyphOriginTest, SelectsTheCellShiftedByOneHundredth) {
  const CellCase& c = GetParam();
  const GlyphOrigin o = GlyphOriginFor(static_cast<unsigned char>(c.code));
  EXPECT_FLOAT_EQ(o.s0, c.s0);
  EXPECT_FLOAT_EQ(o.t0, c.t0);
}

// Codes below 32 wrap round modulo 256. The newline gives 10 - 32 = -22, which is 234, so row 14
// and column 10: s0 = 0.635 and t0 = 1 - 15/8 - 0.01 = -0.885.
INSTANTIATE_TEST_SUITE_P(
    Codes, GlyphOriginTest,
    testing::Values(CellCase{' ', 0.01f, 0.865f}, CellCase{'0', 0.01f, 0.74f},
                    CellCase{'A', 0.0725f, 0.615f}, CellCase{'P', 0.01f, 0.49f},
                    CellCase{'~', 0.885f, 0.24f},
                    // Codes outside 32..159 land on rows 8..15, below t = 0.
                    CellCase{'\n', 0.635f, -0.885f}, CellCase{138, 0.635f, 0.115f},
                    CellCase{160, 0.01f, -0.135f}, CellCase{255, 0.9475f, -0.76f},
                    CellCase{0, 0.01f, -0.885f}, CellCase{31, 0.9475f, -1.01f}));

TEST_F(TextTest, EachByteIsOneQuadWithItsCellInCornerOrder) {
  // Four different values, so that two swapped channels would show.
  textOverlay.color[0] = 0.5f;
  textOverlay.color[1] = 0.25f;
  textOverlay.color[2] = 1.0f;
  textOverlay.color[3] = 0.75f;
  const char text[] = "Hi!\n";
  const std::vector<FeedbackItem> items =
      CaptureFeedback([&] { textOverlay.DrawString(text, 10, 25, 20.0f); });
  std::vector<FeedbackItem> quads;
  for (const FeedbackItem& item : items) {
    if (IsGlyphQuad(item)) quads.push_back(item);
  }
  ASSERT_EQ(quads.size(), 4u) << "a newline draws its cell like any other byte";
  for (size_t i = 0; i < quads.size(); ++i) {
    const GlyphOrigin o = GlyphOriginFor(static_cast<unsigned char>(text[i]));
    const std::vector<FeedbackVertex>& v = quads[i].vertices;
    // At size 20 the pen moves 9 pixels while a quad is 10 wide, so neighbours overlap by one
    // pixel.
    const float left = 10.0f + 9.0f * i;
    // The corners run anticlockwise from the bottom left. The y given counts from the top to the
    // glyph's bottom edge, so 25 in a window 480 high becomes 455, and the top is 20 higher at
    // 475. One cell is 1/16 wide and 1/8 high in the texture.
    const float corners[4][4] = {{left, 455, o.s0, o.t0},
                                 {left + 10, 455, o.s0 + 1.0f / 16, o.t0},
                                 {left + 10, 475, o.s0 + 1.0f / 16, o.t0 + 1.0f / 8},
                                 {left, 475, o.s0, o.t0 + 1.0f / 8}};
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "glyph " << i << " corner " << k);
      EXPECT_FLOAT_EQ(v[k].x, corners[k][0]);
      EXPECT_FLOAT_EQ(v[k].y, corners[k][1]);
      EXPECT_NEAR(v[k].s, corners[k][2], 1e-6);
      EXPECT_NEAR(v[k].t, corners[k][3], 1e-6);
      EXPECT_FLOAT_EQ(v[k].r, 0.5f);
      EXPECT_FLOAT_EQ(v[k].g, 0.25f);
      EXPECT_FLOAT_EQ(v[k].b, 1.0f);
      EXPECT_FLOAT_EQ(v[k].a, 0.75f);
    }
    // Reads the code back from the quad's texture cell, which is how the later tests turn drawn
    // glyphs into text.
    EXPECT_EQ(GlyphFrom(quads[i]).code, static_cast<unsigned char>(text[i]));
  }
}

// ---------------------------------------------------------------- pen advance

struct AdvanceCase {
  const char* name;
  float size;
  int16_t x;
  const char* text;
  std::vector<float> lefts;  // glyphs that lie wholly inside the window
};

class PenAdvanceTest : public TextTest, public testing::WithParamInterface<AdvanceCase> {};

// The positions are compared exactly, without a tolerance, because the pen is cut to a whole pixel
// after every glyph and no fraction builds up.
TEST_P(PenAdvanceTest, PenMovesByWholePixels) {
  const AdvanceCase& c = GetParam();
  const std::vector<Glyph> glyphs =
      GlyphsOf([&] { textOverlay.DrawString(c.text, c.x, 100, c.size); });
  ASSERT_EQ(glyphs.size(), c.lefts.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i].left, c.lefts[i]) << "glyph " << i;
    EXPECT_EQ(glyphs[i].width, 0.5f * c.size);
    EXPECT_EQ(glyphs[i].height, c.size);
    EXPECT_EQ(glyphs[i].bottom, 480.0f - 100.0f);
  }
}

// The step is 0.45 of the size, cut after each glyph: size 30 gives 20, 33.5 cut to 33, then 46
// and 59. From -20 at size 18 the pen goes to -11.9, cut to -11, then to -2, 6, 14, 22 and 30. The
// first three of those seven glyphs start left of the window and are not listed.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PenAdvanceTest,
    testing::Values(AdvanceCase{"MessageSize20", 20, 10, "AAAA", {10, 19, 28, 37}},
                    AdvanceCase{"HelpSize18", 18, 30, "AAAA", {30, 38, 46, 54}},
                    AdvanceCase{"HeadingSize30", 30, 20, "AAAA", {20, 33, 46, 59}},
                    AdvanceCase{"TitleSize60", 60, 64, "AAAA", {64, 91, 118, 145}},
                    AdvanceCase{"SpaceAdvancesAndDrawsNothing", 20, 10, "A  A", {10, 37}},
                    // Truncation is toward zero: left of the window 8.1 advances by 9.
                    AdvanceCase{"TruncatesTowardZero", 18, -20, "AAAAAAA", {6, 14, 22, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pixels

struct WindowCase {
  int width, height;
};

class TextPixelsTest : public TextTest, public testing::WithParamInterface<WindowCase> {};

// The box is half open, its right and bottom being one past the last lit pixel: a glyph 10 wide at
// x 100 gives 100 and 110, and one 20 high with its lower edge 25 below the top gives 5 and 25.
TEST_P(TextPixelsTest, MessageRowCoversRowsFiveToTwentyFiveFromTheTop) {
  const WindowCase& c = GetParam();
  EnsureWindowSize(c.width, c.height);
  glClear(GL_COLOR_BUFFER_BIT);
  // A letterboxed scene viewport must not clip the text.
  glViewport(0, c.height * 3 / 10, c.width, c.height * 4 / 10);
  // In a window 480 high the viewport just set covers y 144 to 336, while this letter belongs at
  // 455 to 475. It appears in its place only if DrawString sets a viewport of the whole window for
  // itself.
  textOverlay.DrawString("A", 100, 25, 20.0f);
  const PixelBox box = LitBox(ReadRgb(c.width, c.height), c.width, c.height);
  ASSERT_TRUE(box.any);
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.right, 110);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.bottom, 25);
}

INSTANTIATE_TEST_SUITE_P(Windows, TextPixelsTest,
                         testing::Values(WindowCase{640, 480}, WindowCase{800, 600},
                                         WindowCase{500, 300}));

// Real letters do not fill their quads, so the lit box can only be bounded here, not matched
// exactly.
TEST_F(TextTest, RealFontDrawsOnlyInsideTheGlyphBoxes) {
  InDirectory(GRAVIMORPH_DATA_DIR,
              [] { textOverlay.fontTexture = LoadBmpTexture("font.bmp", -1, 0); });
  ASSERT_NE(textOverlay.fontTexture, 0u);
  glClear(GL_COLOR_BUFFER_BIT);
  textOverlay.DrawString("Press", 10, 25, 20.0f);
  const PixelBox box = LitBox(ReadRgb(640, 480), 640, 480);
  ASSERT_TRUE(box.any);
  EXPECT_GE(box.left, 10);
  // The fifth glyph starts four steps of 9 after x 10, at 46, and is 10 wide, which makes 56 the
  // limit.
  EXPECT_LE(box.right, 10 + 4 * 9 + 10);
  EXPECT_GE(box.top, 5);
  EXPECT_LE(box.bottom, 25);
  // The font was loaded by this test, so the test deletes it; the next SetUp installs a white
  // texture again.
  const GLuint font = textOverlay.fontTexture;
  glDeleteTextures(1, &font);
}

// ---------------------------------------------------------------- GL state

TEST_F(TextTest, DrawStringRestoresWhatItPushedAndLeavesTheRest) {
  textOverlay.color[0] = 1.0f;
  textOverlay.color[1] = 0.5f;
  textOverlay.color[2] = 0.25f;
  textOverlay.color[3] = 0.75f;
  // The state goes in with values that are not GL's defaults, so that "put back" can be told from
  // "reset to the default".
  glViewport(0, 24, 640, 432);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1.0f, 2.0f, 3.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);

  textOverlay.DrawString("State", 10, 25, 20.0f);

  // From here on the checks sort the state into two groups. The enable flags, viewport, modelview
  // matrix and matrix mode come back as they were, while the depth mask, alpha function, polygon
  // mode, texture binding, projection and colour keep what DrawString set. Code that draws after
  // text has to set the second group itself.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "depth testing is not DrawString's";
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLint value = 0;
  glGetIntegerv(GL_BLEND_SRC, &value);
  EXPECT_EQ(value, GL_ONE) << "the blend function is not DrawString's";
  EXPECT_EQ(GlInteger(GL_BLEND_DST), GL_ONE);
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  // Depth writes went in switched off and come out switched on.
  EXPECT_EQ(depthWrites, GL_TRUE);
  EXPECT_EQ(GlInteger(GL_ALPHA_TEST_FUNC), GL_GREATER);
  GLfloat alphaRef = 0.0f;
  glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
  EXPECT_FLOAT_EQ(alphaRef, 0.1f);
  GLint modes[2];
  glGetIntegerv(GL_POLYGON_MODE, modes);
  // The lines asked for above have become filled polygons, for front and back faces alike.
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_FILL);
  EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)), textOverlay.fontTexture);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 24);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 432);

  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // Elements 12 to 14 hold the translation in GL's column-major order, so the caller's (1, 2, 3)
  // has survived.
  EXPECT_DOUBLE_EQ(m[12], 1.0);
  EXPECT_DOUBLE_EQ(m[13], 2.0);
  EXPECT_DOUBLE_EQ(m[14], 3.0);
  EXPECT_DOUBLE_EQ(m[0], 1.0);
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  // The projection left behind maps one unit to one pixel: 2/640 and 2/480 with a shift of -1 take
  // x 0..640 and y 0..480 to -1..1.
  const double ortho[16] = {2.0 / 640, 0, 0, 0, 0, 2.0 / 480, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], ortho[i], 1e-7) << "projection " << i;

  // A depth of 1 is an untouched matrix stack and 0 an untouched attribute stack, so each push had
  // its pop. One left over per call would overflow the stack after enough frames.
  EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), 1);
  EXPECT_EQ(GlInteger(GL_PROJECTION_STACK_DEPTH), 1);
  EXPECT_EQ(GlInteger(GL_ATTRIB_STACK_DEPTH), 0);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
  EXPECT_FLOAT_EQ(colour[3], 0.75f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------- message line

TEST_F(TextTest, ShowMessageDrawsAtOnceAndBecomesTheMessageLine) {
  elapsedMs = 2000;
  const std::vector<TextRun> runs = RunsOf([] { textOverlay.ShowMessage("Reset"); });
  ASSERT_EQ(runs.size(), 1u);
  // Spaces leave no quad, so the decoder is told the x where the line began and can restore
  // leading spaces from the gap.
  EXPECT_EQ(DecodeRun(runs[0], 10), "Reset");
  EXPECT_EQ(runs[0].size, 20.0f);
  EXPECT_EQ(runs[0].bottom, 480.0f - 25.0f);
  EXPECT_STREQ(textOverlay.messageText, "Reset");
  EXPECT_EQ(textOverlay.messageX, 10);
  EXPECT_EQ(textOverlay.messageY, 25);
  // Shown at 2.0 s and kept for 3 s.
  EXPECT_DOUBLE_EQ(textOverlay.messageExpiry, 5.0);
}

struct FormCase {
  const char* name;
  // A plain function pointer suffices because the lambdas in the table capture nothing.
  void (*show)();
  const char* text;
};

// The widths are minimums as in printf: %3.0f pads 10 to three characters, hence the two spaces
// after "FOV:", while -0.10 takes five and overruns the 4 of %4.2f. The trailing newline is kept.
const FormCase kForms[] = {
    {"FixedText", [] { textOverlay.ShowMessage("Universe Off"); }, "Universe Off"},
    {"IntForm", [] { textOverlay.ShowMessage("Tesselation: %d\n", 7); }, "Tesselation: 7\n"},
    {"DoubleForm", [] { textOverlay.ShowMessage("FOV: %3.0f Degrees\n", 10.0); },
     "FOV:  10 Degrees\n"},
    {"DoubleFormNegative", [] { textOverlay.ShowMessage("CameraZ: %4.2f\n", -0.1); },
     "CameraZ: -0.10\n"},
};

class MessageFormTest : public TextTest, public testing::WithParamInterface<FormCase> {};

TEST_P(MessageFormTest, FormatsLikeSprintfAndDrawsEveryByte) {
  const FormCase& c = GetParam();
  const std::vector<TextRun> runs = RunsOf(c.show);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DecodeRun(runs[0], 10), c.text);
  EXPECT_STREQ(textOverlay.messageText, c.text);
}

INSTANTIATE_TEST_SUITE_P(Forms, MessageFormTest, testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExpiryCase {
  const char* name;
  uint32_t shownAtMs;
  uint32_t redrawAtMs;
  bool drawn;
};

class MessageExpiryTest : public TextTest, public testing::WithParamInterface<ExpiryCase> {};

// The limit itself is excluded: a message shown at 1500 ms expires at 4.5 s, so it is drawn at
// 4499 ms and gone at 4500.
TEST_P(MessageExpiryTest, DrawnBelowThreeSecondsAfterShowingAndEndedAtThem) {
  const ExpiryCase& c = GetParam();
  elapsedMs = c.shownAtMs;
  textOverlay.ShowMessage("Object Size: %4.2f\n", 1.11);
  const double expiry = textOverlay.messageExpiry;
  EXPECT_DOUBLE_EQ(expiry, c.shownAtMs * 0.001 + 3.0);

  elapsedMs = c.redrawAtMs;
  const std::vector<TextRun> runs = RunsOf([] { textOverlay.RedrawMessage(); });
  if (c.drawn) {
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(DecodeRun(runs[0], 10), "Object Size: 1.11\n");
    EXPECT_EQ(runs[0].bottom, 455.0f);
    // Drawing the message again must not move its end, or a message redrawn in every frame would
    // never go away.
    EXPECT_EQ(textOverlay.messageExpiry, expiry);
  } else {
    EXPECT_TRUE(runs.empty());
    // The first redraw that comes too late sets the expiry to 0.
    EXPECT_EQ(textOverlay.messageExpiry, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Times, MessageExpiryTest,
                         testing::Values(ExpiryCase{"FirstMessageLastFrame", 0, 2999, true},
                                         ExpiryCase{"FirstMessageGone", 0, 3000, false},
                                         ExpiryCase{"SameFrame", 1500, 1500, true},
                                         ExpiryCase{"JustBeforeExpiry", 1500, 4499, true},
                                         ExpiryCase{"AtExpiry", 1500, 4500, false},
                                         ExpiryCase{"LongAfter", 1500, 60000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// DrawString leaves its text and place behind for the message line, but not its size: drawn at 30,
// the text comes back at 20. The expiry is set by hand so that the redraw is due.
TEST_F(TextTest, RedrawUsesTheRememberedPositionAtSizeTwenty) {
  textOverlay.DrawString("Remembered", 40, 70, 30.0f);
  textOverlay.messageExpiry = 3.0;
  const std::vector<TextRun> runs = RunsOf([] { textOverlay.RedrawMessage(); });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].size, 20.0f);
  EXPECT_EQ(runs[0].bottom, 480.0f - 70.0f);
  EXPECT_EQ(DecodeRun(runs[0], 40), "Remembered");
}

// An empty string draws no quad but still replaces the remembered text and place, so it also wipes
// a message that had time left.
TEST_F(TextTest, EmptyTextDrawsNothingAndEmptiesTheMessageLine) {
  textOverlay.ShowMessage("Reset");
  const std::vector<Glyph> glyphs = GlyphsOf([] { textOverlay.DrawString("", 50, 60, 20.0f); });
  EXPECT_TRUE(glyphs.empty());
  EXPECT_STREQ(textOverlay.messageText, "");
  EXPECT_EQ(textOverlay.messageX, 50);
  EXPECT_EQ(textOverlay.messageY, 60);
}

struct LongTextCase {
  const char* name;
  void (*show)();
  char fill;
};

// At namespace scope, so that the lambdas below can use it without a capture and still convert to
// function pointers.
const std::string kLongText(200, 'x');

// Each text is longer than the 80-byte buffer. A width of 150 with zero padding turns 5 into 149
// zeros and a 5, so the part that is kept consists of zeros alone.
const LongTextCase kLongTexts[] = {
    {"FixedText", [] { textOverlay.ShowMessage(kLongText.c_str()); }, 'x'},
    {"IntForm", [] { textOverlay.ShowMessage("%0150d", 5); }, '0'},
    {"DoubleForm", [] { textOverlay.ShowMessage("%0150.2f", 1.5); }, '0'},
    {"RememberedByDrawString", [] { textOverlay.DrawString(kLongText.c_str(), 10, 25, 20.0f); },
     'x'},
};

class LongTextTest : public TextTest, public testing::WithParamInterface<LongTextCase> {};

// 79 characters and the terminating zero fill the 80 bytes, and this holds for text passed as it
// is, for both formatted forms and for what DrawString remembers.
TEST_P(LongTextTest, IsCutToEightyBytesWithItsTerminator) {
  const LongTextCase& c = GetParam();
  const GLuint font = textOverlay.fontTexture;
  c.show();
  EXPECT_EQ(std::strlen(textOverlay.messageText), 79u);
  EXPECT_EQ(std::string(textOverlay.messageText), std::string(79, c.fill));
  EXPECT_EQ(textOverlay.fontTexture, font) << "the copy ran past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Texts, LongTextTest, testing::ValuesIn(kLongTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- frame rate

struct RateCase {
  int fps;
  int windowWidth;
  const char* text;
};

class FrameRateTest : public TextTest, public testing::WithParamInterface<RateCase> {};

TEST_P(FrameRateTest, RightAlignedCountAtTheTopRightNeverTheMessageLine) {
  const RateCase& c = GetParam();
  EnsureWindowSize(c.windowWidth, 480);
  // With the message shown at 1.0 s, its expiry must still read 4.0 after the rate is drawn.
  elapsedMs = 1000;
  textOverlay.ShowMessage("Reset");
  const std::vector<TextRun> runs = RunsOf([&] { textOverlay.ShowFrameRate(c.fps); });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DecodeRun(runs[0], c.windowWidth - 120), c.text);
  EXPECT_EQ(runs[0].size, 20.0f);
  EXPECT_EQ(runs[0].bottom, 455.0f);
  EXPECT_STREQ(textOverlay.messageText, "Reset");
  EXPECT_EQ(textOverlay.messageX, 10);
  EXPECT_EQ(textOverlay.messageY, 25);
  EXPECT_DOUBLE_EQ(textOverlay.messageExpiry, 4.0);
  // The rate is drawn without becoming the message line, and the flag must stand at 1 again
  // afterwards.
  EXPECT_EQ(textOverlay.rememberText, 1);
}

// The line starts 120 pixels from the right edge and the count is padded to three places. In a
// window of 640 the 13 characters start at 520 and the last ends at 638. With 1234 in a window of
// 800 the fourteenth starts at 797 and would end at 807, so it is not seen whole and drops out.
INSTANTIATE_TEST_SUITE_P(Rates, FrameRateTest,
                         testing::Values(RateCase{7, 640, "  7 Frame/Sec"},
                                         RateCase{30, 640, " 30 Frame/Sec"},
                                         RateCase{123, 640, "123 Frame/Sec"},
                                         // Four digits push the last glyph past the right edge.
                                         RateCase{1234, 800, "1234 Frame/Se"},
                                         RateCase{60, 800, " 60 Frame/Sec"}));

// ---------------------------------------------------------------- GL errors

struct ErrorCase {
  const char* name;
  void (*provoke)();
  GLenum error;
  const char* text;
};

// Each entry raises exactly the error it names by a plain misuse of GL: an unknown enum, a
// negative width, glEnd without glBegin, or a pop of the last matrix on the stack.
const ErrorCase kErrors[] = {
    {"InvalidEnum", [] { glEnable(0xFFFF); }, GL_INVALID_ENUM, "OpenGL Error: invalid enumerant"},
    {"InvalidValue", [] { glLineWidth(-1.0f); }, GL_INVALID_VALUE, "OpenGL Error: invalid value"},
    {"InvalidOperation", [] { glEnd(); }, GL_INVALID_OPERATION,
     "OpenGL Error: invalid operation"},
    {"StackUnderflow", [] { glPopMatrix(); }, GL_STACK_UNDERFLOW, "OpenGL Error: stack underflow"},
};

class GlErrorTest : public TextTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(GlErrorTest, DrawnFortyPercentAcrossAndLeavesTheMessageLineAlone) {
  const ErrorCase& c = GetParam();
  elapsedMs = 1000;
  textOverlay.ShowMessage("Reset");
  // The clock moves on between message and error, so an error that renewed the expiry would leave
  // 5.5 instead of 4.0.
  elapsedMs = 2500;
  // The underflow case pops whichever stack is current, so the mode is fixed first.
  glMatrixMode(GL_MODELVIEW);
  c.provoke();

  const std::vector<TextRun> runs = RunsOf([] { textOverlay.ShowGlError(); });

  ASSERT_EQ(runs.size(), 1u);
  // The line starts at two fifths of the window's width, 256 of 640.
  const std::string drawn = DecodeRun(runs[0], 256);
  EXPECT_EQ(drawn, c.text);
  // The same text is also built from GLU's own wording, which ties the literals in the table to
  // the library.
  EXPECT_EQ(drawn, std::string("OpenGL Error: ") +
                       reinterpret_cast<const char*>(gluErrorString(c.error)));
  EXPECT_EQ(runs[0].bottom, 455.0f);
  EXPECT_EQ(runs[0].size, 20.0f);
  EXPECT_STREQ(textOverlay.messageText, "Reset");
  EXPECT_EQ(textOverlay.messageX, 10);
  EXPECT_EQ(textOverlay.messageY, 25);
  EXPECT_DOUBLE_EQ(textOverlay.messageExpiry, 4.0) << "an error must not prolong the message";
  EXPECT_EQ(textOverlay.rememberText, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the error was fetched";
}

INSTANTIATE_TEST_SUITE_P(Errors, GlErrorTest, testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, NoPendingErrorDrawsNothing) {
  textOverlay.ShowMessage("Reset");
  const double expiry = textOverlay.messageExpiry;
  EXPECT_TRUE(GlyphsOf([] { textOverlay.ShowGlError(); }).empty());
  EXPECT_EQ(textOverlay.messageExpiry, expiry);
  EXPECT_STREQ(textOverlay.messageText, "Reset");
}

// Two fifths of 1000 is 400, so the place is computed from the present width and is not a
// constant.
TEST_F(TextTest, ErrorLineFollowsTheWindowWidth) {
  EnsureWindowSize(1000, 480);
  glEnable(0xFFFF);
  const std::vector<TextRun> runs = RunsOf([] { textOverlay.ShowGlError(); });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DecodeRun(runs[0], 400), "OpenGL Error: invalid enumerant");
}

// ---------------------------------------------------------------- title

// The first seed whose draws make the title jump as wanted.
uint32_t SeedWithJumps(bool jumpX, bool jumpY) {
  // Replays the title's draws for one seed after another, so it must stay in step with DrawTitle.
  // With independent uniform draws from 0 to 1 a product falls below 0.01 about 5.6 % of the time,
  // so a seed with both jumps turns up about once in 320. The generator is left moved on, and
  // callers seed it again.
  for (uint32_t seed = 0; seed < 1000000; ++seed) {
    SeedRandom(seed);
    const bool x = RandomUnit(1.0) * RandomUnit(1.0) < 0.01;
    // The value is thrown away, but the draw is needed: after an x jump the title takes this
    // number too, and without it the y test would look at the wrong pair.
    if (x) RandomUnit(60.0);
    const bool y = RandomUnit(1.0) * RandomUnit(1.0) < 0.01;
    if (x == jumpX && y == jumpY) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 0;
}

struct TitleTimeCase {
  const char* name;
  float timeSec;
  bool drawn;
  float alpha;
};

void PrintTo(const TitleTimeCase& c, std::ostream* os) { *os << c.name; }

class TitleFadeTest : public TextTest, public testing::WithParamInterface<TitleTimeCase> {};

TEST_P(TitleFadeTest, AlphaFallsWithTheSquareRootOfTimeForSixSeconds) {
  const TitleTimeCase& c = GetParam();
  phase[17] = phase[18] = 0.0;  // no wobble: the title sits at (64, 96)
  timeSec = c.timeSec;
  textOverlay.ShowMessage("Reset");
  // A jump would move the title away from the place checked below, so a seed without one is used.
  SeedRandom(SeedWithJumps(false, false));
  const std::vector<TextRun> runs = RunsOf([] { DrawTitleIfStarting(); });
  if (!c.drawn) {
    EXPECT_TRUE(runs.empty());
    return;
  }
  ASSERT_EQ(runs.size(), 1u);
  const TextRun& run = runs[0];
  EXPECT_EQ(run.size, 60.0f);
  ASSERT_EQ(run.glyphs.size(), 10u);
  // A tenth of the width in, a fifth of the height down.
  EXPECT_EQ(run.glyphs[0].left, 640 / 10);
  EXPECT_EQ(run.bottom, 480 - 480 / 5);
  EXPECT_EQ(DecodeRun(run, 640 / 10), "Gravimorph");
  for (const Glyph& g : run.glyphs) EXPECT_NEAR(g.alpha, c.alpha, 1e-6);
  // The fade is set for the title only. An alpha left below 1 would fade the texts drawn after it.
  EXPECT_FLOAT_EQ(textOverlay.color[3], 1.0f);
  EXPECT_EQ(textOverlay.rememberText, 1);
  EXPECT_STREQ(textOverlay.messageText, "Reset");
}

// The alpha is 1 - sqrt(t / 6). At 1.5 s that is 1 - sqrt(0.25) = 0.5, and at 3.375 s it is 1 -
// sqrt(0.5625) = 0.25. At 6 s it reaches 0 and the title is no longer drawn.
INSTANTIATE_TEST_SUITE_P(
    Times, TitleFadeTest,
    testing::Values(TitleTimeCase{"Start", 0.0f, true, 1.0f},
                    TitleTimeCase{"At0_24", 0.24f, true, 0.8f},
                    TitleTimeCase{"At1_5", 1.5f, true, 0.5f},
                    TitleTimeCase{"At3_375", 3.375f, true, 0.25f},
                    TitleTimeCase{"At5_94", 5.94f, true,
                                  static_cast<float>(1.0 - std::sqrt(5.94f / 6.0))},
                    TitleTimeCase{"At6", 6.0f, false, 0.0f},
                    TitleTimeCase{"At7_5", 7.5f, false, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct TitlePixelCase {
  float timeSec;
  bool visible;
};

class TitlePixelsTest : public TextTest, public testing::WithParamInterface<TitlePixelCase> {};

// Feedback returns vertices before the alpha test, so only pixels can show this cut. Text passes
// with an alpha above 0.1, which means sqrt(t / 6) below 0.9 and t below 6 x 0.81 = 4.86 s.
TEST_P(TitlePixelsTest, AlphaTestHidesTheTitleFromAboutFourPointEightSixSeconds) {
  const TitlePixelCase& c = GetParam();
  phase[17] = phase[18] = 0.0;
  timeSec = c.timeSec;
  glClear(GL_COLOR_BUFFER_BIT);
  DrawTitleIfStarting();
  EXPECT_EQ(LitBox(ReadRgb(640, 480), 640, 480).any, c.visible);
}

// On either side of the cut: 4.8 s leaves an alpha of about 0.106, and 4.9 s about 0.096.
INSTANTIATE_TEST_SUITE_P(Times, TitlePixelsTest,
                         testing::Values(TitlePixelCase{0.0f, true}, TitlePixelCase{4.8f, true},
                                         TitlePixelCase{4.9f, false},
                                         TitlePixelCase{5.5f, false}));

struct WobbleCase {
  const char* name;
  double phase17, phase18;
  int x, y;
};

class TitleWobbleTest : public TextTest, public testing::WithParamInterface<WobbleCase> {};

TEST_P(TitleWobbleTest, TremblesOnOscillatorsSeventeenAndEighteen) {
  const WobbleCase& c = GetParam();
  phase[17] = c.phase17;
  phase[18] = c.phase18;
  SeedRandom(SeedWithJumps(false, false));
  const std::vector<Glyph> glyphs = GlyphsOf([] { DrawTitle("Gravimorph", 64, 96, 60.0f, 1.0f); });
  ASSERT_EQ(glyphs.size(), 10u);
  EXPECT_EQ(glyphs[0].left, c.x);
  // y counts down from the top in the call and up from the bottom in feedback, so a smaller y is a
  // higher title.
  EXPECT_EQ(glyphs[0].bottom, 480 - c.y);
}

// sin(40 x phase) = +-0.55 puts the title 16.5 pixels off, truncated.
const double kWobblePhase = std::asin(0.55) / 40.0;

// An offset of 16.5 makes the cut visible on each side: 64 + 16.5 becomes 80 and 64 - 16.5 becomes
// 47, while 96 - 16.5 becomes 79 and 96 + 16.5 becomes 112.
INSTANTIATE_TEST_SUITE_P(
    Phases, TitleWobbleTest,
    testing::Values(WobbleCase{"Centred", 0, 0, 64, 96},
                    WobbleCase{"RightAndUp", kWobblePhase, -kWobblePhase, 80, 79},
                    WobbleCase{"LeftAndDown", -kWobblePhase, kWobblePhase, 47, 112}),
    [](const auto& info) { return std::string(info.param.name); });

struct JumpCase {
  const char* name;
  bool jumpX, jumpY;
};

class TitleJumpTest : public TextTest, public testing::WithParamInterface<JumpCase> {};

TEST_P(TitleJumpTest, DrawsTwoUnitsPerAxisAndAJumpOnlyWhenTheirProductIsSmall) {
  const JumpCase& c = GetParam();
  phase[17] = phase[18] = 0.0;
  const uint32_t seed = SeedWithJumps(c.jumpX, c.jumpY);
  // The expected draws, in order: u1, u2, x jump, u3, u4, y jump.
  SeedRandom(seed);
  int x = 64;
  int y = 96;
  // A jump moves the title by up to 30 pixels either way, and the result is cut to a whole pixel.
  // Its draw happens only inside the branch, so the y axis sees different numbers after an x jump.
  if (RandomUnit(1.0) * RandomUnit(1.0) < 0.01) x = static_cast<int>(x + RandomUnit(60.0) - 30.0);
  if (RandomUnit(1.0) * RandomUnit(1.0) < 0.01) y = static_cast<int>(y + RandomUnit(60.0) - 30.0);
  const uint32_t stateAfter = RandomState();

  // The title must start from the same state as the expectation above, which has used up draws of
  // its own.
  SeedRandom(seed);
  const std::vector<Glyph> glyphs = GlyphsOf([] { DrawTitle("Gravimorph", 64, 96, 60.0f, 1.0f); });
  ASSERT_EQ(glyphs.size(), 10u);
  EXPECT_EQ(glyphs[0].left, x);
  EXPECT_EQ(glyphs[0].bottom, 480 - y);
  // The place alone could agree by chance; equal generator states show that the title took the
  // same draws and no more.
  EXPECT_EQ(RandomState(), stateAfter) << "the title drew a different number of random values";
}

INSTANTIATE_TEST_SUITE_P(Jumps, TitleJumpTest,
                         testing::Values(JumpCase{"None", false, false},
                                         JumpCase{"XOnly", true, false},
                                         JumpCase{"YOnly", false, true},
                                         JumpCase{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- help screen

struct HelpLine {
  int below;  // pixels below line 1
  const char* text;  // nullptr: the text is the program's own, only its indent is fixed
  int indent;
};

// Lines are 17 pixels apart, except for 23 after the heading and 22 before "Standard Controls".
// The array has a fixed size, so a row too few would compile and leave a zeroed entry whose null
// text is checked only loosely.
const HelpLine kHelpLines[kHelpLineCount] = {
    {0, "Gravimorph", 0},
    {23, "Special Controls for this simulation: (best in 32 bit color)", 0},
    {40, "<Left/Right> - Adjust Main Flow Speed", 0},
    {57, "           []  Adjust Object Size", 11},
    {74, "            o  Toggle Available Options: Textures", 12},
    {91, "    shift  <>  Adjust Tesselation 3-40", 4},
    {113, "Standard Controls in most simulations where applicable:", 0},
    {130, "unshifted <>  Adjust Screen Magnification", 0},
    {147, "          -=  Adjust Universe Rotate Speed", 10},
    {164, "  shift   _+  Adjust Universe Movement Speed", 2},
    {181, "  shift   {}  Adjust Closeness (Camera Z)", 2},
    {198, "           c  Toggle Frame-Per-Second Clock", 11},
    {215, "           f  Toggle FullScreen/Window", 11},
    {232, "           l  Adjust Letterbox Size 0-6", 11},
    {249, "           p  Toggle Pause On/Off", 11},
    {266, "           r  Reset/Randomize all parameters", 11},
    {283, "           s  Toggle Color SpotLites On-Off", 11},
    {300, "           t  Toggle Textures On-Off", 11},
    {317, "           u  Toggle Universe of Stars On/Off", 11},
    {334, "           w  Toggle Polygons/Wireframe/Points", 11},
    {351, "      <SPACE> Toggle Hyperspace (non-blanking)", 6},
    {368, " <ESC> or <CLICK> to QUIT", 1},
    // The trailing space of the rule draws nothing, so it is not seen here.
    {385, "   --------------------------------------------------------", 3},
    {402, nullptr, 3},
    {419, nullptr, 9},
    {436, "   <?> to return", 3},
};

struct HelpWindowCase {
  int width, height;
  int firstY;        // line 1's distance from the top edge
  size_t wholeLines; // lines that lie completely inside the window
};

class HelpScreenTest : public TextTest, public testing::WithParamInterface<HelpWindowCase> {};

// Each line is checked for size, height and text. The count comes first because the loop uses the
// run number as an index into kHelpLines, which works as long as lines go missing only at the end.
TEST_P(HelpScreenTest, TwentySixLinesAtTheirPlaces) {
  const HelpWindowCase& c = GetParam();
  EnsureWindowSize(c.width, c.height);
  textOverlay.ShowMessage("Reset");
  const std::vector<TextRun> runs = RunsOf([] { DrawHelpScreen(); });
  ASSERT_EQ(runs.size(), c.wholeLines);
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "line " << i + 1);
    const HelpLine& line = kHelpLines[i];
    const int x = i == 0 ? 20 : 30;
    EXPECT_EQ(runs[i].size, i == 0 ? 30.0f : 18.0f);
    EXPECT_EQ(runs[i].bottom, static_cast<float>(c.height - (c.firstY + line.below)));
    const std::string decoded = DecodeRun(runs[i], x);
    if (line.text != nullptr) {
      EXPECT_EQ(decoded, line.text);
    } else {
      // For a text that is not fixed, only the indent counts, and that at least two characters
      // follow from there.
      EXPECT_EQ(decoded.find_first_not_of(' '), static_cast<size_t>(line.indent));
      EXPECT_GT(decoded.size(), static_cast<size_t>(line.indent) + 1);
    }
  }
  EXPECT_EQ(textOverlay.rememberText, 1);
  EXPECT_STREQ(textOverlay.messageText, "Reset");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Windows, HelpScreenTest,
                         testing::Values(HelpWindowCase{640, 480, 43, 26},
                                         HelpWindowCase{640, 768, 69, 26},
                                         HelpWindowCase{800, 600, 54, 26},
                                         // Lines from 19 on fall below the bottom edge.
                                         HelpWindowCase{640, 340, 30, 18}));

TEST_F(TextTest, HelpScreenFillsRowsThirteenTo479InAWindow480High) {
  glClear(GL_COLOR_BUFFER_BIT);
  DrawHelpScreen();
  const PixelBox box = LitBox(ReadRgb(640, 480), 640, 480);
  ASSERT_TRUE(box.any);
  EXPECT_EQ(box.top, 43 - 30) << "the heading is 30 high with its bottom 43 below the top";
  EXPECT_EQ(box.bottom, 479) << "the last line ends one row above the bottom edge";
  EXPECT_EQ(box.left, 20);
}

// ---------------------------------------------------------------- text factor

// A screen with many pixels draws every text at a whole factor: each glyph is
// its factor-1 self magnified, the message row's places scale with it, and
// the automatic factor is the largest with which the help screen fits.
constexpr int kWideWidth = 1280;
// High enough for factor 2, where the last line ends at 90 + 2 x 436 = 962, but not for factor 3,
// where it would end at 1398.
constexpr int kWideHeight = 1000;

class TextScaleTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    EnsureWindowSize(kWideWidth, kWideHeight);
  }
  void TearDown() override {
    // The factors are global and the other tests measure at factor 1, so they are put back after
    // each test.
    textOverlay.scale = 1;
    textOverlay.messageScale = 1;
    startChoices.textScale = 1;
  }
};

struct MagnifyCase {
  float size;
  int scale;
};

void PrintTo(const MagnifyCase& c, std::ostream* os) { *os << c.size << " x" << c.scale; }

class MagnifiedGlyphTest : public TextScaleTest, public testing::WithParamInterface<MagnifyCase> {};

// Draws the same string at factor 1 and at the given factor and compares glyph by glyph. Distances
// are taken from kX because the caller's x is not multiplied.
TEST_P(MagnifiedGlyphTest, EachGlyphIsItsFactorOneSelfTimesTheFactorOnWholePixels) {
  const MagnifyCase& c = GetParam();
  constexpr int16_t kX = 5;
  constexpr int16_t kY = 600;
  const auto draw = [&] { textOverlay.DrawString("Ab c?", kX, kY, c.size); };
  textOverlay.scale = 1;
  const std::vector<Glyph> plain = GlyphsOf(draw);
  textOverlay.scale = c.scale;
  const std::vector<Glyph> scaled = GlyphsOf(draw);
  // Five characters, of which the space draws nothing.
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_EQ(scaled.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "glyph " << i);
    // The step is cut first and multiplied afterwards. Size 18 at factor 8 moves 8 x 8 = 64 pixels
    // per glyph, where cutting last would give 64.8 and drift away from the plain text.
    EXPECT_EQ(scaled[i].left - kX, c.scale * (plain[i].left - kX));
    EXPECT_EQ(scaled[i].width, c.scale * plain[i].width);
    EXPECT_EQ(scaled[i].height, c.scale * plain[i].height);
    EXPECT_EQ(scaled[i].bottom, plain[i].bottom) << "the caller's y is the glyphs' bottom edge";
    EXPECT_EQ(scaled[i].left, std::trunc(scaled[i].left));
    EXPECT_EQ(scaled[i].width, std::trunc(scaled[i].width));
    EXPECT_EQ(scaled[i].code, plain[i].code);
    EXPECT_EQ(scaled[i].s0, plain[i].s0);
    EXPECT_EQ(scaled[i].t0, plain[i].t0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MagnifiedGlyphTest,
                         testing::Values(MagnifyCase{18, 2}, MagnifyCase{18, 3},
                                         MagnifyCase{18, 8}, MagnifyCase{20, 2},
                                         MagnifyCase{20, 8}, MagnifyCase{30, 2},
                                         MagnifyCase{30, 4}, MagnifyCase{60, 2},
                                         MagnifyCase{60, 4}));

TEST_F(TextScaleTest, MessageRowPlacesScaleWithTheText) {
  textOverlay.scale = 2;
  elapsedMs = 1000;
  std::vector<TextRun> runs = RunsOf([] { textOverlay.ShowMessage("Reset"); });
  ASSERT_EQ(runs.size(), 1u);
  // At factor 2 the size 20, x 10 and y 25 of the message row all double.
  EXPECT_EQ(runs[0].size, 40.0f);
  EXPECT_EQ(runs[0].glyphs[0].left, 20.0f);
  EXPECT_EQ(runs[0].bottom, static_cast<float>(kWideHeight - 50));
  EXPECT_EQ(textOverlay.messageX, 20);
  EXPECT_EQ(textOverlay.messageY, 50);

  runs = RunsOf([] { textOverlay.ShowFrameRate(30); });
  ASSERT_EQ(runs.size(), 1u);
  // The distance from the right edge doubles too, from 120 to 240, so the wider text still fits.
  EXPECT_EQ(DecodeRun(runs[0], kWideWidth - 240), " 30 Frame/Sec");
  EXPECT_EQ(runs[0].bottom, static_cast<float>(kWideHeight - 50));

  glEnable(GL_TEXTURE_3D + 0x7000);  // an invalid enum: one error to show
  runs = RunsOf([] { textOverlay.ShowGlError(); });
  ASSERT_EQ(runs.size(), 1u);
  // The error line starts at a share of the window, 512 of 1280, which the factor leaves alone.
  EXPECT_EQ(runs[0].glyphs[0].left, static_cast<float>(kWideWidth * 2 / 5));
  EXPECT_EQ(runs[0].size, 40.0f);
  EXPECT_EQ(runs[0].bottom, static_cast<float>(kWideHeight - 50));
  EXPECT_STREQ(textOverlay.messageText, "Reset");
}

// Shown at factor 1, the message is remembered at (10, 25). Redrawn at factor 3 it has to appear
// at (30, 75) with size 60, so the remembered place is converted and not used as it stands.
TEST_F(TextScaleTest, MessageShownBeforeTheFactorChangesMovesWithIt) {
  elapsedMs = 0;
  textOverlay.ShowMessage("Reset");
  textOverlay.scale = 3;
  const std::vector<TextRun> runs = RunsOf([] { textOverlay.RedrawMessage(); });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].size, 60.0f);
  EXPECT_EQ(runs[0].glyphs[0].left, 30.0f);
  EXPECT_EQ(runs[0].bottom, static_cast<float>(kWideHeight - 75));
}

TEST_F(TextScaleTest, TitleAtTwiceItsSizeTremblesTwiceAsFar) {
  textOverlay.scale = 2;
  phase[17] = phase[18] = 0.0;  // the wobble's sine at 0: its middle
  SeedRandom(SeedWithJumps(false, false));
  const std::vector<TextRun> runs = RunsOf([] { DrawTitle("Gravimorph", 128, 300, 60.0f, 1.0f); });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].size, 120.0f);
  EXPECT_EQ(runs[0].glyphs[0].left, 128.0f);
  // The step at size 60 is 27 pixels, doubled to 54.
  EXPECT_EQ(runs[0].glyphs[1].left - runs[0].glyphs[0].left, 54.0f);
  phase[17] = phase[18] = 3.14159265358979 / 80.0;  // the sine's top: half a glyph
  // The first title used up draws, so the generator goes back to a seed without jumps.
  SeedRandom(SeedWithJumps(false, false));
  const std::vector<TextRun> moved = RunsOf([] { DrawTitle("Gravimorph", 128, 300, 60.0f, 1.0f); });
  ASSERT_EQ(moved.size(), 1u);
  // The offset is 30 x 2 = 60 at the top of the sine. A sine a hair below 1 is cut to 59, hence
  // the tolerance of one pixel.
  EXPECT_NEAR(moved[0].glyphs[0].left, 128.0f + 60.0f, 1.0f);
  EXPECT_NEAR(moved[0].bottom, kWideHeight - 300 - 60.0f, 1.0f);
}

TEST_F(TextScaleTest, HelpScreenAtTheAutomaticFactorHasEveryLineAtItsScaledPlace) {
  // Height allows 2, as 90 + 2 x 436 = 962 is within 1000, and so does width, as 2 x 511 = 1022 is
  // within 1280.
  ASSERT_EQ(LargestFittingTextScale(kWideWidth, kWideHeight), 2);
  startChoices.textScale = kTextScaleAuto;
  ApplyTextScale();
  ASSERT_EQ(textOverlay.scale, 2);
  const int top = static_cast<int>(kWideHeight * 0.09);
  const std::vector<TextRun> runs = RunsOf([] { DrawHelpScreen(); });
  ASSERT_EQ(runs.size(), static_cast<size_t>(kHelpLineCount));
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "line " << i + 1);
    const bool heading = i == 0;
    const int step = heading ? 13 : 8;
    EXPECT_EQ(runs[i].size, heading ? 60.0f : 36.0f);
    EXPECT_EQ(runs[i].bottom, static_cast<float>(kWideHeight - (top + 2 * kHelpLines[i].below)));
    EXPECT_EQ(runs[i].glyphs[0].left,
              static_cast<float>(2 * ((heading ? 20 : 30) + kHelpLines[i].indent * step)));
  }
  glClear(GL_COLOR_BUFFER_BIT);
  DrawHelpScreen();
  const PixelBox box = LitBox(ReadRgb(kWideWidth, kWideHeight), kWideWidth, kWideHeight);
  ASSERT_TRUE(box.any);
  // The heading is 60 high at factor 2, and its lower edge is at the top margin.
  EXPECT_EQ(box.top, top - 60);
  EXPECT_EQ(box.bottom, top + 2 * 436);
  EXPECT_LE(box.right, kWideWidth);

  // One step larger and the last lines fall off the window.
  textOverlay.scale = 3;
  EXPECT_LT(RunsOf([] { DrawHelpScreen(); }).size(), static_cast<size_t>(kHelpLineCount));
}

TEST_F(TextScaleTest, AutomaticFactorFollowsTheWindowAndAGivenOneStays) {
  startChoices.textScale = kTextScaleAuto;
  ApplyTextScale();
  EXPECT_EQ(textOverlay.scale, 2);
  // Only the recorded size changes, not the real window; that is enough because nothing is drawn
  // here.
  windowWidth = 640;
  windowHeight = 480;
  ApplyTextScale();
  EXPECT_EQ(textOverlay.scale, 1);
  startChoices.textScale = 5;
  ApplyTextScale();
  // Factor 5 is far too large for 640 x 480 and is kept all the same: the fit limits the automatic
  // choice only.
  EXPECT_EQ(textOverlay.scale, 5);
}

struct FitCase {
  int width, height;
  int scale;
};

// Needs no window, as the result depends on the two numbers alone. At 2560 x 1440 factor 3 just
// fits, ending at 129 + 1308 = 1437. At 7680 x 4320 factor 9 would fit too, ending at 4312, so the
// result of 8 shows the upper limit.
TEST(LargestFittingTextScale, TheHelpScreensHeightAndWidthDecide) {
  const FitCase cases[] = {
      {640, 480, 1},    {1280, 720, 1},  {1920, 1080, 2}, {2560, 1440, 3},
      {3840, 2160, 4},  {7680, 4320, 8}, {15360, 8640, 8},
      // Line 2's last glyph ends 511 pixels across at factor 1.
      {1022, 1080, 2},  {1021, 1080, 1}, {1000, 4320, 1},
      // Not even factor 1 fits: still 1.
      {320, 200, 1},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(LargestFittingTextScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
  }
}

}  // namespace
