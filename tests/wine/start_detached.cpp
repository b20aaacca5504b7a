// Starts a command line as Explorer or the screen saver's host starts a
// program: without a console and without standard handles, so that it has
// nowhere to write but a message box. Reports the program's exit status in
// the test log (the file GRAVIMORPH_TEST_LOG names).
//
// Usage: start_detached.exe "PROGRAM ARGUMENTS..."
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: start_detached.exe \"PROGRAM ARGUMENTS...\"\n");
    return 2;
  }
  // Without a console of its own to attach to, the program finds none either.
  FreeConsole();
  std::string line = argv[1];
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &started)) {
    return 1;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  if (const char* path = std::getenv("GRAVIMORPH_TEST_LOG")) {
    if (FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%lu detached exit %lu\n", GetCurrentProcessId(), status);
      std::fclose(log);
    }
  }
  return 0;
}
