#pragma once
// What the Windows shell keeps, in one object that its files share: the
// window and its messages (win32_window.cpp), the WGL context
// (win32_wgl_context.cpp), the console and the message box
// (win32_console.cpp), the monitors and their savers (win32_monitors.cpp),
// and the roles that tie them together (win32_shell.cpp).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "state/program_message.h"

namespace win32 {

inline constexpr char kWindowClass[] = "Gravimorph";

enum class Role { kWindow, kSaver, kPreview };

struct Win32Shell {
  Role role = Role::kWindow;
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;
  bool multisample = true;
  bool startWindowed = false;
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
  int framesShown = 0;
};
extern Win32Shell shell;

inline int WidthOf(const RECT& area) { return area.right - area.left; }
inline int HeightOf(const RECT& area) { return area.bottom - area.top; }

}  // namespace win32
