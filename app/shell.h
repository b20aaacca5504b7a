#pragma once
#include <csignal>
#include <cstdint>

// What both shells share: the window size, the frame clock and the seam
// through which the drawing code reaches whichever shell owns the window.

extern uint32_t windowWidth;
extern uint32_t windowHeight;
extern int64_t counterFrequency;
extern int64_t counterStart;
extern uint32_t elapsedMs;
extern int preInitFullScreen;

// The few things Init and the text overlay need from the window's owner. The
// GLUT shell makes and owns its window; the host shell draws into a window
// that a screen saver made and that only the saver may take input from.
struct WindowShell {
  // Installs the controls and brings the window to its starting mode.
  void (*takeInputAndScreen)();
  void (*hideCursor)();
  int (*currentWidth)();
  int (*currentHeight)();
  // Whether the first message invites the user to open the help screen.
  bool greetsWithHelpHint;
};
extern const WindowShell glutWindowShell;
extern const WindowShell* windowShell;

bool PreInit();
const char* GetAppTitle();
// The two start-up checks every shell makes: each prints its message and
// ends the process with 0 when its step fails.
void PreInitOrExit();
void InitOrExit();
void StartClock();
// Reads the counter into elapsedMs; each frame does this once, first.
void ReadFrameClock();

// SIGTERM, SIGINT and SIGHUP only raise this flag, so the loop can end the
// program between frames with its GL objects released.
extern volatile std::sig_atomic_t stopRequested;
void InstallStopSignals();

// At most `maxFps` frames a second (0: no limit): sleeps what is left of the
// current frame's share, measured from the previous call.
void PaceFrame(int maxFps);
