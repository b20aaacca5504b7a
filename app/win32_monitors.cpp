/*
 * Lists the monitors' rectangles and ties the savers' processes together through the handles in
 * `shell.watched`: starting a saver or opening a process by its id adds a handle, and a poll that
 * never blocks looks for one that has ended.
 */
#include "app/win32_monitors.h"

#include <string>

#include "app/win32_console.h"
#include "app/win32_test_hooks.h"

namespace win32 {
namespace {
BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT area, LPARAM list) {
  reinterpret_cast<std::vector<RECT>*>(list)->push_back(*area);
  return TRUE;
}
}  // namespace

std::vector<RECT> ListMonitors() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

RECT PrimaryMonitor() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcMonitor;
}

RECT MonitorOfWindow() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromWindow(shell.window, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcMonitor;
}

void StartSaversOnTheOtherMonitors(size_t monitors) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  // A length of MAX_PATH means the path was cut short, so nothing is started from it.
  if (length == 0 || length >= MAX_PATH) return;
  // With 3 monitors this starts /monitor 1 and /monitor 2; with 0 or 1 it starts none.
  for (size_t monitor = 1; monitor < monitors; ++monitor) {
    std::string line = std::string("\"") + program + "\" /s /monitor " + std::to_string(monitor) +
                       " /watch " + std::to_string(GetCurrentProcessId());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
      TestLog("%s", LastErrorText("CreateProcess").c_str());
      continue;
    }
    CloseHandle(started.hThread);
    // Kept open, since the poll waits on it.
    shell.watched.push_back(started.hProcess);
  }
}

void WatchProcess(DWORD processId) {
  // Waiting needs no right but SYNCHRONIZE; a process that cannot be opened goes unwatched.
  if (const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId)) shell.watched.push_back(process);
}

bool AWatchedProcessEnded() {
  for (HANDLE process : shell.watched) {
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
  }
  return false;
}

void CloseWatchedProcesses() {
  // The closed handles stay in the list, so no poll may follow.
  for (HANDLE process : shell.watched) CloseHandle(process);
}

}  // namespace win32
