#pragma once
// The Windows shell: a Win32 window drawn with WGL, as the stand-alone
// program gravimorph.exe and as the screen saver gravimorph.scr, which
// Windows starts full screen on every monitor (/s) or inside the preview of
// its Screen Saver Settings (/p).

#include <string>

struct CommandLine;

// Where the programs' messages go: the console they were started from,
// when there is one, or else a message box shown as the process ends.
// Called first thing, before anything is written.
void RouteMessagesToConsoleOrBox();

// The command-line options that name the X11 or Wayland world; empty when
// every option given makes sense on Windows, else the one line that says
// which does not.
std::string OptionRefusedOnWindows(const CommandLine& commandLine);

// The stand-alone program: full screen at first, or the 512 x 512 window
// with --window, with the GLUT window's controls; ends the process.
[[noreturn]] void RunWin32Window(const CommandLine& commandLine);

// The screen saver over one monitor, the first one Windows lists or the
// `monitor`th (from 0); a saver started with `watchedProcess` (a process
// id, 0 for none) ends when that process ends. Over more than one monitor
// the first process starts one more of itself for each other monitor, and
// all end together, on a key, a click or a move of the mouse.
[[noreturn]] void RunWin32Saver(const CommandLine& commandLine, int monitor,
                                unsigned long watchedProcess);

// The screen saver in a child window filling the client area of `parent`
// (the Screen Saver Settings' preview); ends when the parent goes.
[[noreturn]] void RunWin32Preview(const CommandLine& commandLine, void* parent);

// For the frame renderer (tools/render_frames.cpp): a borderless window of
// exactly width x height at the top left of the first monitor, its context
// current and `windowShell` set to the stand-alone window's, which takes its
// events and shows its frames; the frames' clock is the renderer's own.
void OpenWin32FrameWindow(int width, int height);
