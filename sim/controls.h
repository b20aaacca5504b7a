#pragma once

extern int helpVisible;
extern int quitRequested;
extern int fullScreen;
extern int letterboxPhase;
// A press of the left button that no frame has read yet, and whether its
// release has come meanwhile: that release waits for the frame, so that a
// click whose press and release arrive together still starts the fade.
extern int pressUnread;
extern int releaseHeldBack;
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

// The key, special-key and mouse codes the controls take, as GLUT delivers
// them; every other shell translates its window system's into these.
inline constexpr unsigned char kEscapeKey = 27;
// A key that is none of the special keys below, which no control takes.
inline constexpr int kNoSpecialKey = 0;
inline constexpr int kKeyLeft = 100;
inline constexpr int kKeyUp = 101;
inline constexpr int kKeyRight = 102;
inline constexpr int kKeyDown = 103;
inline constexpr int kLeftButton = 0;
inline constexpr int kButtonDown = 0;
inline constexpr int kButtonUp = 1;

// The controls change the settings and flags only; the window follows
// `fullScreen` on the shell's next idle pass, and a control's confirmation
// waits in TakeAnnouncement for the caller to put on the message line.
void HandleKey(unsigned char key, int x, int y);
void HandleSpecialKey(int key, int x, int y);
void HandleMouse(int button, int state, int x, int y);
void HandleOptionKey(unsigned char key);
// Called by the frame once it has read `quitRequested`: a release held back
// for it now takes effect.
void FinishReadingQuitRequest();

inline constexpr int kAnnouncementSize = 80;
// The confirmation of the last control handled, once; nullptr when that
// control confirms nothing or it has already been taken.
const char* TakeAnnouncement();

// Forces clearing on, closes the help screen and starts the exit fade, as
// Escape or a click does.
void StartExitFade();
