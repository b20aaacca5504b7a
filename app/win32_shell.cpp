#include "app/win32_shell.h"

#include "app/win32_shell_state.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/control_input.h"
#include "app/frame_loop.h"
#include "app/shell.h"
#include "app/win32_monitors.h"
#include "app/win32_test_hooks.h"
#include "app/win32_wgl_context.h"
#include "app/win32_window.h"
#include "sim/controls.h"
#include "state/program_message.h"
#include "state/window.h"

// The roles of the Windows shell, each a WindowShell over the one window:
// the stand-alone program, the saver over every monitor and the preview.
namespace win32 {
Win32Shell shell;

namespace {
int ReleaseWin32Window(int status) {
  DeleteContext();
  DestroyTheWindow();
  CloseWatchedProcesses();
  TestLog("exit %d", status);
  return status;
}

void InstallWindowControls() {
  OpenControlInput();
  fullScreen = shell.startWindowed ? 0 : 1;
}

void HideWin32Cursor() {
  shell.cursorHidden = true;
  SetCursor(nullptr);
}

// The three roles differ only in what Init asks of the window: the controls,
// the cursor and the help hint.
constexpr WindowShell Win32ShellFor(void (*controls)(), void (*cursor)(), bool greets) {
  return {
      .installControlsAndEnterStartMode = controls,
      .hideCursor = cursor,
      .currentWidth = RecordedWindowWidth,
      .currentHeight = RecordedWindowHeight,
      .greetsWithHelpHint = greets,
      .takeEvents = TakeWin32Events,
      .sight = Win32Sight,
      .showFrame = ShowWin32Frame,
      .release = ReleaseWin32Window,
  };
}

const WindowShell win32WindowShell = Win32ShellFor(InstallWindowControls, HideWin32Cursor, true);
// The saver takes its input itself and ends on it, so Init has no controls to
// install and no help to offer.
const WindowShell win32SaverShell = Win32ShellFor(DoNothing, HideWin32Cursor, false);
// The preview is a picture inside a dialog: the cursor stays.
const WindowShell win32PreviewShell = Win32ShellFor(DoNothing, DoNothing, false);

void StartShell(Role role, const CommandLine& commandLine) {
  shell.role = role;
  shell.multisample = !commandLine.noMultisample;
  OpenTestHooks();
  BeginRun();
  // Before Init nothing needs releasing.
  if (stopRequested) EndProcess(0);
  RegisterWindowClass();
}

// Shows the window made, makes its context and runs the loop.
[[noreturn]] void DrawUntilTheEnd(const WindowShell& roleShell, const CommandLine& commandLine,
                                  int defaultMaxFps) {
  CreateContextOrFail();
  ShowWindow(shell.window, shell.activates ? SW_SHOW : SW_SHOWNOACTIVATE);
  // The keys go to the first saver, which Windows has made the foreground
  // process; the others, on the other monitors, never take them away.
  if (shell.role == Role::kSaver && shell.activates) {
    SetForegroundWindow(shell.window);
    SetFocus(shell.window);
  }
  FollowClientSize();
  windowShell = &roleShell;
  StartRun(commandLine, defaultMaxFps);
  RunFrameLoop();
}

}  // namespace
}  // namespace win32

using namespace win32;

std::string OptionRefusedOnWindows(const CommandLine& commandLine) {
  const char* refused = nullptr;
  if (commandLine.root) refused = "--root";
  if (commandLine.hasWindowId) refused = "--window-id";
  if (commandLine.wallpaper) refused = "--wallpaper";
  if (commandLine.overlay) refused = "--overlay";
  if (commandLine.x11) refused = "--x11";
  if (commandLine.glutArguments.size() > 1) refused = commandLine.glutArguments[1].c_str();
  if (refused == nullptr) return "";
  return ProgramMessage(std::string(refused) + " is an option of X11 or Wayland and has no meaning on Windows");
}

void RunWin32Window(const CommandLine& commandLine) {
  StartShell(Role::kWindow, commandLine);
  shell.startWindowed = commandLine.windowed;
  shell.windowFullScreen = !shell.startWindowed;
  RECT area = PrimaryMonitor();
  DWORD style = WS_POPUP;
  if (shell.startWindowed) {
    RECT frame{0, 0, kWindowedSize, kWindowedSize};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    area = RECT{area.left + 32, area.top + 32, area.left + 32 + WidthOf(frame), area.top + 32 + HeightOf(frame)};
    style = WS_OVERLAPPEDWINDOW;
  }
  CreateWindowOrFail(0, style, area, nullptr);
  DrawUntilTheEnd(win32WindowShell, commandLine, 0);
}

void RunWin32Saver(const CommandLine& commandLine, int monitor, unsigned long watchedProcess) {
  StartShell(Role::kSaver, commandLine);
  const std::vector<RECT> monitors = ListMonitors();
  TestLog("saver on monitor %d of %zu", monitor, monitors.size());
  if (static_cast<size_t>(monitor) >= monitors.size()) EndProcess(0);
  shell.activates = watchedProcess == 0;
  if (shell.activates) {
    StartSaversOnTheOtherMonitors(monitors.size());
  } else {
    WatchProcess(watchedProcess);
  }
  GetCursorPos(&shell.startMouse);
  CreateWindowOrFail(WS_EX_TOPMOST | (shell.activates ? 0 : WS_EX_NOACTIVATE), WS_POPUP, monitors[monitor],
                     nullptr);
  DrawUntilTheEnd(win32SaverShell, commandLine, kHostModeDefaultMaxFps);
}

void RunWin32Preview(const CommandLine& commandLine, void* parent) {
  StartShell(Role::kPreview, commandLine);
  shell.previewParent = static_cast<HWND>(parent);
  RECT area{};
  if (!IsWindow(shell.previewParent) || !GetClientRect(shell.previewParent, &area)) {
    FailStart("the preview's window " +
                                  std::to_string(reinterpret_cast<unsigned long long>(parent)) +
                                  " does not exist");
  }
  CreateWindowOrFail(0, WS_CHILD | WS_VISIBLE, area, shell.previewParent);
  TestLog("preview %dx%d in %llu", WidthOf(area), HeightOf(area),
          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent)));
  DrawUntilTheEnd(win32PreviewShell, commandLine, kHostModeDefaultMaxFps);
}

void OpenWin32FrameWindow(int width, int height) {
  RegisterWindowClass();
  // Init's controls then leave the window as it is.
  shell.startWindowed = true;
  shell.windowFullScreen = false;
  const RECT monitor = PrimaryMonitor();
  CreateWindowOrFail(0, WS_POPUP, RECT{monitor.left, monitor.top, monitor.left + width, monitor.top + height},
                     nullptr);
  CreateContextOrFail();
  ShowWindow(shell.window, SW_SHOW);
  FollowClientSize();
  windowShell = &win32WindowShell;
}
