#include "app/frame_loop.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/lifecycle.h"
#include "app/run_state.h"
#include "app/shell.h"
#include "sim/controls.h"
#include "state/clock.h"
#include "state/frame.h"
#include "state/program_message.h"
#include "state/window.h"

namespace {

bool FadeRunsUnseen() { return fadeLevel < 1.0f && !quitRequested; }

// The context is current once the shell has made its window, and only then
// does GL say which renderer draws.
const char* CurrentRenderer() { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }
}  // namespace

void BeginRun() { PreInitOrExit(); }

void StartRun(const CommandLine& commandLine, int defaultMaxFps) {
  run.frameCap = commandLine.maxFps < 0 ? DefaultFrameCap(defaultMaxFps, CurrentRenderer())
                                        : commandLine.maxFps;
  // Before Init nothing of GL needs releasing.
  if (stopRequested) EndProcess(windowShell->release(0));
  StartClock();
  InitOrExit();
  ApplyStartOptions(commandLine);
}

void EndRun(int status) {
  Shutdown();
  status = windowShell->release(status);
  // Said once the shell has let go of the window, as the last word.
  if (!WindowRefusal().empty()) {
    SayProgramMessage(WindowRefusal());
    status = kFailureStatus;
  }
  EndProcess(status);
}

namespace {
void EndRunIfRefused() {
  if (!WindowRefusal().empty()) EndRun(0);
}
}  // namespace

void EndRunIfStoppedOrRefused() {
  if (stopRequested) EndRun(0);
  EndRunIfRefused();
}

bool FrameWanted() {
  switch (windowShell->sight()) {
    case WindowSight::kReady: return true;
    case WindowSight::kPacing: return false;
    case WindowSight::kUnseen: break;
  }
  if (FadeRunsUnseen()) EndRun(0);
  return false;
}

void DrawAndShowFrame() {
  // A toolkit may deliver the refused size and the frame in one pass.
  EndRunIfRefused();
  ReadFrameClock();
  if (!DrawFrame()) EndRun(0);
  windowShell->showFrame();
  PaceFrame(run.frameCap);
}

void RunFrameLoop() {
  for (;;) {
    if (!windowShell->takeEvents(false)) EndRun(0);
    EndRunIfStoppedOrRefused();
    if (FrameWanted()) {
      DrawAndShowFrame();
    } else if (!windowShell->takeEvents(true)) {
      EndRun(0);
    }
  }
}

void FailStart(int status, const std::string& message) {
  SayProgramMessage(message);
  exit(status);
}

void FailStart(const std::string& message) { FailStart(kFailureStatus, message); }

int RecordedWindowWidth() { return static_cast<int>(windowWidth); }
int RecordedWindowHeight() { return static_cast<int>(windowHeight); }
void DoNothing() {}
int DoNothing(int status) { return status; }
