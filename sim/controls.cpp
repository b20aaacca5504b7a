#include "sim/controls.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdlib>

#include "app/lifecycle.h"
#include "app/objects.h"
#include "sim/oscillators.h"

int helpVisible = 0;
int quitRequested = 0;
int fullScreen = 1;
int letterboxPhase = 0;
int pendingHelpClears = 0;

namespace {
constexpr int kFieldOfViewStep = 2;
constexpr int kLetterboxTurn = -5;
constexpr float kCameraZStep = 0.1f;
constexpr float kFadeStart = 0.999f;

void Toggle(int& flag) { flag = !flag; }

void Announce(int flag, const char* onText, const char* offText) {
  textOverlay.ShowMessage(flag ? onText : offText);
}

// Multiplies a speed or size and keeps it inside the bounds, so a long run of
// presses can neither reach zero nor overflow.
void Scale(float& field, double factor, const char* format) {
  const double scaled = field * factor;
  field = static_cast<float>(std::clamp(scaled, static_cast<double>(kFactorFieldMin),
                                        static_cast<double>(kFactorFieldMax)));
  textOverlay.ShowMessage(format, static_cast<double>(field));
}

void StepCameraZ(float step) {
  simSettings.cameraZ += step;
  textOverlay.ShowMessage("CameraZ: %4.2f\n", static_cast<double>(simSettings.cameraZ));
}

void WidenFieldOfView() {
  int& fov = simSettings.fieldOfView;
  fov = fov < kFieldOfViewMax ? fov + kFieldOfViewStep : kFieldOfViewMax;
  textOverlay.ShowMessage("FOV: %3.0f Degrees\n", static_cast<double>(fov));
}

void NarrowFieldOfView() {
  int& fov = simSettings.fieldOfView;
  fov = fov > kFieldOfViewMin ? fov - kFieldOfViewStep : kFieldOfViewMin;
  textOverlay.ShowMessage("FOV: %3.0f Degrees\n", static_cast<double>(fov));
}

void StepTessellation(int step) {
  int& tess = simSettings.tessellation;
  tess = std::clamp(tess + step, kTessellationMin, kTessellationMax);
  textOverlay.ShowMessage("Tesselation: %d\n", tess);
}

void StepLetterbox() {
  if (std::abs(letterboxPhase) != simSettings.letterbox) letterboxPhase = simSettings.letterbox;
  letterboxPhase = letterboxPhase == kLetterboxTop ? kLetterboxTurn : letterboxPhase + 1;
  simSettings.letterbox = std::abs(letterboxPhase);
  textOverlay.ShowMessage("Letterbox: %d", simSettings.letterbox);
}

void StartExitFade() {
  simSettings.clearEachFrame = 1;
  helpVisible = 0;
  fadeLevel = kFadeStart;
}

// With trails on nothing clears the buffers, so the closing help text would
// stay burnt into the picture. Clearing from here would empty only the back
// buffer, and a swap that exchanges buffers would bring the text back every
// other frame, so the next two frames clear instead: one for each buffer.
void ToggleHelp() {
  Toggle(helpVisible);
  if (!helpVisible && !simSettings.clearEachFrame) pendingHelpClears = kHelpClearFrames;
}

// Set while the window has left full screen and still waits for its
// windowed size.
int windowedSizePending = 0;

// The window follows the flag on the next idle pass, so that two presses
// handled in one pass of the main loop cancel out instead of asking freeglut
// twice for a switch it would perform once.
void ToggleFullScreen() { Toggle(fullScreen); }

void ResetSimulation() {
  ResetSettings();
  InitOscillators(OSCILLATOR_COUNT);
  textOverlay.ShowMessage("Reset");
}

void CyclePolygonMode() {
  int& mode = simSettings.polygonMode;
  mode = mode == 2 ? 0 : mode + 1;
  static const char* const kNames[] = {"PolyMode 1/3: Polygons", "PolyMode 2/3: Lines",
                                       "PolyMode 3/3: Points"};
  textOverlay.ShowMessage(kNames[mode]);
}
}  // namespace

void HandleKey(unsigned char key, int, int) {
  SimSettings& s = simSettings;
  switch (key) {
    case 27: StartExitFade(); break;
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
  textOverlay.ShowMessage(kNames[option]);
}

void HandleSpecialKey(int key, int, int) {
  SimSettings& s = simSettings;
  switch (key) {
    case GLUT_KEY_LEFT: Scale(s.mainSpeed, kDecreaseFactor, "Main Speed: %4.2f\n"); break;
    case GLUT_KEY_RIGHT: Scale(s.mainSpeed, kIncreaseFactor, "Main Speed: %4.2f\n"); break;
    case GLUT_KEY_UP: Scale(s.arrowY, kIncreaseFactor, "ArrowY: %4.2f\n"); break;
    case GLUT_KEY_DOWN: Scale(s.arrowY, kDecreaseFactor, "ArrowY: %4.2f\n"); break;
    default: break;
  }
}

void ApplyWindowMode() {
  const bool windowIsFullScreen = glutGet(GLUT_FULL_SCREEN) != 0;
  if (fullScreen && !windowIsFullScreen) {
    windowedSizePending = 0;
    glutFullScreen();
  } else if (!fullScreen && windowIsFullScreen) {
    // Leaving full screen makes freeglut restore the size from before it;
    // asked for in the same pass, 512 x 512 would lose to that restore, so it
    // is asked for on the next pass.
    glutLeaveFullScreen();
    windowedSizePending = 1;
  } else if (!fullScreen && windowedSizePending) {
    windowedSizePending = 0;
    glutReshapeWindow(kWindowedSize, kWindowedSize);
  }
}

void HandleMouse(int button, int state, int, int) {
  if (button != GLUT_LEFT_BUTTON) return;
  quitRequested = state == GLUT_DOWN ? 1 : 0;
}
