/*
 * Defines the shared frame values with what they hold before the first frame.
 */
#include "state/frame.h"

int64_t counterFrequency = 0;
int64_t counterStart = 0;
uint32_t elapsedMs = 0;

float timeSec = 0.0f;
double prevTimeSec = 0.0;
float frameDt = 0.0f;
int frameCount = 0;
int framesPerSecond = 30;
double nextFpsTime = 1.0;
float fadeLevel = 1.0f;
