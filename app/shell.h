#pragma once
#include <csignal>
#include <cstdint>
#include <string>

// What every shell shares: the stop signals, the frame cap and following the
// window's size. What differs by platform is in a file per platform beside
// this one: stop_signals_posix.cpp or stop_signals_windows.cpp, and
// frame_sleep_posix.cpp or frame_sleep_windows.cpp.

// A stop only raises this flag, so the loop can end the program between
// frames with its GL objects released. On POSIX systems SIGTERM, SIGINT and
// SIGHUP stop; on Windows the console's Ctrl+C, Ctrl+Break and closing.
// Installed first thing in main, once, so that a stop during start-up ends
// the program the same way.
extern volatile std::sig_atomic_t stopRequested;
void InstallStopSignals();

// Ends the process once everything is released. After a stop signal it ends
// by that same signal, as the parent that sent it expects of a program that
// caught it to clean up; otherwise, and on Windows, it exits with `status`.
[[noreturn]] void EndProcess(int status);

#ifdef _WIN32
// The Windows shells' wait: the manual-reset event that a stop sets and
// nothing resets, a HANDLE handed out as void* so that no header below the
// shells needs windows.h. A message loop waits on it beside its messages
// (MsgWaitForMultipleObjects with QS_ALLINPUT) and looks at `stopRequested`
// when it wakes. Null before InstallStopSignals, or when the event could not
// be made: then only the flag tells of a stop.
void* StopEvent();
#else
// The POSIX shells' wait: sleeps until `fd` has something to read or a stop
// signal has come. The handler also writes to a pipe that this waits on
// beside `fd`, so a signal that lands just before the sleep, or on another of
// the process's threads (the GL driver's), still ends it. The caller checks
// `stopRequested` and whatever input its library has already queued before
// it calls this. With a `timeoutMs` of 0 or more it returns after that long
// at the latest.
void WaitForInputOrStop(int fd, int timeoutMs = -1);
// The same wait on several descriptors: sleeps until any of the `count` in
// `fds` has something to read or has hung up, or a stop signal has come.
void WaitForInputsOrStop(const int* fds, int count, int timeoutMs = -1);

// A signal that, like a stop, wakes the waits above and raises `raised`,
// but ends nothing: the process acts on it between frames. Installed with
// the signal blocked, it is unblocked here, so one that came before is
// delivered now.
void InstallWakingSignal(int signal, volatile std::sig_atomic_t& raised);

// SIGTERM, SIGINT and SIGHUP. A process that starts another holds them from
// before its fork to the exec (app/wayland_supervisor.cpp): a stop that came in
// between would run the handler the child inherited and be lost with it at
// the exec, where held it stays pending until InstallStopSignals, which
// unblocks them, has installed the new program's handler.
sigset_t StopSignalSet();
#endif

// Sleeps until the frame clock's counter (state/clock.h) reads `until`; a
// stop that comes meanwhile ends the sleep early. Returns at once when that
// reading has passed.
void SleepUntilCounter(int64_t until);

// At most `maxFps` frames a second (0: no limit): sleeps what is left of the
// current frame's share, measured from the previous call; not at all once a
// stop was requested.
void PaceFrame(int maxFps);

// Records the window's new size and draws into as much of it as the GL
// driver's largest viewport reaches. A window that the driver cannot show at
// all is refused: false, nothing changed, and from then on WindowRefusal
// says why in one line.
bool FollowWindowSize(int width, int height);
const std::string& WindowRefusal();
