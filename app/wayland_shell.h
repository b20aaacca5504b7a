#pragma once
// The Wayland shell: one layer-shell surface on one output, drawn with EGL
// in a desktop OpenGL context, as a live wallpaper behind the windows or as
// a screen saver over them. Wayland has no root window to draw into, and
// compositors built on wlroots (and KDE's) offer this protocol instead.
// Its other surface is the stand-alone program's own window, an xdg-shell
// toplevel, which every Wayland compositor offers.

#include <cstdint>
#include <string>
#include <vector>

struct CommandLine;

// The whole Wayland process: connects, draws on the compositor's frame
// callbacks until a stop signal, the surface's end, the compositor's end or
// the overlay's exit fade, then releases everything and ends by that signal
// or exits with 0. With no display, no layer-shell protocol or a compositor
// that does not answer within a few seconds it says which and exits with 1.
[[noreturn]] void RunWaylandShell(const CommandLine& commandLine);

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
// seconds, with everything of the connection let go; otherwise runs as
// RunWaylandShell does and ends the process, with 0 after the exit fade.
NoWaylandWindow RunWaylandWindow(const CommandLine& commandLine);

// What the supervisor of the drawing processes (app/wayland_outputs.cpp)
// learns of the compositor's outputs, on a connection of its own that
// makes no surface.
struct WaylandOutputSeen {
  // The output's number among the compositor's globals, which a drawing
  // process finds it by; the same for every client.
  uint32_t global;
  std::string name;
};
// Connects and lists the globals and the outputs' names as RunWaylandShell
// does, and fails as it does.
void WatchWaylandOutputs();
// The outputs the compositor has now whose names have come.
std::vector<WaylandOutputSeen> DescribedWaylandOutputs();
// Handles what the compositor sent, without waiting; false once the
// connection has ended.
bool TakeOutputEvents();
// The connection to wait on, everything asked of it sent.
int FlushedWaylandFd();
// Raises `answered` once the compositor has handled all asked before.
void AskForWaylandAnswer(bool& answered);
// Lets go of the connection: `status`, or 1 after a protocol error.
int ReleaseOutputWatch(int status);
