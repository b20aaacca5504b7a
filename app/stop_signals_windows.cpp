// The stop signals on Windows: the console's Ctrl+C, Ctrl+Break and closing
// raise the flag and set an event that the message loop and the frame cap's
// sleep wait on.
#include "app/shell.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

namespace {
// Manual-reset, so that it stays set for every wait after the stop, as the flag does.
HANDLE stopEvent = nullptr;

// After these Windows ends the process as soon as the handler returns.
bool EndsProcessOnReturn(DWORD controlEvent) {
  return controlEvent == CTRL_CLOSE_EVENT || controlEvent == CTRL_LOGOFF_EVENT ||
         controlEvent == CTRL_SHUTDOWN_EVENT;
}

// Windows runs this on a thread of its own, beside the loop.
BOOL WINAPI RequestStop(DWORD controlEvent) {
  stopRequested = 1;
  if (stopEvent != nullptr) SetEvent(stopEvent);
  // Held here, the handler leaves the loop the time to release its GL objects
  // and end the program itself; Windows still ends it after its time limit.
  if (EndsProcessOnReturn(controlEvent)) Sleep(INFINITE);
  return TRUE;
}
}  // namespace

void InstallStopSignals() {
  // Without the event a stop still raises the flag; only a sleeping wait would miss it.
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(RequestStop, TRUE);
}

void* StopEvent() { return stopEvent; }

// Windows has no death by a signal for a parent to see, so a stop ends as any other end does.
void EndProcess(int status) { exit(status); }
