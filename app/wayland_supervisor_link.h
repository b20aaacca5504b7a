#pragma once
// The drawing process's link to its supervisor (app/wayland_supervisor.cpp):
// the mark in the environment that makes a process a drawing process and
// tells it its output, and the socket and signal by which the overlay's
// exit fade goes from one output to all. Both sides read their half of the
// agreement from here.

#include <csignal>
#include <cstdint>

// Marks a drawing process and tells it, as "FD GLOBAL NAME", the socket to
// its supervisor, the output to draw on and the supervisor's process name.
// Taken out of the environment at once, so that nothing the drawing process
// starts inherits it.
inline constexpr const char* kDrawingProcessVariable = "GRAVIMORPH_DRAWING_PROCESS";
// What a drawing process sends when the user came back on its output.
inline constexpr char kExitFadeByte = 'f';
// What the supervisor sends the others then.
inline constexpr int kExitFadeSignal = SIGUSR1;

// True where a supervisor started this process: the socket and the output
// are taken from the environment, and the supervisor's fade signal is heard.
bool JoinSupervisor();

// In a drawing process: the compositor's number of the output it draws on;
// 0 in any other process.
uint32_t DrawnOutputGlobal();

// The overlay's first sign of the user on this output: the supervisor tells
// the other outputs' drawing processes, so that all fade together.
void TellSupervisorOfExitFade();

// True once the supervisor has told this drawing process that the user
// came back on another output.
bool SupervisorAskedForExitFade();
