#include "tests/support/program_state.h"

#include "app/lifecycle.h"
#include "app/run_state.h"
#include "overlay/text.h"
#include "resources/textures.h"
#include "scene/particles.h"
#include "scene/vortex.h"
#include "sim/controls.h"
#include "sim/settings.h"
#include "state/frame.h"

void ResetFrameTimers() {
  timeSec = 0.0f;
  prevTimeSec = 0.0;
  frameDt = 0.0f;
  frameCount = 0;
  framesPerSecond = 30;
  nextFpsTime = 1.0;
  fadeLevel = 1.0f;
}

void ResetRunState(uint32_t startMs) {
  elapsedMs = startMs;
  ResetSettings();
  ResetFrameTimers();
  paused = 0;
  helpVisible = 0;
  quitRequested = 0;
  pressUnread = 0;
  releaseHeldBack = 0;
  letterboxPhase = 0;
  pendingHelpClears = 0;
  funnelTexScroll = 0.0f;
  for (Particle& p : particleSystem.pool) p.active = 0;
  // The run's frame cap, schedule, refusal and fitted text scale, the start
  // choices and where the images come from, with the problems already said.
  run = RunState{};
  startChoices = StartChoices{};
  imageSource = ImageSource{};

  textOverlay.messageX = 0;
  textOverlay.messageY = 0;
  textOverlay.rememberText = 1;
  textOverlay.messageExpiry = 0.0;
  for (float& c : textOverlay.color) c = 1.0f;
  textOverlay.messageText[0] = '\0';
  textOverlay.scale = 1;
  textOverlay.messageScale = 1;
}
