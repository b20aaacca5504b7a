#pragma once
#include <cstdint>

// The window's size in pixels, as the shell that owns the window last saw it.
extern uint32_t windowWidth;
extern uint32_t windowHeight;

// The few things Init and the text overlay need from the window's owner. The
// GLUT shell makes and owns its window; the host shell draws into a window
// that a screen saver made and that only the saver may take input from; the
// Wayland shell draws on a layer surface whose input, if any, it takes itself.
struct WindowShell {
  // Installs the controls and brings the window to its starting mode.
  void (*takeInputAndScreen)();
  void (*hideCursor)();
  int (*currentWidth)();
  int (*currentHeight)();
  // Whether the first message invites the user to open the help screen.
  bool greetsWithHelpHint;
};
// Set by the shell that owns the window before Init runs.
extern const WindowShell* windowShell;
