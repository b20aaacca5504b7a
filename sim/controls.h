#pragma once

extern int helpVisible;
extern int quitRequested;
extern int fullScreen;
extern int letterboxPhase;
// Frames still to be cleared after the help screen closed over trails.
extern int pendingHelpClears;
inline constexpr int kHelpClearFrames = 2;

inline constexpr double kDecreaseFactor = 0.9;
inline constexpr double kIncreaseFactor = 1.111111;
// The factor keys stop here, far beyond any useful value, so no field can run
// off to zero or infinity.
inline constexpr float kFactorFieldMin = 0.001f;
inline constexpr float kFactorFieldMax = 1000.0f;

inline constexpr int kWindowedSize = 512;

inline constexpr int kFieldOfViewMin = 10;
inline constexpr int kFieldOfViewMax = 178;
inline constexpr int kTessellationMin = 3;
inline constexpr int kTessellationMax = 40;
inline constexpr int kLetterboxTop = 6;

void HandleKey(unsigned char key, int x, int y);
void HandleSpecialKey(int key, int x, int y);
void HandleMouse(int button, int state, int x, int y);
void HandleOptionKey(unsigned char key);
// Brings the real window in step with `fullScreen`: full screen, or a
// 512 x 512 window once freeglut has left full screen. The shell calls it on
// every idle pass of the main loop.
void ApplyWindowMode();
