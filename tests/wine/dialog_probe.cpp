// What the Wine tests cannot see from outside of a Windows dialog, whose
// controls are no X windows of their own:
//   dialog_probe.exe controls TITLE    prints each visible control of the
//                                      visible window whose title begins with
//                                      TITLE as "ID CLASS TEXT", and a
//                                      slider's place after its class
//   dialog_probe.exe gone-window       prints the handle of a window it made
//                                      and destroyed, a handle that names none
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr UINT kAnswerMs = 5000;

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  if (!IsWindowVisible(control)) return TRUE;
  char className[64] = {};
  GetClassNameA(control, className, sizeof className);
  // The text as the window keeps it, without a message to a program that
  // may be busy (NSIS's pages have threads of their own).
  wchar_t text[256] = {};
  InternalGetWindowText(control, text, static_cast<int>(sizeof text / sizeof text[0]));
  char utf8[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("%d %s", GetDlgCtrlID(control), className);
  if (std::strcmp(className, TRACKBAR_CLASSA) == 0) {
    DWORD_PTR place = 0;
    SendMessageTimeoutA(control, TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &place);
    std::printf(" %ld", static_cast<long>(place));
  }
  std::printf(" %s\n", utf8);
  return TRUE;
}

// The visible top-level window whose title begins with this one: a program
// may have hidden ones of the same title too, as NSIS's installers do.
struct Search {
  const char* title;
  HWND found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM lParam) {
  Search& search = *reinterpret_cast<Search*>(lParam);
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  // NSIS puts a page's own words, or a space, after the installer's title.
  if (!IsWindowVisible(window) || std::strncmp(title, search.title, std::strlen(search.title)) != 0) {
    return TRUE;
  }
  search.found = window;
  return FALSE;
}

int PrintControls(const char* title) {
  Search search{title, nullptr};
  EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
  HWND dialog = search.found;
  if (dialog == nullptr) {
    std::fprintf(stderr, "no visible window \"%s\"\n", title);
    return 1;
  }
  EnumChildWindows(dialog, PrintControl, 0);
  return 0;
}

int PrintGoneWindow() {
  HWND window = CreateWindowA("STATIC", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) return 1;
  DestroyWindow(window);
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return IsWindow(window) ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "controls") == 0) return PrintControls(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "gone-window") == 0) return PrintGoneWindow();
  std::fprintf(stderr, "usage: dialog_probe.exe controls TITLE | gone-window\n");
  return 2;
}
