#pragma once
// Every output of a Wayland compositor at once. The process the user starts
// watches the compositor's outputs and runs this same program once per
// output it draws on, as xscreensaver runs a saver per screen: each drawing
// process draws one whole picture of its own, at its output's size and
// scale, with the simulation's single state, and the supervisor starts one
// for an output plugged in later and ends the one whose output goes. It
// talks to the compositor through app/wayland_connection.h, on a connection
// that makes no surface, and to its drawing processes through
// app/wayland_supervisor_link.h.

struct CommandLine;

// The wallpaper or the overlay in the process the user started: supervises
// the drawing processes until the end, which it shares with them (a stop
// signal ends them all; the overlay ends with 0 once all have faded; a
// drawing process's failure ends the rest with its status).
[[noreturn]] void SuperviseOutputs(const CommandLine& commandLine);
