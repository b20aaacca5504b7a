#pragma once
// The stand-alone shell: freeglut makes the window, owns the event loop and
// delivers the keyboard and the mouse to the controls.

struct CommandLine;

inline constexpr unsigned kDisplayMode = 146;  // RGBA | DOUBLE | DEPTH | MULTISAMPLE

// Initialises GLUT and creates the window, of class gravimorph/Gravimorph;
// falls back to a mode without multisampling where the X server offers none.
void InitWindow(int argc, char** argv);
void RegisterShellCallbacks();
[[noreturn]] void Quit();

void ReshapeCallback(int width, int height);
void DisplayCallback();
// Posts the next frame while the window can be seen; while it cannot, waits
// for the next X event or a stop signal instead.
void IdleCallback();
// Follows GLUT's window status: frames are drawn only while some of the
// window can be seen.
void WindowStatusCallback(int state);
void DefaultKeyboardCallback(unsigned char key, int x, int y);
// Brings the real window in step with the controls' `fullScreen`: full
// screen, or a 512 x 512 window once freeglut has left full screen. Called on
// every idle pass of the main loop; true when it asked freeglut for a change.
bool ApplyWindowMode();

struct WindowShell;
extern const WindowShell glutWindowShell;

// The whole stand-alone process: start-up, event loop, end.
[[noreturn]] void RunGlutShell(const CommandLine& commandLine);
