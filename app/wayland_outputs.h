#pragma once
// Every output of a Wayland compositor at once. The process the user starts
// watches the compositor's outputs and runs this same program once per
// output it draws on, as xscreensaver runs a saver per screen: each drawing
// process draws one whole picture of its own, at its output's size and
// scale, with the simulation's single state, and the supervisor starts one
// for an output plugged in later and ends the one whose output goes.

#include <cstdint>

struct CommandLine;

// The wallpaper or the overlay on Wayland. In the process the user started:
// supervises the drawing processes until the end, which it shares with them
// (a stop signal ends them all; the overlay ends with 0 once all have faded;
// a drawing process's failure ends the rest with its status). In a drawing
// process: draws on its one output.
[[noreturn]] void RunOnEveryOutput(const CommandLine& commandLine);

// In a drawing process: the compositor's number of the output it draws on;
// 0 in any other process.
uint32_t DrawnOutputGlobal();

// The overlay's first sign of the user on this output: the supervisor tells
// the other outputs' drawing processes, so that all fade together.
void TellSupervisorOfExitFade();

// True once the supervisor has told this drawing process that the user
// came back on another output.
bool SupervisorAskedForExitFade();
