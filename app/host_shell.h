#pragma once
// The screen-saver shell: draws into a window that another program made
// (xscreensaver's full-screen window or its settings dialog's preview) with
// Xlib and GLX, since freeglut can only draw into windows it created itself.

struct CommandLine;

// The whole host-mode process: finds the window, draws until a stop signal
// or the window's end, then releases everything and ends by that signal or
// exits with 0.
[[noreturn]] void RunHostShell(const CommandLine& commandLine);
