#pragma once
#include <cstdint>

// The window's size in pixels, as the shell that owns the window last saw it.
extern uint32_t windowWidth;
extern uint32_t windowHeight;

// What the shell that owns the window knows of who can see it.
enum class WindowSight {
  // Seen, and ready to take the next frame now.
  kReady,
  // Seen, but the next frame is wanted only later: a Wayland compositor
  // paces its clients by answering each frame's request for the next one.
  kPacing,
  // No one can see it: nothing is drawn, and a fade-out that no one would
  // see ends at once.
  kUnseen,
};

// The seam between the program and the shell that owns its window: the GLUT
// shell makes and owns its window; the host shell draws into a window that a
// screen saver made and that only the saver may take input from; the Wayland
// shell draws on a layer surface whose input, if any, it takes itself. Each
// shell fills one of these and sets `windowShell` to it before Init runs.
struct WindowShell {
  // What Init and the text overlay ask of the window.
  // Installs the controls and brings the window to its starting mode.
  void (*installControlsAndEnterStartMode)();
  void (*hideCursor)();
  int (*currentWidth)();
  int (*currentHeight)();
  // Whether the first message invites the user to open the help screen.
  bool greetsWithHelpHint;

  // What the one frame loop asks of the window system.
  // Handles the events it has already sent; with `wait`, first sleeps until
  // it sends one or a stop signal comes. False once the window has ended
  // under the program: destroyed, closed, or its connection lost.
  bool (*takeEvents)(bool wait);
  WindowSight (*sight)();
  // Puts the frame just drawn on the screen.
  void (*showFrame)();
  // Once Shutdown has released the GL objects: releases what the shell made
  // (context, surface, connection) and gives the status the process ends
  // with, which is `status` unless the shell knows of a failure.
  int (*release)(int status);
};
extern const WindowShell* windowShell;
