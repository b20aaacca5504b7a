#pragma once
// The one run that every shell goes through, and its frame: the start-up
// checks, the clock, Init and the start options; then, over and over, the
// window system's events, whether anyone can see the window, the clock's
// reading, DrawFrame, showing the frame and the frame cap; and the end, which
// releases the GL objects before the shell releases what it made. A shell
// fills the loop's part of its WindowShell (state/window.h) and calls these.

#include <string>

struct CommandLine;

// Before the shell opens its window.
void BeginRun();
// Once the window exists and `windowShell` is set: starts the clock, runs
// Init and applies the command line's start options. `defaultMaxFps` is the
// shell's frame cap where neither --max-fps nor -delay is given (0: none),
// lowered on a software renderer (DefaultFrameCap in command_line.h).
void StartRun(const CommandLine& commandLine, int defaultMaxFps);

// The whole loop, for a shell that owns its event loop; ends the process.
[[noreturn]] void RunFrameLoop();

// The loop's steps, for a shell whose toolkit runs the loop and calls back.
// Ends the run when a stop signal has come, or when the window has taken a
// size that the GL driver cannot show (status 1, and one line that says so).
void EndRunIfStoppedOrRefused();
// Whether a frame is to be drawn now. While no one can see the window, a
// fade-out ends the run at once, as it would have ended; a held button
// still holds it at its start.
bool FrameWanted();
// One frame on the clock's new reading, shown and paced; the frame that ends
// the exit fade ends the run instead.
void DrawAndShowFrame();

// Releases the GL objects, then lets the shell release what it made, and
// ends the process by the stop signal that came, or else with the status the
// shell gives (EndProcess in shell.h).
[[noreturn]] void EndRun(int status);

// Before Init: says in one line on standard error what stopped the start,
// and ends the process with `status`.
[[noreturn]] void FailStart(int status, const std::string& message);
// The same, with the status of every failure (kFailureStatus).
[[noreturn]] void FailStart(const std::string& message);

// For the shells that learn the window's size from their own events and have
// no controls or cursor for Init to set up.
int RecordedWindowWidth();
int RecordedWindowHeight();
void DoNothing();
// The release of a shell that made nothing to let go of: `status` as it is.
int DoNothing(int status);
