#include "app/win32_console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/win32_shell.h"
#include "app/win32_shell_state.h"

namespace win32 {
namespace {
bool IsUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Shown once the process ends: what it wrote while it had no console.
void ShowCollectedMessages() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::string text;
  if (FILE* file = std::fopen(shell.messageFile.c_str(), "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
  }
  // The descriptors hold the file open, and an open file cannot be deleted.
  std::fclose(stdout);
  std::fclose(stderr);
  _close(1);
  _close(2);
  DeleteFileA(shell.messageFile.c_str());
  if (text.empty()) return;
  const bool failure = text.rfind("gravimorph", 0) == 0;
  MessageBoxA(nullptr, text.c_str(), "Gravimorph", MB_OK | (failure ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Points both streams at one file in the temporary folder, appended to, so
// their lines stay in order. To a program started without handles the C
// runtime (msvcrt) gives streams on the descriptor -2, which neither freopen
// nor a write can use: the file takes descriptors 1 and 2, and the streams
// are pointed at them.
void CollectMessagesForTheBox() {
  char folder[MAX_PATH];
  char name[MAX_PATH];
  if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "gvm", 0, name)) return;
  const int file = _open(name, _O_WRONLY | _O_APPEND | _O_BINARY);
  if (file < 0) return;
  const bool redirected = _dup2(file, 1) == 0 && _dup2(file, 2) == 0;
  _close(file);
  if (!redirected) {
    DeleteFileA(name);
    return;
  }
  stdout->_file = 1;
  stderr->_file = 2;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  shell.messageFile = name;
  std::atexit(ShowCollectedMessages);
}
}  // namespace

std::string LastErrorText(const char* what) {
  return std::string(what) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace win32

void RouteMessagesToConsoleOrBox() {
  // Started with somewhere to write (a console, a file, a pipe): as it is.
  if (win32::IsUsable(GetStdHandle(STD_ERROR_HANDLE))) return;
  // A program of the windows subsystem started from a console gets none of
  // its handles, but may still write to it.
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    return;
  }
  win32::CollectMessagesForTheBox();
}
