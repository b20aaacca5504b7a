// The lifecycle: what Init leaves behind, the order in which one DrawFrame
// draws, pause, clearing versus trails, and the exit fade to the end of the
// process.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/glut_shell.h"
#include "app/lifecycle.h"
#include "overlay/text.h"
#include "resources/textures.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "scene/vortex.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/clock.h"
#include "state/frame.h"
#include "tests/gl_ui/ui_support.h"
#include "tests/support/gl_state.h"
#include "tests/support/gl_window.h"

namespace {

class FrameTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    if (textureCount == 0) InDirectory(GRAVIMORPH_DATA_DIR, [] { LoadTextures(); });
    if (starField.displayList == kNoDisplayList) {
      starField.BuildStars(STAR_COUNT, STAR_OUTER_SIZE, STAR_INNER_SIZE);
    }
    InitOscillators(OSCILLATOR_COUNT);
    DrainGlErrors();
  }
};

// What one frame drew, in order: S stars, V the vortex, M message line,
// F frame rate, H help screen, T title, E GL error; repeats collapsed.
std::string DrawingOrder(const std::vector<FeedbackItem>& items) {
  std::string order;
  for (const FeedbackItem& item : items) {
    char label = 'V';
    if (item.token == GL_POINT_TOKEN) {
      label = 'S';
    } else if (IsGlyphQuad(item)) {
      const Glyph g = GlyphFrom(item);
      if (g.height == 60.0f) {
        label = 'T';
      } else if (g.height != 20.0f) {
        label = 'H';
      } else {
        // The message starts at 10, the error line at 256, the rate at 520.
        label = g.left < 256 ? 'M' : (g.left < 529 ? 'E' : 'F');
      }
    }
    if (order.empty() || order.back() != label) order += label;
  }
  return order;
}

std::vector<TextRun> RunsOfSize(const std::vector<FeedbackItem>& items, float size) {
  std::vector<TextRun> runs;
  for (const TextRun& run : TextRunsIn(GlyphsIn(items))) {
    if (run.size == size) runs.push_back(run);
  }
  return runs;
}

// ---------------------------------------------------------------- Init

TEST_F(UiTest, InitPreparesStateTexturesAndTheFirstMessage) {
  ReleaseTextures();
  textureCount = 0;
  elapsedMs = 0;
  glEnable(GL_DITHER);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  std::vector<FeedbackItem> drawn;
  bool ok = false;
  InDirectory(GRAVIMORPH_DATA_DIR, [&] { drawn = CaptureFeedback([&] { ok = Init(); }); });
  ASSERT_TRUE(ok);

  // Textures, in their slots, and the two copies.
  ASSERT_EQ(textureCount, 5);
  for (int slot = 0; slot < 5; ++slot) {
    EXPECT_TRUE(glIsTexture(textureTable[slot])) << "slot " << slot;
    for (int other = 0; other < slot; ++other) EXPECT_NE(textureTable[slot], textureTable[other]);
  }
  EXPECT_EQ(textOverlay.fontTexture, textureTable[0]);
  EXPECT_EQ(particleSystem.particleTexture, textureTable[1]);

  // The first message, drawn at once while the clock reads 0.
  EXPECT_STREQ(textOverlay.messageText, "Press ? key for Help Screen");
  EXPECT_EQ(textOverlay.messageX, 10);
  EXPECT_EQ(textOverlay.messageY, 25);
  EXPECT_DOUBLE_EQ(textOverlay.messageExpiry, 3.0);
  const std::vector<TextRun> runs = TextRunsIn(GlyphsIn(drawn));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DecodeRun(runs[0], 10), "Press ? key for Help Screen");

  // Settings reset, the stars compiled, the fixed GL state.
  EXPECT_EQ(simSettings.fieldOfView, 110);
  EXPECT_EQ(simSettings.textureOption, 2);
  EXPECT_EQ(fadeLevel, 1.0f);
  EXPECT_TRUE(glIsList(starField.displayList));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
  EXPECT_FALSE(glIsEnabled(GL_DITHER));
  EXPECT_EQ(GlInteger(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK);
  EXPECT_EQ(GlInteger(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
  EXPECT_EQ(GlInteger(GL_LIGHT_MODEL_LOCAL_VIEWER), 1);
  GLfloat shininess[2] = {0, 0};
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess[0]);
  glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess[1]);
  EXPECT_EQ(shininess[0], 30.0f);
  EXPECT_EQ(shininess[1], 30.0f);
  EXPECT_EQ(GlInteger(GL_SHADE_MODEL), GL_SMOOTH);
  EXPECT_EQ(GlInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GlInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(GlInteger(GL_UNPACK_ALIGNMENT), 1);
  EXPECT_EQ(TextureEnvMode(), GL_MODULATE);
  for (GLenum cap : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT7}) EXPECT_FALSE(glIsEnabled(cap));
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0] + clear[1] + clear[2], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);

  // The reset seeded the generator with the clock's 0 and the oscillators
  // took the first draws from it.
  std::array<double, OSCILLATOR_COUNT> phases{};
  for (int i = 0; i < OSCILLATOR_COUNT; ++i) phases[i] = phase[i];
  SeedRandom(0);
  InitOscillators(OSCILLATOR_COUNT);
  for (int i = 1; i < OSCILLATOR_COUNT; ++i) EXPECT_EQ(phases[i], phase[i]) << "oscillator " << i;

  // Full screen, with the cursor hidden.
  EXPECT_TRUE(WaitForWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)));
  EXPECT_EQ(glutGet(GLUT_WINDOW_CURSOR), GLUT_CURSOR_NONE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------- one frame

TEST_F(FrameTest, OneFrameDrawsSceneThenMessageRateHelpTitleAndError) {
  textOverlay.ShowMessage("Press ? key for Help Screen");
  simSettings.fpsClockOn = 1;
  helpVisible = 1;
  elapsedMs = 1000;
  glEnable(0xFFFF);  // one pending GL error for the last step
  const std::vector<FeedbackItem> items = CaptureFeedback([] { EXPECT_TRUE(DrawFrame()); });
  EXPECT_EQ(DrawingOrder(items), "SVMFHTE");
  const std::vector<TextRun> errors = RunsOfSize(items, 20.0f);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(DecodeRun(errors[2], 256), "OpenGL Error: invalid enumerant");
  EXPECT_STREQ(textOverlay.messageText, "Press ? key for Help Screen");
}

TEST_F(FrameTest, AFrameOnItsOwnRaisesNoGlError) {
  elapsedMs = 500;
  textOverlay.ShowMessage("Reset");
  simSettings.fpsClockOn = 1;
  helpVisible = 1;
  simSettings.spotlightsOn = 1;
  const std::vector<FeedbackItem> items = CaptureFeedback([] { DrawFrame(); });
  EXPECT_EQ(DrawingOrder(items), "SVMFHT");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "lighting is on only while the vortex is drawn";
}

// No light source is ever enabled, so with spotlights on GL lights the vortex
// by the global ambient term alone: a fifth of each colour, alpha kept. The
// stars are drawn before lighting goes on.
TEST_F(FrameTest, SpotlightsLightTheVortexByTheAmbientTermAlone) {
  const auto frameWith = [](int spotlightsOn) {
    // The same frame twice: the oscillators keep their speeds between
    // frames, so they stand still here.
    ResetProgramState();
    InitOscillators(OSCILLATOR_COUNT);
    paused = 1;
    // The colour material that Init sets up for the whole run.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    simSettings.spotlightsOn = spotlightsOn;
    elapsedMs = 7000;  // past the title: the frame draws no text
    return CaptureFeedback([] { DrawFrame(); });
  };
  const std::vector<FeedbackItem> unlit = frameWith(0);
  const std::vector<FeedbackItem> lit = frameWith(1);
  ASSERT_EQ(lit.size(), unlit.size());
  const float ambient = 0.2f;  // GL's default light-model ambient
  int colouredVertices = 0;
  for (size_t i = 0; i < lit.size(); ++i) {
    ASSERT_EQ(lit[i].vertices.size(), unlit[i].vertices.size()) << "item " << i;
    const float scale = lit[i].token == GL_POINT_TOKEN ? 1.0f : ambient;
    for (size_t k = 0; k < lit[i].vertices.size(); ++k) {
      const FeedbackVertex& on = lit[i].vertices[k];
      const FeedbackVertex& off = unlit[i].vertices[k];
      ASSERT_NEAR(on.r, off.r * scale, 1e-5) << "item " << i << " vertex " << k;
      ASSERT_NEAR(on.g, off.g * scale, 1e-5) << "item " << i << " vertex " << k;
      ASSERT_NEAR(on.b, off.b * scale, 1e-5) << "item " << i << " vertex " << k;
      ASSERT_EQ(on.a, off.a) << "item " << i << " vertex " << k;
      if (scale != 1.0f && off.r + off.g + off.b > 0.3f) ++colouredVertices;
    }
  }
  EXPECT_GT(colouredVertices, 100) << "the funnel must show colour for the light to change";
}

TEST_F(FrameTest, TheRateLineShowsTheCountTakenInTheSameFrame) {
  simSettings.fpsClockOn = 1;
  for (uint32_t ms : {250u, 500u, 750u}) {
    elapsedMs = ms;
    DrawFrame();
  }
  EXPECT_EQ(framesPerSecond, 30) << "no rate is taken before the first second";
  elapsedMs = 1000;
  const std::vector<FeedbackItem> items = CaptureFeedback([] { DrawFrame(); });
  EXPECT_EQ(framesPerSecond, 4);
  const std::vector<TextRun> runs = RunsOfSize(items, 20.0f);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DecodeRun(runs[0], 520), "  4 Frame/Sec");
}

TEST_F(FrameTest, TheFrameThatSeesTheQuitRequestStillDrawsTheHelpScreen) {
  helpVisible = 1;
  simSettings.clearEachFrame = 0;
  quitRequested = 1;
  elapsedMs = 7000;  // past the title
  prevTimeSec = 6.95;
  std::vector<FeedbackItem> items = CaptureFeedback([] { DrawFrame(); });
  EXPECT_EQ(DrawingOrder(items), "SVH");
  EXPECT_EQ(helpVisible, 0);
  EXPECT_EQ(simSettings.clearEachFrame, 1);
  EXPECT_FLOAT_EQ(fadeLevel, 0.999f - frameDt * 0.5f);
  elapsedMs += 50;
  items = CaptureFeedback([] { DrawFrame(); });
  EXPECT_EQ(DrawingOrder(items), "SV");
}

// ---------------------------------------------------------------- pause

struct PauseCase {
  const char* name;
  int paused;
};

class PauseTest : public FrameTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, PauseFreezesOnlyTheOscillators) {
  paused = GetParam().paused;
  fadeLevel = 0.9f;
  elapsedMs = 1000;
  DrawFrame();
  std::array<double, OSCILLATOR_COUNT> before{};
  for (int i = 0; i < OSCILLATOR_COUNT; ++i) before[i] = phase[i];
  std::array<double, 16> cameraBefore{};
  glGetDoublev(GL_MODELVIEW_MATRIX, cameraBefore.data());
  const float scrollBefore = funnelTexScroll;
  const int framesBefore = frameCount;
  const float fadeBefore = fadeLevel;

  elapsedMs = 1050;
  const std::vector<FeedbackItem> items = CaptureFeedback([] { DrawFrame(); });

  int moved = 0;
  for (int i = 0; i < OSCILLATOR_COUNT; ++i) moved += phase[i] != before[i];
  std::array<double, 16> cameraAfter{};
  glGetDoublev(GL_MODELVIEW_MATRIX, cameraAfter.data());
  if (paused) {
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(cameraAfter == cameraBefore) << "the camera stands still";
  } else {
    EXPECT_EQ(moved, OSCILLATOR_COUNT);
    EXPECT_FALSE(cameraAfter == cameraBefore);
  }
  // The rest of the frame goes on either way.
  EXPECT_EQ(DrawingOrder(items), "SVT");
  EXPECT_NE(funnelTexScroll, scrollBefore);
  EXPECT_EQ(frameCount, framesBefore + 1);
  EXPECT_LT(fadeLevel, fadeBefore);
}

INSTANTIATE_TEST_SUITE_P(States, PauseTest,
                         testing::Values(PauseCase{"Running", 0}, PauseCase{"Paused", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- clearing

struct ClearCase {
  const char* name;
  int clearEachFrame;
  uint8_t red;  // what remains below the letterbox of an earlier red frame
};

class ClearTest : public FrameTest, public testing::WithParamInterface<ClearCase> {};

TEST_P(ClearTest, ClearsEachFrameUnlessTrailsAreOn) {
  const ClearCase& c = GetParam();
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  simSettings.clearEachFrame = c.clearEachFrame;
  // The lower letterbox band lies outside the scene's viewport: only a clear reaches it.
  simSettings.letterbox = 6;
  elapsedMs = 7000;
  DrawFrame();
  uint8_t rgb[3];
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(320, 50, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  EXPECT_EQ(rgb[0], c.red);
  EXPECT_EQ(rgb[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ClearTest,
                         testing::Values(ClearCase{"Clearing", 1, 0}, ClearCase{"Trails", 0, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- exit fade

TEST_F(FrameTest, FadeRunsOutOnTheThirtySixthFrameOfFiftyMilliseconds) {
  frameDt = 0.05f;
  quitRequested = 1;
  int frames = 0;
  bool end = false;
  while (!end && frames < 100) {
    ++frames;
    ApplyQuitRequest();
    end = AdvanceExitFade();
    quitRequested = 0;  // released after the first frame
  }
  EXPECT_TRUE(end);
  EXPECT_EQ(frames, 36) << "0.999 falls by 0.025 a frame and ends below 0.1";
  EXPECT_LT(fadeLevel, 0.1f);
}

TEST_F(FrameTest, AResetDuringTheFadeKeepsTheProgramRunning) {
  KeyCallback(27, 0, 0);
  frameDt = 0.05f;
  EXPECT_FALSE(AdvanceExitFade());
  EXPECT_LT(fadeLevel, 1.0f);
  KeyCallback('r', 0, 0);
  EXPECT_EQ(fadeLevel, 1.0f);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(AdvanceExitFade());
  EXPECT_EQ(fadeLevel, 1.0f);
}

TEST_F(FrameTest, AFadeAboveItsEndDrawsTheWholeFrame) {
  fadeLevel = 0.2f;
  elapsedMs = 1050;
  prevTimeSec = 1.0;
  glEnable(0xFFFF);
  bool result = false;
  const std::vector<FeedbackItem> items = CaptureFeedback([&] { result = DrawFrame(); });
  EXPECT_TRUE(result);
  EXPECT_EQ(DrawingOrder(items), "SVTE");
  EXPECT_FLOAT_EQ(fadeLevel, 0.2f - frameDt * 0.5f);
}

// Filled by the frame that ends the fade; read by the exit handler below.
std::vector<GLfloat> lastFrame(1 << 21);

void ReportLastFrame() {
  const int count = glRenderMode(GL_RENDER);
  const std::vector<FeedbackItem> items = ParseFeedback(lastFrame.data(), count < 0 ? 0 : count);
  const std::string order = DrawingOrder(items);
  const bool released =
      starField.displayList == kNoDisplayList && textureCount == 5 && !glIsTexture(textureTable[0]);
  std::fprintf(stderr, "order=%s pending=%d released=%d\n", order.c_str(),
               glGetError() == GL_INVALID_ENUM, released);
}

// The frame stops where the fade runs out and says so; the shell that owns
// the window ends the run.
TEST_F(FrameTest, TheFrameThatEndsTheFadeStopsThereAndReturnsFalse) {
  fadeLevel = 0.11f;
  elapsedMs = 1050;  // a 50 ms step takes the fade to 0.085
  prevTimeSec = 1.0;
  bool result = true;
  const std::vector<FeedbackItem> items = CaptureFeedback([&] { result = DrawFrame(); });
  EXPECT_FALSE(result);
  EXPECT_EQ(DrawingOrder(items), "SV");
  EXPECT_NE(starField.displayList, kNoDisplayList) << "releasing is the run's end, not the frame's";
}

// The stand-alone road from the display callback: the clock, the frame, and
// at the fade's end Shutdown and exit with 0, the frame never swapped.
TEST_F(FrameTest, TheFrameThatEndsTheFadeShutsDownAndExitsWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fadeLevel = 0.11f;
        StartClock();
        counterStart -= counterFrequency * 1050 / 1000;  // a 50 ms step takes the fade to 0.085
        prevTimeSec = 1.0;
        glEnable(0xFFFF);
        glFeedbackBuffer(static_cast<GLsizei>(lastFrame.size()), GL_3D_COLOR_TEXTURE,
                         lastFrame.data());
        glRenderMode(GL_FEEDBACK);
        std::atexit(ReportLastFrame);
        DisplayCallback();
        std::fprintf(stderr, "DisplayCallback returned\n");
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "order=SV pending=1 released=1");
}

}  // namespace
