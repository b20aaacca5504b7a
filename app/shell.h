#pragma once
#include <csignal>

// What every shell shares: the stop signals, the frame cap and following the
// window's size.

// SIGTERM, SIGINT and SIGHUP only raise this flag, so the loop can end the
// program between frames with its GL objects released. Installed first thing
// in main, once, so that a stop during start-up ends the program with 0 as
// well.
extern volatile std::sig_atomic_t stopRequested;
void InstallStopSignals();

// Sleeps until `fd` has something to read or a stop signal has come. The
// handler also writes to a pipe that this waits on beside `fd`, so a signal
// that lands just before the sleep, or on another of the process's threads
// (the GL driver's), still ends it. The caller checks `stopRequested` and
// whatever input its library has already queued before it calls this.
void WaitForInputOrStop(int fd);

// At most `maxFps` frames a second (0: no limit): sleeps what is left of the
// current frame's share, measured from the previous call; not at all once a
// stop was requested.
void PaceFrame(int maxFps);

// Records the window's new size and draws into all of it. A window larger
// than the GL driver's largest viewport is refused: false, nothing changed.
bool FollowWindowSize(int width, int height);
