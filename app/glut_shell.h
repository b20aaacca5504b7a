#pragma once
// The stand-alone shell: freeglut makes the window, owns the event loop and
// delivers the keyboard and the mouse to the controls.

struct CommandLine;

inline constexpr unsigned kDisplayMode = 146;  // RGBA | DOUBLE | DEPTH | MULTISAMPLE

// Initialises GLUT and creates the window; falls back to a mode without
// multisampling where the X server offers none.
void InitWindow(int argc, char** argv);
void RegisterShellCallbacks();
[[noreturn]] void Quit();

void ReshapeCallback(int width, int height);
void DisplayCallback();
void IdleCallback();
void DefaultKeyboardCallback(unsigned char key, int x, int y);

// The whole stand-alone process: start-up, event loop, end.
[[noreturn]] void RunGlutShell(const CommandLine& commandLine);
