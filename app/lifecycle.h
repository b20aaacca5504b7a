#pragma once

extern float timeSec;
extern double prevTimeSec;
extern float frameDt;
extern int frameCount;
extern int framesPerSecond;
extern double nextFpsTime;
extern float fadeLevel;

bool Init();
bool DrawFrame();
void Shutdown();

// Steps of DrawFrame, callable one by one.
void MaybeReseedRandom();
void AdvanceFrameTime();
void CountFrameRate();
void ApplyQuitRequest();
// Lowers the fade level; true once the fade has run out and the program must end.
bool AdvanceExitFade();
void DrawTitleIfStarting();
