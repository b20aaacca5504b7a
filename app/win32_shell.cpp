#include "app/win32_shell.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <windowsx.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/lifecycle.h"
#include "app/shell.h"
#include "overlay/title.h"
#include "sim/controls.h"
#include "state/window.h"

namespace {
constexpr int kSamples = 4;
constexpr int kDepthBits = 24;
// A saver ends on a move of the mouse further than this from where it was
// when the saver started: not on a jolt of the desk or a sensor's jitter.
constexpr int kMouseSlack = 4;
constexpr char kWindowClass[] = "Gravimorph";
constexpr int kFailureStatus = 1;

enum class Role { kWindow, kSaver, kPreview };

// Everything the Windows shell keeps.
struct Win32Shell {
  Role role = Role::kWindow;
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;
  bool multisample = true;
  bool startWindowed = false;
  bool controlsInstalled = false;
  bool cursorHidden = false;
  // The mode the window is in; the controls' `fullScreen` asks for changes.
  bool windowFullScreen = true;
  // The monitor the full-screen window covers.
  RECT monitor{};
  // Set once the window or what it belongs to has gone: closed, destroyed,
  // the preview's parent gone, another saver of the same start ended.
  bool ended = false;
  bool destroyed = false;
  // Where the mouse was when the saver started; moves are measured from it.
  POINT startMouse{};
  HWND previewParent = nullptr;
  // Cleared for the savers on the other monitors, which are never activated.
  bool activates = true;
  // The savers over the other monitors: the first process watches the ones
  // it started, and each of those watches the first.
  std::vector<HANDLE> watched;
  // What a wait wakes for: the watched savers and the stop.
  std::vector<HANDLE> waitHandles;
  // Where messages wait for the box while there is no console.
  std::string messageFile;
  // Test-only: the log named by GRAVIMORPH_TEST_LOG and the picture file
  // named by GRAVIMORPH_TEST_READBACK, which a test reads from outside.
  FILE* testLog = nullptr;
  std::string readbackPath;
  int framesShown = 0;
};
Win32Shell win;

// Test-only, and silent unless a test names a log: one line per event that
// a test waits for, since under Wine a test cannot see into the windows.
void TestLog(const char* format, ...) {
  if (win.testLog == nullptr) return;
  std::fprintf(win.testLog, "%lu ", GetCurrentProcessId());
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(win.testLog, format, arguments);
  va_end(arguments);
  std::fputc('\n', win.testLog);
  std::fflush(win.testLog);
}

void OpenTestHooks() {
  if (const char* path = std::getenv("GRAVIMORPH_TEST_LOG"); path && *path) {
    win.testLog = std::fopen(path, "a");
  }
  if (const char* path = std::getenv("GRAVIMORPH_TEST_READBACK"); path && *path) {
    win.readbackPath = path;
  }
}

// How many frames apart the test-only read-back is written again.
constexpr int kReadbackEvery = 30;

// The frame just drawn as GL reads it back, as a binary PPM; written beside
// and then moved over the old one, so a reader never sees half a picture.
void WriteReadback() {
  const int width = static_cast<int>(windowWidth);
  const int height = static_cast<int>(windowHeight);
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  const std::string partial = win.readbackPath + ".part";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  for (int row = height - 1; row >= 0; --row) {
    std::fwrite(pixels.data() + static_cast<size_t>(row) * width * 3, 1, static_cast<size_t>(width) * 3,
                file);
  }
  std::fclose(file);
  MoveFileExA(partial.c_str(), win.readbackPath.c_str(), MOVEFILE_REPLACE_EXISTING);
  TestLog("readback %dx%d frame %d", width, height, win.framesShown);
}

bool IsUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Shown once the process ends: what it wrote while it had no console.
void ShowCollectedMessages() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::string text;
  if (FILE* file = std::fopen(win.messageFile.c_str(), "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
  }
  // The descriptors hold the file open, and an open file cannot be deleted.
  std::fclose(stdout);
  std::fclose(stderr);
  _close(1);
  _close(2);
  DeleteFileA(win.messageFile.c_str());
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
  win.messageFile = name;
  std::atexit(ShowCollectedMessages);
}

std::string LastErrorText(const char* what) {
  return std::string(what) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

void DoNothing() {}

// The window's own messages; the probe's, and those of creation before
// `win.window` is set, go to the default handling.
LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterWindowClass() {
  win.instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // A GL window keeps its device context, and draws its own background.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = win.instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconA(win.instance, MAKEINTRESOURCEA(1));
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExA(&windowClass)) FailStart(kFailureStatus, LastErrorText("RegisterClassEx"));
}

PIXELFORMATDESCRIPTOR DescribeWantedFormat() {
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 24;
  format.cDepthBits = kDepthBits;
  format.iLayerType = PFD_MAIN_PLANE;
  return format;
}

int AskForMultisampledFormat(HDC dc) {
  // WGL hands out every entry point as a PROC, to be cast to its real type.
  const auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
      reinterpret_cast<void (*)()>(wglGetProcAddress("wglChoosePixelFormatARB")));
  if (choose == nullptr) return 0;
  const int attributes[] = {
      WGL_DRAW_TO_WINDOW_ARB, GL_TRUE, WGL_SUPPORT_OPENGL_ARB, GL_TRUE, WGL_DOUBLE_BUFFER_ARB, GL_TRUE,
      WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB, WGL_COLOR_BITS_ARB, 24, WGL_DEPTH_BITS_ARB, kDepthBits,
      WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, kSamples, 0};
  int format = 0;
  UINT count = 0;
  if (!choose(dc, attributes, nullptr, 1, &format, &count) || count == 0) return 0;
  return format;
}

// The multisampled formats are offered only through WGL_ARB_pixel_format,
// whose entry point needs a current context, and a window takes only one
// pixel format in its life: a throwaway window and context ask for it.
// 0 where the driver offers none.
int ChooseMultisampledFormat() {
  const HWND probe = CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     win.instance, nullptr);
  if (probe == nullptr) return 0;
  const HDC dc = GetDC(probe);
  const PIXELFORMATDESCRIPTOR wanted = DescribeWantedFormat();
  int format = 0;
  if (SetPixelFormat(dc, ChoosePixelFormat(dc, &wanted), &wanted)) {
    if (const HGLRC context = wglCreateContext(dc)) {
      if (wglMakeCurrent(dc, context)) format = AskForMultisampledFormat(dc);
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context);
    }
  }
  ReleaseDC(probe, dc);
  DestroyWindow(probe);
  return format;
}

void CreateContextOrFail() {
  win.dc = GetDC(win.window);
  PIXELFORMATDESCRIPTOR format = DescribeWantedFormat();
  int chosen = win.multisample ? ChooseMultisampledFormat() : 0;
  if (chosen != 0) {
    DescribePixelFormat(win.dc, chosen, sizeof format, &format);
  } else {
    chosen = ChoosePixelFormat(win.dc, &format);
  }
  if (chosen == 0 || !SetPixelFormat(win.dc, chosen, &format)) {
    FailStart(kFailureStatus, "found no OpenGL pixel format for the window: " + LastErrorText("SetPixelFormat"));
  }
  win.context = wglCreateContext(win.dc);
  if (win.context == nullptr || !wglMakeCurrent(win.dc, win.context)) {
    FailStart(kFailureStatus, "could not make an OpenGL context: " + LastErrorText("wglCreateContext"));
  }
  TestLog("context %s, %d samples", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
          chosen != 0 && win.multisample ? kSamples : 0);
}

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT area, LPARAM list) {
  reinterpret_cast<std::vector<RECT>*>(list)->push_back(*area);
  return TRUE;
}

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

// The monitor that holds most of the window now.
RECT MonitorOfWindow() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromWindow(win.window, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcMonitor;
}

int WidthOf(const RECT& area) { return area.right - area.left; }
int HeightOf(const RECT& area) { return area.bottom - area.top; }

void CreateWindowOrFail(DWORD exStyle, DWORD style, const RECT& area, HWND parent) {
  win.window = CreateWindowExA(exStyle, kWindowClass, GetAppTitle(), style, area.left, area.top,
                               WidthOf(area), HeightOf(area), parent, nullptr, win.instance, nullptr);
  if (win.window == nullptr) FailStart(kFailureStatus, LastErrorText("CreateWindowEx"));
}

void FollowClientSize() {
  RECT client{};
  GetClientRect(win.window, &client);
  if (WidthOf(client) > 0 && HeightOf(client) > 0) FollowWindowSize(WidthOf(client), HeightOf(client));
  TestLog("size %dx%d", WidthOf(client), HeightOf(client));
}

// Full screen is a borderless window over the whole monitor, as GLUT makes it.
void EnterFullScreen() {
  const RECT area = MonitorOfWindow();
  SetWindowLongPtrA(win.window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  SetWindowPos(win.window, HWND_TOP, area.left, area.top, WidthOf(area), HeightOf(area),
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// The 512 x 512 window, framed, in the middle of its monitor.
void EnterWindowedMode() {
  const RECT area = MonitorOfWindow();
  RECT frame{0, 0, kWindowedSize, kWindowedSize};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const int x = area.left + (WidthOf(area) - WidthOf(frame)) / 2;
  const int y = area.top + (HeightOf(area) - HeightOf(frame)) / 2;
  SetWindowLongPtrA(win.window, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetWindowPos(win.window, HWND_TOP, x, y, WidthOf(frame), HeightOf(frame),
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// Brings the window in step with the controls' `fullScreen`, as the GLUT
// shell does on its idle pass.
void FollowFullScreenFlag() {
  if (!win.controlsInstalled || win.role != Role::kWindow) return;
  const bool wanted = fullScreen != 0;
  if (wanted == win.windowFullScreen) return;
  win.windowFullScreen = wanted;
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
    default: return -1;
  }
}

POINT MouseInWindow() {
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(win.window, &at);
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
      KeyCallback(static_cast<unsigned char>(wParam), at.x, at.y);
      return true;
    }
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN: {
      const int special = SpecialKeyOf(wParam);
      if (special < 0) return false;
      const POINT at = MouseInWindow();
      SpecialKeyCallback(special, at.x, at.y);
      return true;
    }
    case WM_LBUTTONDOWN:
      // Held outside the window, the button's release still comes here.
      SetCapture(win.window);
      HandleMouse(kLeftButton, kButtonDown, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return true;
    case WM_LBUTTONUP:
      ReleaseCapture();
      HandleMouse(kLeftButton, kButtonUp, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return true;
    default: return false;
  }
}

bool MovedBeyondTheSlack() {
  POINT at{};
  GetCursorPos(&at);
  return std::abs(at.x - win.startMouse.x) > kMouseSlack || std::abs(at.y - win.startMouse.y) > kMouseSlack;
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
  if (!win.ended) TestLog("ends on %s", reason);
  win.ended = true;
}

LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != win.window || win.window == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED && win.context != nullptr) FollowClientSize();
      return 0;
    case WM_SETCURSOR:
      if (win.cursorHidden && LOWORD(lParam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    case WM_CLOSE: EndWithReason("close"); return 0;
    case WM_DESTROY:
      win.destroyed = true;
      EndWithReason("destroy");
      return 0;
    case WM_SYSCOMMAND:
      // A running saver keeps Windows from starting another over it.
      if (win.role == Role::kSaver && IsScreenSaverOrPowerCommand(wParam)) return 0;
      break;
    default: break;
  }
  if (win.role == Role::kSaver) {
    if (const char* reason = SaverEndingInput(message)) {
      EndWithReason(reason);
      return 0;
    }
  }
  if (win.role == Role::kWindow && win.controlsInstalled && DeliverControl(message, wParam, lParam)) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

bool AWatchedProcessEnded() {
  for (HANDLE process : win.watched) {
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
  }
  return false;
}

// Sleeps until a message comes, a stop, or a watched saver's end. The list
// is made at the first wait, once every saver to watch is known.
void WaitForMessageOrStop() {
  if (win.waitHandles.empty()) {
    win.waitHandles = win.watched;
    if (const HANDLE stop = static_cast<HANDLE>(StopEvent())) win.waitHandles.push_back(stop);
  }
  MsgWaitForMultipleObjects(static_cast<DWORD>(win.waitHandles.size()), win.waitHandles.data(), FALSE,
                            INFINITE, QS_ALLINPUT);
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
  if (win.previewParent != nullptr && !IsWindow(win.previewParent)) EndWithReason("parent gone");
  if (AWatchedProcessEnded()) EndWithReason("another saver's end");
  return !win.ended;
}

WindowSight Win32Sight() {
  if (win.destroyed || IsIconic(win.window) || !IsWindowVisible(win.window)) return WindowSight::kUnseen;
  return WindowSight::kReady;
}

void ShowWin32Frame() {
  win.framesShown += 1;
  if (!win.readbackPath.empty() && win.framesShown % kReadbackEvery == 0) WriteReadback();
  SwapBuffers(win.dc);
  if (win.framesShown == 1) {
    RECT area{};
    GetWindowRect(win.window, &area);
    TestLog("first frame at %ld,%ld %dx%d", area.left, area.top, WidthOf(area), HeightOf(area));
  }
}

int ReleaseWin32Window(int status) {
  wglMakeCurrent(nullptr, nullptr);
  if (win.context != nullptr) wglDeleteContext(win.context);
  if (!win.destroyed) {
    // Its own end, not one that came from outside.
    win.ended = true;
    ReleaseDC(win.window, win.dc);
    DestroyWindow(win.window);
  }
  for (HANDLE process : win.watched) CloseHandle(process);
  TestLog("exit %d", status);
  return status;
}

void InstallWindowControls() {
  win.controlsInstalled = true;
  fullScreen = win.startWindowed ? 0 : 1;
}

void HideWin32Cursor() {
  win.cursorHidden = true;
  SetCursor(nullptr);
}

// The three roles differ only in what Init asks of the window: the controls,
// the cursor and the help hint.
constexpr WindowShell Win32ShellFor(void (*controls)(), void (*cursor)(), bool greets) {
  return {
      .takeInputAndScreen = controls,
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
  win.role = role;
  win.multisample = !commandLine.noMultisample;
  OpenTestHooks();
  BeginRun();
  // Before Init nothing needs releasing.
  if (stopRequested) EndProcess(0);
  RegisterWindowClass();
}

// Shows the window made, makes its context and runs the loop.
[[noreturn]] void DrawUntilTheEnd(const WindowShell& shell, const CommandLine& commandLine,
                                  int defaultMaxFps) {
  CreateContextOrFail();
  ShowWindow(win.window, win.activates ? SW_SHOW : SW_SHOWNOACTIVATE);
  // The keys go to the first saver, which Windows has made the foreground
  // process; the others, on the other monitors, never take them away.
  if (win.role == Role::kSaver && win.activates) {
    SetForegroundWindow(win.window);
    SetFocus(win.window);
  }
  FollowClientSize();
  windowShell = &shell;
  StartRun(commandLine, defaultMaxFps);
  RunFrameLoop();
}

void WatchProcess(DWORD processId) {
  if (const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId)) win.watched.push_back(process);
}

// One more saver of this same program for each monitor but the first, each
// watching this process as this process watches it.
void StartSaversOnTheOtherMonitors(size_t monitors) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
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
    win.watched.push_back(started.hProcess);
  }
}
}  // namespace

void RouteMessagesToConsoleOrBox() {
  // Started with somewhere to write (a console, a file, a pipe): as it is.
  if (IsUsable(GetStdHandle(STD_ERROR_HANDLE))) return;
  // A program of the windows subsystem started from a console gets none of
  // its handles, but may still write to it.
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    return;
  }
  CollectMessagesForTheBox();
}

std::string OptionRefusedOnWindows(const CommandLine& commandLine) {
  const char* refused = nullptr;
  if (commandLine.root) refused = "--root";
  if (commandLine.hasWindowId) refused = "--window-id";
  if (commandLine.wallpaper) refused = "--wallpaper";
  if (commandLine.overlay) refused = "--overlay";
  if (commandLine.x11) refused = "--x11";
  if (commandLine.glutArguments.size() > 1) refused = commandLine.glutArguments[1].c_str();
  if (refused == nullptr) return "";
  return std::string("gravimorph: ") + refused +
         " is an option of X11 or Wayland and has no meaning on Windows";
}

void RunWin32Window(const CommandLine& commandLine) {
  StartShell(Role::kWindow, commandLine);
  win.startWindowed = commandLine.windowed;
  win.windowFullScreen = !win.startWindowed;
  RECT area = PrimaryMonitor();
  DWORD style = WS_POPUP;
  if (win.startWindowed) {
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
  win.activates = watchedProcess == 0;
  if (win.activates) {
    StartSaversOnTheOtherMonitors(monitors.size());
  } else {
    WatchProcess(watchedProcess);
  }
  GetCursorPos(&win.startMouse);
  CreateWindowOrFail(WS_EX_TOPMOST | (win.activates ? 0 : WS_EX_NOACTIVATE), WS_POPUP, monitors[monitor],
                     nullptr);
  DrawUntilTheEnd(win32SaverShell, commandLine, kHostModeDefaultMaxFps);
}

void RunWin32Preview(const CommandLine& commandLine, void* parent) {
  StartShell(Role::kPreview, commandLine);
  win.previewParent = static_cast<HWND>(parent);
  RECT area{};
  if (!IsWindow(win.previewParent) || !GetClientRect(win.previewParent, &area)) {
    FailStart(kFailureStatus, "the preview's window " +
                                  std::to_string(reinterpret_cast<unsigned long long>(parent)) +
                                  " does not exist");
  }
  CreateWindowOrFail(0, WS_CHILD | WS_VISIBLE, area, win.previewParent);
  TestLog("preview %dx%d in %llu", WidthOf(area), HeightOf(area),
          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent)));
  DrawUntilTheEnd(win32PreviewShell, commandLine, kHostModeDefaultMaxFps);
}

void OpenWin32FrameWindow(int width, int height) {
  RegisterWindowClass();
  // Init's controls then leave the window as it is.
  win.startWindowed = true;
  win.windowFullScreen = false;
  const RECT monitor = PrimaryMonitor();
  CreateWindowOrFail(0, WS_POPUP, RECT{monitor.left, monitor.top, monitor.left + width, monitor.top + height},
                     nullptr);
  CreateContextOrFail();
  ShowWindow(win.window, SW_SHOW);
  FollowClientSize();
  windowShell = &win32WindowShell;
}
