#include "app/shell.h"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/clock.h"
#include "app/lifecycle.h"

uint32_t windowWidth = 640;
uint32_t windowHeight = 480;
int64_t counterFrequency = 0;
int64_t counterStart = 0;
uint32_t elapsedMs = 0;
int preInitFullScreen = 0;

volatile std::sig_atomic_t stopRequested = 0;

const WindowShell* windowShell = &glutWindowShell;

namespace {
constexpr int64_t kNanosecondsPerSecond = 1000000000;

void RequestStop(int) { stopRequested = 1; }

timespec ToTimespec(int64_t ns) {
  timespec t;
  t.tv_sec = static_cast<time_t>(ns / kNanosecondsPerSecond);
  t.tv_nsec = static_cast<long>(ns % kNanosecondsPerSecond);
  return t;
}
}  // namespace

bool PreInit() { return true; }

const char* GetAppTitle() { return "Gravimorph"; }

void PreInitOrExit() {
  if (PreInit()) return;
  printf("App returned false on PreInit(), we shouldn't really continue.\n");
  exit(0);
}

void InitOrExit() {
  if (Init()) return;
  printf("App failed to initialize.\n");
  exit(0);
}

void StartClock() {
  counterFrequency = ReadCounterFrequency();
  counterStart = ReadCounter();
}

void ReadFrameClock() {
  const int64_t now = ReadCounter();
  elapsedMs = CounterToElapsedMs(now, counterStart, counterFrequency);
}

void InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void PaceFrame(int maxFps) {
  static int64_t nextFrameNs = 0;
  if (maxFps <= 0) return;
  const int64_t period = kNanosecondsPerSecond / maxFps;
  const int64_t now = ReadCounter();
  // A frame that ran late starts the schedule afresh instead of letting the
  // next ones hurry to catch up, which would break the cap.
  nextFrameNs = nextFrameNs + period > now ? nextFrameNs + period : now;
  const timespec until = ToTimespec(nextFrameNs);
  // A stop signal cuts the sleep short so the program ends promptly.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    if (stopRequested) return;
  }
}
