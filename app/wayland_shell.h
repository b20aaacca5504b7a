#pragma once
// The Wayland shell: one layer-shell surface on one output, drawn with EGL
// in a desktop OpenGL context, as a live wallpaper behind the windows or as
// a screen saver over them. Wayland has no root window to draw into, and
// compositors built on wlroots (and KDE's) offer this protocol instead.

struct CommandLine;

// The whole Wayland process: connects, draws on the compositor's frame
// callbacks until a stop signal, the surface's end, the compositor's end or
// the overlay's exit fade, then releases everything and ends by that signal
// or exits with 0. With no display, no layer-shell protocol or a compositor
// that does not answer within a few seconds it says which and exits with 1.
[[noreturn]] void RunWaylandShell(const CommandLine& commandLine);
