/*
 * Runs the program's own start-up and drawing code one frame at a time on a simulated clock, and
 * reports broken state as lines of text. StartFreshRun comes first: it makes the window, resets
 * the globals and installs the callback that gathers GL errors. A SimulatedCounter then sets the
 * program's clock, DrawOneFrame draws at that time, and FrameProblems gathers the GL errors and
 * the state and matrix checks, giving an empty string when nothing is wrong. Nearly all state here
 * is the program's globals, so one run at a time can use it, with the GL context current.
 */
#include "tests/reliability/frame_driver.h"

#include <GL/freeglut.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "scene/particles.h"
#include "scene/view.h"
#include "scene/vortex.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/clock.h"
#include "state/frame.h"
#include "tests/support/gl_window.h"
#include "tests/support/program_state.h"

namespace reliability {

namespace {
// A fade is called off once it is this far down; a frame lowers it by at
// most 0.05 (half the longest step), so it never reaches the exit at 0.1.
constexpr float kCallOffFadeBelow = 0.3f;
// Any counter value will do as long as it is far from zero and from the
// 64-bit limits.
constexpr int64_t kCounterBase = int64_t{1} << 40;

// Counted since the last ResetRunState.
int fadesCalledOff = 0;
std::vector<std::string> raisedGlErrors;

// Keeps errors and drops the other debug messages. The text is copied because GL owns the message
// only until the callback returns; a negative length is taken as a null-terminated string.
void GLAPIENTRY RecordDebugMessage(GLenum, GLenum type, GLuint id, GLenum, GLsizei length,
                                   const GLchar* message, const void*) {
  if (type != GL_DEBUG_TYPE_ERROR) return;
  std::string text = length < 0 ? std::string(message) : std::string(message, length);
  raisedGlErrors.push_back("GL error " + std::to_string(id) + ": " + text);
}

template <typename T>
std::string Describe(const char* name, T value) {
  std::ostringstream out;
  out << name << " = " << value;
  return out.str();
}

void CheckFinite(std::vector<std::string>& out, const char* name, double value) {
  if (!std::isfinite(value)) out.push_back(Describe(name, value) + " is not finite");
}

void CheckRange(std::vector<std::string>& out, const char* name, double value, double lo,
                double hi) {
  // Written as a negated "inside" test so that NaN, for which every comparison is false, is
  // reported. Testing for below lo or above hi would let it through.
  if (!(value >= lo && value <= hi)) {
    std::ostringstream range;
    range << " is outside [" << lo << ", " << hi << "]";
    out.push_back(Describe(name, value) + range.str());
  }
}

void CheckFlag(std::vector<std::string>& out, const char* name, int value) {
  if (value != 0 && value != 1) out.push_back(Describe(name, value) + " is not a flag");
}
}  // namespace

void StartProgram(int width, int height) {
  // Init runs once per process; later calls only resize the window.
  static bool started = false;
  if (!started) {
    started = true;
    if (chdir(GRAVIMORPH_DATA_DIR) != 0) perror("chdir to the data folder");
    elapsedMs = 0;
    Init();
    // Init's full-screen request is carried out by the next event pass;
    // let it happen, then leave full screen for the size the test wants.
    PumpEvents();
    glutLeaveFullScreen();
    PumpEvents();
    // Full screen was left by a direct GLUT call, so the program's flag is set here to agree with
    // the window.
    fullScreen = 0;
  }
  ResizeTestWindow(width, height);
}

// The leading :: calls the program-wide function of the same name; without it this function would
// call itself without end.
void ResetRunState() {
  ::ResetRunState();
  InitOscillators(OSCILLATOR_COUNT);
  fadesCalledOff = 0;
}

// The window must exist before any GL call. Errors left from start-up or an earlier test are
// thrown away last, so they are not blamed on this run's first frame. False means that GL offers
// no debug output, and the caller should not go on.
bool StartFreshRun() {
  StartProgram(64, 64);
  ResetRunState();
  if (!WatchGlErrors()) return false;
  DrainGlErrors();
  TakeRaisedGlErrors();
  return true;
}

// Starts the program's clock as if it had already run for startMs. At 1,000,000,000 counts a
// second a millisecond is 1,000,000 counts, so startMs = 5000 puts counterStart 5,000,000,000
// counts before now_ and elapsedMs becomes 5000.
SimulatedCounter::SimulatedCounter(uint64_t startMs) : now_(kCounterBase) {
  counterFrequency = ReadCounterFrequency();
  // Whole milliseconds of the program's own counter frequency before "now".
  const int64_t countsBefore = static_cast<int64_t>(startMs) * (counterFrequency / 1000);
  counterStart = now_ - countsBefore;
  elapsedMs = CounterToElapsedMs(now_, counterStart, counterFrequency);
}

void SimulatedCounter::Advance(int64_t nanoseconds) {
  // Integer steps where the frequency divides a second's nanoseconds, so a
  // long run piles up no rounding.
  constexpr int64_t kNsPerSecond = 1000000000;
  // At 10,000,000 counts a second one count is 100 ns, so 50,000,000 ns adds 500,000 counts. The
  // other branch multiplies in long double, as the product could overflow 64 bits.
  if (kNsPerSecond % counterFrequency == 0) {
    now_ += nanoseconds / (kNsPerSecond / counterFrequency);
  } else {
    now_ += static_cast<int64_t>(static_cast<long double>(nanoseconds) * counterFrequency /
                                 kNsPerSecond);
  }
  elapsedMs = CounterToElapsedMs(now_, counterStart, counterFrequency);
}

// Call it after the SimulatedCounter is made, since it works from elapsedMs, and after any change
// to mainSpeed or tessellation, which it reads. The previous frame is placed one step before now,
// so the first frame sees an ordinary step and not a jump from zero to the start time.
void PrepareSteadyRun() {
  const double now = elapsedMs * 0.001;
  const double previous = now - kFrameStepNs * 1e-9;
  timeSec = static_cast<float>(previous);
  prevTimeSec = timeSec;
  nextFpsTime = prevTimeSec + 1.0;
  frameCount = 0;
  framesPerSecond = 30;
  // The phase and the scroll get the values they would have reached by now at the present
  // settings. With tessellation 20 and mainSpeed 1, 60 seconds give a scroll of 60 x 20 x 0.005 =
  // 6.
  phase[0] = now * simSettings.mainSpeed;
  // Every band of every frame moves the scroll on by frameDt x 0.005 x mainSpeed.
  funnelTexScroll =
      static_cast<float>(now * simSettings.tessellation * 0.005 * simSettings.mainSpeed);
  // Birth, death and expiry times from another clock setting mean nothing on this one, so the pool
  // and the message start empty.
  for (Particle& p : particleSystem.pool) p.active = 0;
  textOverlay.messageExpiry = 0.0;
}

void DrawOneFrame() {
  DrawFrame();
  glutSwapBuffers();
  // Checked after each frame, so keys that start the exit fade cannot end a long run. From 0.31 a
  // frame reaches 0.26 at the lowest, and the fade is called off here well above 0.1.
  if (fadeLevel < kCallOffFadeBelow) {
    fadeLevel = 1.0f;
    quitRequested = 0;
    fadesCalledOff += 1;
  }
}

int FadesCalledOff() { return fadesCalledOff; }

bool WatchGlErrors() {
  auto install = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glDebugMessageCallback")));
  // A non-null address does not prove support, since glXGetProcAddress may return one for a
  // function the context lacks. The glIsEnabled check at the end decides.
  if (install == nullptr) return false;
  install(RecordDebugMessage, nullptr);
  glEnable(GL_DEBUG_OUTPUT);
  // Makes the callback run inside the GL call at fault and on its thread, so the list needs no
  // lock and an error is recorded in the frame that raised it.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  return glIsEnabled(GL_DEBUG_OUTPUT) == GL_TRUE;
}

// The swap empties the list, so each error is handed out once.
std::vector<std::string> TakeRaisedGlErrors() {
  std::vector<std::string> taken;
  taken.swap(raisedGlErrors);
  return taken;
}

// Gives one line for each broken rule and goes on after the first, so a failure shows all of them.
// An empty result means every rule holds.
std::vector<std::string> StateViolations() {
  std::vector<std::string> v;
  const SimSettings& s = simSettings;
  CheckRange(v, "fieldOfView", s.fieldOfView, 10, 178);
  if (s.fieldOfView % 2 != 0) v.push_back(Describe("fieldOfView", s.fieldOfView) + " is odd");
  CheckRange(v, "letterbox", s.letterbox, 0, 6);
  CheckRange(v, "tessellation", s.tessellation, 3, 40);
  CheckFlag(v, "universeOn", s.universeOn);
  CheckFlag(v, "clearEachFrame", s.clearEachFrame);
  CheckFlag(v, "spotlightsOn", s.spotlightsOn);
  CheckFlag(v, "texturesOn", s.texturesOn);
  CheckRange(v, "polygonMode", s.polygonMode, 0, 2);
  CheckRange(v, "textureOption", s.textureOption, 0, 2);
  CheckFlag(v, "fpsClockOn", s.fpsClockOn);
  const struct {
    const char* name;
    float value;
  } factors[] = {
      {"universeRotateSpeed", s.universeRotateSpeed},
      {"universeMoveSpeed", s.universeMoveSpeed},
      {"objectSize", s.objectSize},
      {"mainSpeed", s.mainSpeed},
      {"arrowY", s.arrowY},
      {"lightRotateSpeed", s.lightRotateSpeed},
  };
  for (const auto& f : factors) CheckRange(v, f.name, f.value, kFactorFieldMin, kFactorFieldMax);
  CheckFinite(v, "cameraZ", s.cameraZ);

  CheckFlag(v, "paused", paused);
  CheckFlag(v, "helpVisible", helpVisible);
  CheckFlag(v, "quitRequested", quitRequested);
  CheckFlag(v, "fullScreen", fullScreen);
  CheckRange(v, "letterboxPhase", letterboxPhase, -5, 6);
  CheckRange(v, "fadeLevel", fadeLevel, 0.1, 1.0);

  CheckFinite(v, "timeSec", timeSec);
  // The float 0.1f is slightly more than the double 0.1, so a step of exactly 0.1f would fail
  // against a plain 0.1.
  CheckRange(v, "frameDt", frameDt, 0.0, static_cast<double>(0.1f));
  CheckFinite(v, "nextFpsTime", nextFpsTime);
  CheckRange(v, "framesPerSecond", framesPerSecond, 0, 1 << 30);
  CheckRange(v, "cameraAngleX", cameraAngleX, 190.0, 270.0);
  CheckFinite(v, "funnelTexScroll", funnelTexScroll);
  for (int i = 0; i < OSCILLATOR_COUNT; ++i) {
    CheckFinite(v, "oscillator phase", phase[i]);
    CheckRange(v, "oscillator velocity", velocity[i], -0.04, 0.04);
    CheckRange(v, "oscillator target", targetVelocity[i], -0.04, 0.04);
    CheckFlag(v, "oscillator seeking", seeking[i]);
  }

  int live = 0;
  for (const Particle& p : particleSystem.pool) {
    CheckFlag(v, "particle active", p.active);
    // Fields of an inactive slot are not checked; only its flag must hold.
    if (!p.active) continue;
    live += 1;
    for (float value :
         {p.x, p.y, p.z, p.vx, p.vy, p.vz, p.size, p.growth, p.birthTime, p.deathTime}) {
      CheckFinite(v, "particle field", value);
    }
    for (float c : {p.r, p.g, p.b}) CheckRange(v, "particle colour", c, 0.3, 1.0);
    CheckRange(v, "particle growth", p.growth, 0.0025, 0.005);
  }
  CheckRange(v, "live particles", live, 0, PARTICLE_CAPACITY);
  // Equal bounds make this a test for one exact value.
  CheckRange(v, "particle capacity", particleSystem.capacity, PARTICLE_CAPACITY, PARTICLE_CAPACITY);

  // memchr stops at the buffer's end, where strlen would run on past an unterminated text.
  if (memchr(textOverlay.messageText, '\0', kTextBufferSize) == nullptr) {
    v.push_back("message text is not terminated within its buffer");
  }
  CheckFlag(v, "rememberText", textOverlay.rememberText);
  CheckFinite(v, "messageExpiry", textOverlay.messageExpiry);
  return v;
}

// Reads back what GL holds, so a bad value worked out during drawing shows even when the settings
// are all in range. A viewport side of 0 is accepted.
std::vector<std::string> MatrixViolations() {
  std::vector<std::string> v;
  GLdouble projection[16];
  GLdouble modelview[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  for (int i = 0; i < 16; ++i) {
    CheckFinite(v, "projection entry", projection[i]);
    CheckFinite(v, "modelview entry", modelview[i]);
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] < 0 || viewport[3] < 0) {
    v.push_back(Describe("viewport width", viewport[2]) + ", " + Describe("height", viewport[3]) +
                ": negative");
  }
  return v;
}

// The second number in statm is the resident size in pages: 5000 pages of 4096 bytes give
// 20,480,000. A result of 0 means the reading failed.
uint64_t ResidentBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const int got = fscanf(f, "%lu %lu", &size, &resident);
  fclose(f);
  if (got != 2) return 0;
  return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's count of live allocations; g++ ships no header
// for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// AddressSanitizer holds freed blocks back for a while, so resident memory can grow without a
// leak.
bool ResidentBytesTellLeaks() { return false; }
uint64_t HeapInUseBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
bool ResidentBytesTellLeaks() { return true; }
uint64_t HeapInUseBytes() {
  const struct mallinfo2 info = mallinfo2();
  // Blocks that malloc maps on their own are counted apart in hblkhd; without it a large leaked
  // block would not show.
  return info.uordblks + info.hblkhd;
}
#endif

// Compares each slot with the previous call. The first call only records, so particles already
// live are not counted as births. Call it after every frame: a slot reused twice between two calls
// counts once.
void PoolWatch::Observe() {
  if (!primed_) {
    active_.assign(PARTICLE_CAPACITY, 0);
    birth_.assign(PARTICLE_CAPACITY, 0.0f);
  }
  int live = 0;
  for (int i = 0; i < PARTICLE_CAPACITY; ++i) {
    const Particle& p = particleSystem.pool[i];
    const int now = p.active;
    live += now;
    if (primed_) {
      // A slot live both times but with a new birth time, say 2.0 and then 5.0, was retired and
      // reused in between: one death and one birth.
      const bool replaced = active_[i] && now && birth_[i] != p.birthTime;
      if ((!active_[i] && now) || replaced) births += 1;
      if ((active_[i] && !now) || replaced) deaths += 1;
    }
    active_[i] = now;
    birth_[i] = p.birthTime;
  }
  primed_ = true;
  if (live < fewestLive) fewestLive = live;
  if (live > mostLive) mostLive = live;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Reading the errors also clears them, so a second call for the same frame no longer reports them.
// One bad GL call can give two lines, one from the callback and one from glGetError's queue.
std::string FrameProblems() {
  std::vector<std::string> problems = TakeRaisedGlErrors();
  for (GLenum error : DrainGlErrors()) problems.push_back("GL error left pending: " + std::to_string(error));
  for (const std::string& line : StateViolations()) problems.push_back(line);
  for (const std::string& line : MatrixViolations()) problems.push_back(line);
  return Join(problems);
}

}  // namespace reliability
