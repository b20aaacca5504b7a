#pragma once
// The Windows shell's window: its class, its making, full screen and the
// 512 x 512 window, and its messages, which become the controls of the
// stand-alone window and the end of a saver.

#include "app/win32_shell_state.h"

#include "state/window.h"

namespace win32 {

void RegisterWindowClass();
// `shell.window`, of the class registered, titled with the program's name.
void CreateWindowOrFail(DWORD exStyle, DWORD style, const RECT& area, HWND parent);
// Tells the frame loop the client area's size.
void FollowClientSize();

// The WindowShell members common to every role (shell.h).
bool TakeWin32Events(bool wait);
WindowSight Win32Sight();
void ShowWin32Frame();
// Destroys the window unless it has gone already.
void DestroyTheWindow();

}  // namespace win32
