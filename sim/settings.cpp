/*
 * Puts the settings, random seed, clear colour, fade and pause back to their starting values in
 * one call.
 */
#include "sim/settings.h"

#include <GL/gl.h>

#include "sim/random.h"
#include "state/frame.h"

int paused = 0;

SimSettings::~SimSettings() {}

namespace {
void RestoreDefaults(SimSettings& s) {
  s.fieldOfView = 110;
  s.letterbox = 0;
  s.tessellation = 30;
  s.universeOn = 1;
  s.clearEachFrame = 1;
  s.spotlightsOn = 0;
  s.texturesOn = 1;
  s.polygonMode = 0;
  s.textureOption = 2;
  s.fpsClockOn = 0;
  s.universeRotateSpeed = 1.0f;
  s.universeMoveSpeed = 1.0f;
  s.cameraZ = 0.0f;
  s.objectSize = 1.0f;
  s.mainSpeed = 1.0f;
  s.arrowY = 1.0f;
  s.lightRotateSpeed = 1.0f;
}
}  // namespace

void ResetSettings() {
  // Equal clock readings here give equal random sequences afterwards.
  SeedRandom(elapsedMs);
  // Needs a current GL context.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  RestoreDefaults(simSettings);
  fadeLevel = 1.0f;
  paused = 0;
}
