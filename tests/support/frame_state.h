#pragma once

#include "app/lifecycle.h"

// Puts the frame driver's timers and fade back to the values the program
// starts with, so one test's frames do not leak into the next.
inline void ResetFrameTimers() {
  timeSec = 0.0f;
  prevTimeSec = 0.0;
  frameDt = 0.0f;
  frameCount = 0;
  framesPerSecond = 30;
  nextFpsTime = 1.0;
  fadeLevel = 1.0f;
}
