// A stand-in for Windows' Screen Saver Settings in the Wine tests: a window
// whose client area plays the preview, and gravimorph.scr /p started on it
// as Windows starts it. It reports in the saver's own test log (the file
// GRAVIMORPH_TEST_LOG names) what the tests cannot see from outside under Wine: the child window the saver made and
// its size, and the saver's exit once this window is destroyed, which it
// does when the file <this program's log>.destroy appears.
//
// Usage: preview_parent.exe SAVER.scr WIDTH HEIGHT DESTROY_FILE
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 100;
// Far beyond any start under Wine; the test's own limits are the ones that count.
constexpr DWORD kSaverExitLimitMs = 120000;

std::string destroyFile;
FILE* testLog = nullptr;
HWND parent = nullptr;
bool childReported = false;

void Report(const char* format, ...) {
  if (testLog == nullptr) return;
  std::fprintf(testLog, "%lu ", GetCurrentProcessId());
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(testLog, format, arguments);
  va_end(arguments);
  std::fputc('\n', testLog);
  std::fflush(testLog);
}

BOOL CALLBACK ReportChild(HWND child, LPARAM) {
  RECT client{};
  GetClientRect(child, &client);
  Report("child %ldx%ld", client.right - client.left, client.bottom - client.top);
  childReported = true;
  return FALSE;
}

LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    if (!childReported) EnumChildWindows(window, ReportChild, 0);
    if (GetFileAttributesA(destroyFile.c_str()) != INVALID_FILE_ATTRIBUTES) DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    Report("parent destroyed");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeParent(int width, int height) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = "PreviewParent";
  RegisterClassA(&windowClass);
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowA("PreviewParent", "Preview parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                       40, 40, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                       windowClass.hInstance, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: preview_parent.exe SAVER.scr WIDTH HEIGHT DESTROY_FILE\n");
    return 2;
  }
  destroyFile = argv[4];
  if (const char* path = std::getenv("GRAVIMORPH_TEST_LOG")) testLog = std::fopen(path, "a");
  parent = MakeParent(std::atoi(argv[2]), std::atoi(argv[3]));
  RECT client{};
  GetClientRect(parent, &client);
  Report("parent %llu %ldx%ld", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(parent)),
         client.right, client.bottom);
  std::string line = std::string("\"") + argv[1] + "\" /p " +
                     std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(parent)));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION saver{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &saver)) {
    Report("could not start the saver: error %lu", GetLastError());
    return 1;
  }
  SetTimer(parent, kPollTimer, kPollMs, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  DWORD status = 1;
  const bool ended = WaitForSingleObject(saver.hProcess, kSaverExitLimitMs) == WAIT_OBJECT_0;
  GetExitCodeProcess(saver.hProcess, &status);
  if (ended) {
    Report("saver exit %lu", status);
  } else {
    Report("saver still running");
  }
  return ended ? 0 : 1;
}
