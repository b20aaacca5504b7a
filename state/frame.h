#pragma once
#include <cstdint>

// The values of the current frame that every floor reads: the clock's
// readings, what the frame driver derives from them, and the exit fade.
extern int64_t counterFrequency;
extern int64_t counterStart;
extern uint32_t elapsedMs;

extern float timeSec;
extern double prevTimeSec;
extern float frameDt;
extern int frameCount;
extern int framesPerSecond;
extern double nextFpsTime;
extern float fadeLevel;
