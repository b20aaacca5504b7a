#pragma once
// Putting the program's state back to a fresh start between tests, so that
// one test's frames, keys and messages do not leak into the next.
#include <cstdint>

// The frame driver's timers and fade, at the values the program starts with.
void ResetFrameTimers();

// Everything a frame reads apart from GL and the textures, as a fresh run
// has it: the clock at startMs, the settings reset (which seeds the generator
// with that clock), the run flags, the frame timers, the funnel's scroll, an
// empty particle pool and no message; the run's own state (app/run_state.h),
// no start choices, and the images read from the working directory with no
// problem said yet.
void ResetRunState(uint32_t startMs = 0);
