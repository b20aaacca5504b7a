#pragma once
// The monitors as Windows lists them, and the savers over the other
// monitors: the first saver starts one more of this program for each, and
// every one of them watches the others' ends.

#include "app/win32_shell_state.h"

#include <cstddef>
#include <vector>

namespace win32 {

std::vector<RECT> ListMonitors();
RECT PrimaryMonitor();
// The monitor that holds most of `shell.window` now.
RECT MonitorOfWindow();

// One more saver of this same program for each monitor but the first, each
// watching this process as this process watches it.
void StartSaversOnTheOtherMonitors(size_t monitors);
// Adds the process to those whose end ends this saver.
void WatchProcess(DWORD processId);
bool AWatchedProcessEnded();
void CloseWatchedProcesses();

}  // namespace win32
