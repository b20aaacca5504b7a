#pragma once
// The Wayland shell: the stand-alone program's window, an xdg-shell
// toplevel that every Wayland compositor offers, and the wallpaper and the
// overlay, one layer-shell surface per output drawn with EGL in a desktop
// OpenGL context, behind the windows or over them. Wayland has no root
// window to draw into, and compositors built on wlroots (and KDE's) offer
// this protocol instead. The runs and their WindowShell tables are here; the
// connection, the input, the surfaces, EGL and the supervisor of the
// drawing processes are in the other app/wayland_*.{h,cpp} files.

#include <string>

struct CommandLine;

// The wallpaper or the overlay on Wayland. In the process the user started:
// supervises one drawing process per output (app/wayland_supervisor.h). In
// a drawing process: connects, draws on the compositor's frame callbacks
// until a stop signal, the surface's end, the compositor's end or the
// overlay's exit fade, then releases everything and ends by that signal or
// exits with 0. With no display, no layer-shell protocol or a compositor
// that does not answer within a few seconds it says which and exits with 1.
[[noreturn]] void RunOnEveryOutput(const CommandLine& commandLine);

// Why the stand-alone program has no Wayland window, in one line.
struct NoWaylandWindow {
  std::string reason;
  // The compositor took the connection but did not answer within the start's
  // time limit: the user, who waited for its window, is told so even where
  // an X11 window opens instead.
  bool unanswered = false;
};

// The stand-alone program as an xdg-shell window of its own, full screen at
// first, with the GLUT window's controls. Returns only where no compositor
// took the connection, or one took it and did not answer within a few
// seconds, with everything of the connection let go; otherwise runs as a
// drawing process does and ends the process, with 0 after the exit fade.
NoWaylandWindow RunWaylandWindow(const CommandLine& commandLine);
