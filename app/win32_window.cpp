#include "app/win32_window.h"

#include <windowsx.h>

#include <cstdlib>

#include "app/control_input.h"
#include "app/frame_loop.h"
#include "app/lifecycle.h"
#include "app/shell.h"
#include "app/win32_console.h"
#include "app/win32_monitors.h"
#include "app/win32_test_hooks.h"
#include "overlay/title.h"
#include "sim/controls.h"
#include "state/window.h"

namespace win32 {
namespace {
// A saver ends on a move of the mouse further than this from where it was
// when the saver started: not on a jolt of the desk or a sensor's jitter.
constexpr int kMouseSlack = 4;

// The window's own messages; the probe's, and those of creation before
// `shell.window` is set, go to the default handling.
LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Full screen is a borderless window over the whole monitor, as GLUT makes it.
void EnterFullScreen() {
  const RECT area = MonitorOfWindow();
  SetWindowLongPtrA(shell.window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  SetWindowPos(shell.window, HWND_TOP, area.left, area.top, WidthOf(area), HeightOf(area),
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// The 512 x 512 window, framed, in the middle of its monitor.
void EnterWindowedMode() {
  const RECT area = MonitorOfWindow();
  RECT frame{0, 0, kWindowedSize, kWindowedSize};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const int x = area.left + (WidthOf(area) - WidthOf(frame)) / 2;
  const int y = area.top + (HeightOf(area) - HeightOf(frame)) / 2;
  SetWindowLongPtrA(shell.window, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetWindowPos(shell.window, HWND_TOP, x, y, WidthOf(frame), HeightOf(frame),
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// Brings the window in step with the controls' `fullScreen`, as the GLUT
// shell does on its idle pass.
void FollowFullScreenFlag() {
  if (!ControlInputOpen() || shell.role != Role::kWindow) return;
  const bool wanted = fullScreen != 0;
  if (wanted == shell.windowFullScreen) return;
  shell.windowFullScreen = wanted;
  if (wanted) {
    EnterFullScreen();
  } else {
    EnterWindowedMode();
  }
  TestLog("mode %s", wanted ? "full screen" : "window");
}

int SpecialKeyOf(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_LEFT: return kKeyLeft;
    case VK_UP: return kKeyUp;
    case VK_RIGHT: return kKeyRight;
    case VK_DOWN: return kKeyDown;
    default: return kNoSpecialKey;
  }
}

POINT MouseInWindow() {
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(shell.window, &at);
  return at;
}

// Alt+Space opens the window's menu, as on every Windows window.
constexpr WPARAM kWindowMenuCharacter = ' ';

// The stand-alone window's controls, delivered as GLUT delivers them:
// characters, the arrows as special keys, the left button's press and
// release. With Alt held a character comes as WM_SYSCHAR and an arrow as
// WM_SYSKEYDOWN, and they are the same controls, as freeglut gives them on
// X11; Alt+F4 and Alt+Space stay Windows' own. True when the message was
// one of them.
bool DeliverControl(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCHAR:
      if (wParam == kWindowMenuCharacter) return false;
      [[fallthrough]];
    case WM_CHAR: {
      // The window's ANSI code page; what lies beyond one byte no control takes.
      if (wParam > 0xff) return true;
      const POINT at = MouseInWindow();
      InputCharacter(static_cast<unsigned char>(wParam), at.x, at.y);
      return true;
    }
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN: {
      const int special = SpecialKeyOf(wParam);
      if (special == kNoSpecialKey) return false;
      const POINT at = MouseInWindow();
      InputSpecialKey(special, at.x, at.y);
      return true;
    }
    case WM_LBUTTONDOWN:
      // Held outside the window, the button's release still comes here.
      SetCapture(shell.window);
      InputButton(kLeftButton, kButtonDown, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return true;
    case WM_LBUTTONUP:
      ReleaseCapture();
      InputButton(kLeftButton, kButtonUp, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return true;
    default: return false;
  }
}

bool MovedBeyondTheSlack() {
  POINT at{};
  GetCursorPos(&at);
  return std::abs(at.x - shell.startMouse.x) > kMouseSlack || std::abs(at.y - shell.startMouse.y) > kMouseSlack;
}

// What ends a running saver at once, as Windows' savers end: any key, any
// button, the mouse moved beyond the slack. Windows sends a move on the
// window's showing, where the mouse has not moved at all.
const char* SaverEndingInput(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return "key";
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: return "click";
    case WM_MOUSEMOVE: return MovedBeyondTheSlack() ? "move" : nullptr;
    default: return nullptr;
  }
}

bool IsScreenSaverOrPowerCommand(WPARAM command) {
  const WPARAM kind = command & 0xfff0;
  return kind == SC_SCREENSAVE || kind == SC_MONITORPOWER;
}

void EndWithReason(const char* reason) {
  if (!shell.ended) TestLog("ends on %s", reason);
  shell.ended = true;
}

LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != shell.window || shell.window == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED && shell.context != nullptr) FollowClientSize();
      return 0;
    case WM_SETCURSOR:
      if (shell.cursorHidden && LOWORD(lParam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    case WM_CLOSE: EndWithReason("close"); return 0;
    case WM_DESTROY:
      shell.destroyed = true;
      EndWithReason("destroy");
      return 0;
    case WM_SYSCOMMAND:
      // A running saver keeps Windows from starting another over it.
      if (shell.role == Role::kSaver && IsScreenSaverOrPowerCommand(wParam)) return 0;
      break;
    default: break;
  }
  if (shell.role == Role::kSaver) {
    if (const char* reason = SaverEndingInput(message)) {
      EndWithReason(reason);
      return 0;
    }
  }
  if (shell.role == Role::kWindow && ControlInputOpen() && DeliverControl(message, wParam, lParam)) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Sleeps until a message comes, a stop, or a watched saver's end. The list
// is made at the first wait, once every saver to watch is known.
void WaitForMessageOrStop() {
  if (shell.waitHandles.empty()) {
    shell.waitHandles = shell.watched;
    if (const HANDLE stop = static_cast<HANDLE>(StopEvent())) shell.waitHandles.push_back(stop);
  }
  MsgWaitForMultipleObjects(static_cast<DWORD>(shell.waitHandles.size()), shell.waitHandles.data(), FALSE,
                            INFINITE, QS_ALLINPUT);
}

}  // namespace

void RegisterWindowClass() {
  shell.instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // A GL window keeps its device context, and draws its own background.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = shell.instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconA(shell.instance, MAKEINTRESOURCEA(1));
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExA(&windowClass)) FailStart(LastErrorText("RegisterClassEx"));
}

void CreateWindowOrFail(DWORD exStyle, DWORD style, const RECT& area, HWND parent) {
  shell.window = CreateWindowExA(exStyle, kWindowClass, GetAppTitle(), style, area.left, area.top,
                                 WidthOf(area), HeightOf(area), parent, nullptr, shell.instance, nullptr);
  if (shell.window == nullptr) FailStart(LastErrorText("CreateWindowEx"));
}

void FollowClientSize() {
  RECT client{};
  GetClientRect(shell.window, &client);
  if (WidthOf(client) > 0 && HeightOf(client) > 0) FollowWindowSize(WidthOf(client), HeightOf(client));
  TestLog("size %dx%d", WidthOf(client), HeightOf(client));
}

bool TakeWin32Events(bool wait) {
  FollowFullScreenFlag();
  if (wait && !stopRequested) WaitForMessageOrStop();
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) EndWithReason("quit");
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (shell.previewParent != nullptr && !IsWindow(shell.previewParent)) EndWithReason("parent gone");
  if (AWatchedProcessEnded()) EndWithReason("another saver's end");
  return !shell.ended;
}

WindowSight Win32Sight() {
  if (shell.destroyed || IsIconic(shell.window) || !IsWindowVisible(shell.window)) return WindowSight::kUnseen;
  return WindowSight::kReady;
}

void ShowWin32Frame() {
  shell.framesShown += 1;
  ReadBackIfDue(shell.framesShown);
  SwapBuffers(shell.dc);
  if (shell.framesShown == 1) {
    RECT area{};
    GetWindowRect(shell.window, &area);
    TestLog("first frame at %ld,%ld %dx%d", area.left, area.top, WidthOf(area), HeightOf(area));
  }
}

void DestroyTheWindow() {
  if (shell.destroyed) return;
  // Its own end, not one that came from outside.
  shell.ended = true;
  ReleaseDC(shell.window, shell.dc);
  DestroyWindow(shell.window);
}

}  // namespace win32
