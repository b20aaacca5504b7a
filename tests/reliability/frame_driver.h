// Shared driver for the reliability tests: runs the real Init and DrawFrame
// in the test window with the clock under the test's control, and checks
// what must hold after every frame whatever happened before it.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/gl_state.h"

namespace reliability {

inline constexpr int64_t kNanosecondsPerMillisecond = 1000000;
inline constexpr int64_t kFrameStepNs = 33333333;  // 1/30 s, a realistic frame

// Runs the program's Init once per test executable, with the data folder as
// working directory, then gives the window the requested size (Init asks for
// full screen, which the tests do not want).
void StartProgram(int width, int height);

// The start of most reliability tests: the program in a 64 x 64 window from a
// fresh run state, GL's error watch on and nothing pending. False if the
// context cannot watch for errors.
bool StartFreshRun();

// Puts everything a frame reads back to a fresh start: settings, flags,
// oscillators, particle pool, frame timers, message line, and the count of
// fades called off.
void ResetRunState();

// Simulated performance counter. It sets counterFrequency and counterStart so
// that the first reading is startMs into the run, and computes elapsedMs the
// way the display callback does.
class SimulatedCounter {
 public:
  explicit SimulatedCounter(uint64_t startMs);
  // Moves the counter on and takes the frame's clock reading.
  void Advance(int64_t nanoseconds);
  int64_t Now() const { return now_; }

 private:
  int64_t now_;
};

// Makes the program look as if it had run steadily at 30 frames a second up
// to the counter's current reading: the previous frame one step back, the
// frame rate just taken, the funnel's turn and texture scroll as far on as
// such a run takes them; no particles and no message left from before.
void PrepareSteadyRun();

// One display callback's worth of work: DrawFrame and the buffer swap. The exit
// fade would end the process, so a fade that has run most of its course is
// called off (as a reset would) and the number of such fades is counted.
void DrawOneFrame();
int FadesCalledOff();

// The support layer's DrainGlErrors (every pending GL error, in the order GL
// reports them), under the name the reliability tests have called it by.
using ::DrainGlErrors;

// The frame fetches and draws one pending error itself, so errors raised
// inside a frame are caught through GL's debug output as they happen.
// False if the context offers no debug output.
bool WatchGlErrors();
// The error messages GL raised since the last call.
std::vector<std::string> TakeRaisedGlErrors();

// Descriptions of every value that is out of its range or not finite:
// settings, flags, frame timers, camera, oscillators, particles, message line.
std::vector<std::string> StateViolations();

// Descriptions of non-finite entries of the projection and model-view
// matrices and of a negative viewport size.
std::vector<std::string> MatrixViolations();

// Resident memory of this process, in bytes, from /proc/self/statm.
uint64_t ResidentBytes();
// False under AddressSanitizer, whose quarantine holds on to freed memory so
// that the resident size says nothing about leaks.
bool ResidentBytesTellLeaks();
// Bytes the allocator has handed out and not had back: the C allocator's
// count over all arenas, or the sanitizer's own count in a sanitizer build.
uint64_t HeapInUseBytes();

// Live particles, and how many were born and retired, counted by watching
// the pool's slots change from one frame to the next.
struct PoolWatch {
  int births = 0;
  int deaths = 0;
  int fewestLive = 1 << 30;
  int mostLive = 0;
  void Observe();

 private:
  bool primed_ = false;
  std::vector<int> active_;
  std::vector<float> birth_;
};

std::string Join(const std::vector<std::string>& lines);

// Everything wrong after a frame, one line each, or nothing: GL errors raised
// inside it or left pending, values out of range, matrices not finite.
std::string FrameProblems();

}  // namespace reliability
