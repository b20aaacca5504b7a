#include "sim/controls.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/frame.h"

int helpVisible = 0;
int quitRequested = 0;
int fullScreen = 1;
int letterboxPhase = 0;
int pressUnread = 0;
int releaseHeldBack = 0;
int pendingHelpClears = 0;

namespace {
constexpr int kFieldOfViewStep = 2;
constexpr int kLetterboxTurn = -5;
constexpr float kCameraZStep = 0.1f;
constexpr float kFadeStart = 0.999f;

char announcement[kAnnouncementSize];
bool announcementPending = false;

void Toggle(int& flag) { flag = !flag; }

void AnnounceText(const char* text) {
  snprintf(announcement, sizeof announcement, "%s", text);
  announcementPending = true;
}

// Formats a control's confirmation with its field's new value, as the message
// line's own formatting would.
[[gnu::format(printf, 1, 2)]] void AnnounceValue(const char* format, ...) {
  va_list value;
  va_start(value, format);
  vsnprintf(announcement, sizeof announcement, format, value);
  va_end(value);
  announcementPending = true;
}

void Announce(int flag, const char* onText, const char* offText) {
  AnnounceText(flag ? onText : offText);
}

// Multiplies a speed or size and keeps it inside the bounds, so a long run of
// presses can neither reach zero nor overflow.
void Scale(float& field, double factor, const char* format) {
  const double scaled = field * factor;
  field = static_cast<float>(std::clamp(scaled, static_cast<double>(kFactorFieldMin),
                                        static_cast<double>(kFactorFieldMax)));
  AnnounceValue(format, static_cast<double>(field));
}

void StepCameraZ(float step) {
  simSettings.cameraZ += step;
  AnnounceValue("CameraZ: %4.2f\n", static_cast<double>(simSettings.cameraZ));
}

void WidenFieldOfView() {
  int& fov = simSettings.fieldOfView;
  fov = fov < kFieldOfViewMax ? fov + kFieldOfViewStep : kFieldOfViewMax;
  AnnounceValue("FOV: %3.0f Degrees\n", static_cast<double>(fov));
}

void NarrowFieldOfView() {
  int& fov = simSettings.fieldOfView;
  fov = fov > kFieldOfViewMin ? fov - kFieldOfViewStep : kFieldOfViewMin;
  AnnounceValue("FOV: %3.0f Degrees\n", static_cast<double>(fov));
}

void StepTessellation(int step) {
  int& tess = simSettings.tessellation;
  tess = std::clamp(tess + step, kTessellationMin, kTessellationMax);
  AnnounceValue("Tesselation: %d\n", tess);
}

void StepLetterbox() {
  if (std::abs(letterboxPhase) != simSettings.letterbox) letterboxPhase = simSettings.letterbox;
  letterboxPhase = letterboxPhase == kLetterboxTop ? kLetterboxTurn : letterboxPhase + 1;
  simSettings.letterbox = std::abs(letterboxPhase);
  AnnounceValue("Letterbox: %d", simSettings.letterbox);
}

// With trails on nothing clears the buffers, so the closing help text would
// stay burnt into the picture. Clearing from here would empty only the back
// buffer, and a swap that exchanges buffers would bring the text back every
// other frame, so the next two frames clear instead: one for each buffer.
// Reopened before they have run, the help screen is over the picture again
// and the clears still owed would wipe the trails under it: they are dropped.
void ToggleHelp() {
  Toggle(helpVisible);
  if (helpVisible) {
    pendingHelpClears = 0;
  } else if (!simSettings.clearEachFrame) {
    pendingHelpClears = kHelpClearFrames;
  }
}

// The window follows the flag on the next idle pass, so that two presses
// handled in one pass of the main loop cancel out instead of asking freeglut
// twice for a switch it would perform once.
void ToggleFullScreen() { Toggle(fullScreen); }

void ResetSimulation() {
  ResetSettings();
  InitOscillators(OSCILLATOR_COUNT);
  AnnounceText("Reset");
}

void CyclePolygonMode() {
  int& mode = simSettings.polygonMode;
  mode = mode == 2 ? 0 : mode + 1;
  static const char* const kNames[] = {"PolyMode 1/3: Polygons", "PolyMode 2/3: Lines",
                                       "PolyMode 3/3: Points"};
  AnnounceText(kNames[mode]);
}
}  // namespace

void StartExitFade() {
  simSettings.clearEachFrame = 1;
  helpVisible = 0;
  fadeLevel = kFadeStart;
}

const char* TakeAnnouncement() {
  if (!announcementPending) return nullptr;
  announcementPending = false;
  return announcement;
}

void HandleKey(unsigned char key, int, int) {
  SimSettings& s = simSettings;
  announcementPending = false;
  switch (key) {
    case kEscapeKey: StartExitFade(); break;
    case ' ': Toggle(s.clearEachFrame); break;
    case '(': Scale(s.lightRotateSpeed, kDecreaseFactor, "Light Rotate Speed: %4.2f\n"); break;
    case ')': Scale(s.lightRotateSpeed, kIncreaseFactor, "Light Rotate Speed: %4.2f\n"); break;
    case '+': Scale(s.universeMoveSpeed, kIncreaseFactor, "Movement Speed: %4.2f\n"); break;
    case '_': Scale(s.universeMoveSpeed, kDecreaseFactor, "Movement Speed: %4.2f\n"); break;
    case '-': Scale(s.universeRotateSpeed, kDecreaseFactor, "Rotate Speed: %4.2f\n"); break;
    case '=': Scale(s.universeRotateSpeed, kIncreaseFactor, "Rotate Speed: %4.2f\n"); break;
    case '[': Scale(s.objectSize, kDecreaseFactor, "Object Size: %4.2f\n"); break;
    case ']': Scale(s.objectSize, kIncreaseFactor, "Object Size: %4.2f\n"); break;
    case ',': WidenFieldOfView(); break;
    case '.': NarrowFieldOfView(); break;
    case '<': StepTessellation(-1); break;
    case '>': StepTessellation(+1); break;
    case '{': StepCameraZ(-kCameraZStep); break;
    case '}': StepCameraZ(kCameraZStep); break;
    case '/':
    case '?': ToggleHelp(); break;
    case 'C':
    case 'c':
      Toggle(s.fpsClockOn);
      Announce(s.fpsClockOn, "Frame/Second Clock On", "Frame/Second Clock Off");
      break;
    case 'F':
    case 'f': ToggleFullScreen(); break;
    case 'L':
    case 'l': StepLetterbox(); break;
    case 'P':
    case 'p':
      Toggle(paused);
      Announce(paused, "Pause Camera Motion", "Continue Camera Motion");
      break;
    case 'R':
    case 'r': ResetSimulation(); break;
    case 'S':
    case 's':
      Toggle(s.spotlightsOn);
      Announce(s.spotlightsOn, "SpotLights On", "SpotLights Off");
      break;
    case 'T':
    case 't':
      Toggle(s.texturesOn);
      Announce(s.texturesOn, "Textures On", "Textures Off");
      break;
    case 'U':
    case 'u':
      Toggle(s.universeOn);
      Announce(s.universeOn, "Universe On", "Universe Off");
      break;
    case 'W':
    case 'w': CyclePolygonMode(); break;
    default: break;
  }
  HandleOptionKey(key);
}

void HandleOptionKey(unsigned char key) {
  if (key != 'O' && key != 'o') return;
  int& option = simSettings.textureOption;
  option = option == 2 ? 0 : option + 1;
  static const char* const kNames[] = {"Option 0/2: Flame", "Option 1/2: Cloud",
                                       "Option 2/2: Random Color Cloud"};
  AnnounceText(kNames[option]);
}

void HandleSpecialKey(int key, int, int) {
  SimSettings& s = simSettings;
  announcementPending = false;
  switch (key) {
    case kKeyLeft: Scale(s.mainSpeed, kDecreaseFactor, "Main Speed: %4.2f\n"); break;
    case kKeyRight: Scale(s.mainSpeed, kIncreaseFactor, "Main Speed: %4.2f\n"); break;
    case kKeyUp: Scale(s.arrowY, kIncreaseFactor, "ArrowY: %4.2f\n"); break;
    case kKeyDown: Scale(s.arrowY, kDecreaseFactor, "ArrowY: %4.2f\n"); break;
    default: break;
  }
}

void HandleMouse(int button, int state, int, int) {
  if (button != kLeftButton) return;
  if (state == kButtonDown) {
    quitRequested = 1;
    pressUnread = 1;
    releaseHeldBack = 0;
  } else if (pressUnread) {
    releaseHeldBack = 1;
  } else {
    quitRequested = 0;
  }
}

void FinishReadingQuitRequest() {
  pressUnread = 0;
  if (!releaseHeldBack) return;
  releaseHeldBack = 0;
  quitRequested = 0;
}
