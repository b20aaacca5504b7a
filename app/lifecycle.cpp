#include "app/lifecycle.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/run_state.h"
#include "overlay/help.h"
#include "overlay/text.h"
#include "overlay/title.h"
#include "resources/textures.h"
#include "scene/particles.h"
#include "scene/stars.h"
#include "scene/view.h"
#include "scene/vortex.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"
#include "state/window.h"

static_assert(kAnnouncementSize == kTextBufferSize,
              "a confirmation must be cut where the message line cuts it");

namespace {
constexpr double kReseedChance = 0.0001;
constexpr float kLongestStep = 0.1f;
constexpr float kStandInStep = 0.05f;
constexpr float kFadePerSecond = 0.5f;
constexpr float kFadeEnd = 0.1f;
constexpr double kStarRotationRate = 0.01;
constexpr double kStarRotationScale = 720.0;
constexpr double kStarRotationOffset = -360.0;

void SetFixedGlState() {
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 30);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glAlphaFunc(GL_GREATER, 0.0f);
  glDisable(GL_DITHER);
}

void DrawTurningStars() {
  glPushMatrix();
  glRotatef(static_cast<float>(SampleOscillator(1, kStarRotationRate, kStarRotationScale,
                                                kStarRotationOffset)),
            0.0f, 1.0f, 0.0f);
  glRotatef(static_cast<float>(SampleOscillator(2, kStarRotationRate, kStarRotationScale,
                                                kStarRotationOffset)),
            1.0f, 0.0f, 0.0f);
  glRotatef(static_cast<float>(SampleOscillator(3, kStarRotationRate, kStarRotationScale,
                                                kStarRotationOffset)),
            0.0f, 0.0f, 1.0f);
  starField.DrawStars();
  glPopMatrix();
}

// Frames still to be cleared at the start of a run with trails.
int pendingStartClears = 0;

void ClearIfDue() {
  const bool clearingAfterHelp = pendingHelpClears > 0;
  if (clearingAfterHelp) pendingHelpClears -= 1;
  const bool clearingAtStart = pendingStartClears > 0;
  if (clearingAtStart) pendingStartClears -= 1;
  if (simSettings.clearEachFrame || clearingAfterHelp || clearingAtStart) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

void DrawLitVortex() {
  if (simSettings.spotlightsOn) glEnable(GL_LIGHTING);
  DrawVortex();
  if (simSettings.spotlightsOn) glDisable(GL_LIGHTING);
}
}  // namespace

StartChoices startChoices;

bool PreInit() { return true; }

void PreInitOrExit() {
  if (PreInit()) return;
  printf("App returned false on PreInit(), we shouldn't really continue.\n");
  exit(0);
}

void InitOrExit() {
  if (Init()) return;
  printf("App failed to initialize.\n");
  exit(0);
}

void ClearTheFirstFrames() { pendingStartClears = kHelpClearFrames; }

void HandTexturesToTheirUsers() {
  particleSystem.particleTexture = textureTable[kSmokeSlot];
  textOverlay.fontTexture = textureTable[kFontSlot];
}

void KeyCallback(unsigned char key, int x, int y) {
  HandleKey(key, x, y);
  if (const char* confirmation = TakeAnnouncement()) textOverlay.ShowMessage(confirmation);
}

void SpecialKeyCallback(int key, int x, int y) {
  HandleSpecialKey(key, x, y);
  if (const char* confirmation = TakeAnnouncement()) textOverlay.ShowMessage(confirmation);
}

bool Init() {
  pendingStartClears = 0;
  // The reset also sets the clear colour.
  ResetSettings();
  if (startChoices.seed) SeedRandom(*startChoices.seed);
  windowShell->installControlsAndEnterStartMode();
  SetupView();
  SetFixedGlState();
  InitOscillators(OSCILLATOR_COUNT);
  glEnable(GL_POINT_SMOOTH);
  starField.BuildStars(STAR_COUNT, STAR_OUTER_SIZE, STAR_INNER_SIZE);
  LoadTextures();
  HandTexturesToTheirUsers();
  ApplyTextScale();
  // A screen saver's user cannot press the key: any key ends the saver.
  if (windowShell->greetsWithHelpHint) textOverlay.ShowMessage("Press ? key for Help Screen");
  windowShell->hideCursor();
  return true;
}

void Shutdown() {
  starField.ReleaseStars();
  ReleaseTextures();
}

void ApplyTextScale() {
  if (startChoices.textScale != kTextScaleAuto) {
    textOverlay.scale = startChoices.textScale;
    return;
  }
  // The fit depends on the window's size alone, so a frame works it out
  // again only after the size has changed.
  FittedTextScale& fitted = run.fittedTextScale;
  if (windowWidth != fitted.width || windowHeight != fitted.height) {
    fitted.width = windowWidth;
    fitted.height = windowHeight;
    fitted.scale =
        LargestFittingTextScale(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
  }
  textOverlay.scale = fitted.scale;
}

void MaybeReseedRandom() {
  if (RandomUnit(1.0) < kReseedChance) SeedRandom(elapsedMs);
}

void AdvanceFrameTime() {
  const double t = static_cast<double>(elapsedMs) * 0.001;
  timeSec = static_cast<float>(t);
  frameDt = static_cast<float>(t - prevTimeSec);
  // A step backwards (the millisecond clock wrapping) is as unusable as a
  // stall, so it counts as the same stand-in step.
  if (frameDt > kLongestStep || frameDt < 0.0f) frameDt = kStandInStep;
  prevTimeSec = timeSec;
}

void CountFrameRate() {
  // The next reading is never more than a second ahead unless the clock has
  // wrapped; then it is due a second from now, not in 49 days.
  if (nextFpsTime > timeSec + 1.0) nextFpsTime = timeSec + 1.0;
  frameCount += 1;
  if (timeSec >= nextFpsTime) {
    nextFpsTime += 1.0;
    framesPerSecond = frameCount;
    frameCount = 0;
  }
}

void ApplyQuitRequest() {
  if (quitRequested) StartExitFade();
  FinishReadingQuitRequest();
}

bool AdvanceExitFade() {
  if (fadeLevel >= 1.0f) return false;
  fadeLevel -= frameDt * kFadePerSecond;
  return fadeLevel < kFadeEnd;
}

void DrawTitleIfStarting() {
  if (timeSec >= kTitleSeconds) return;
  const int16_t x = static_cast<int16_t>(static_cast<int>(windowWidth * 0.1));
  const int16_t y = static_cast<int16_t>(static_cast<int>(windowHeight * 0.2));
  const float alpha = static_cast<float>(1.0 - std::sqrt(timeSec / kTitleSeconds));
  DrawTitle(GetAppTitle(), x, y, kTitleSize, alpha);
}

bool DrawFrame() {
  ApplyTextScale();
  MaybeReseedRandom();
  AdvanceFrameTime();
  if (!paused) UpdateOscillators(OSCILLATOR_COUNT, frameDt, simSettings);
  CountFrameRate();
  SetupView();
  MoveCamera();
  ClearIfDue();
  if (simSettings.universeOn) DrawTurningStars();
  DrawLitVortex();
  if (textOverlay.messageExpiry != 0.0) textOverlay.RedrawMessage();
  if (simSettings.fpsClockOn) textOverlay.ShowFrameRate(framesPerSecond);
  if (helpVisible) DrawHelpScreen();
  ApplyQuitRequest();
  // The frame that ends the fade goes no further: the shell that owns the
  // window ends the run, releasing what it made after Shutdown.
  if (AdvanceExitFade()) return false;
  DrawTitleIfStarting();
  textOverlay.ShowGlError();
  return true;
}
