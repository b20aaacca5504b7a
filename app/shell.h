#pragma once
#include <cstdint>

extern uint32_t windowWidth;
extern uint32_t windowHeight;
extern int64_t counterFrequency;
extern int64_t counterStart;
extern uint32_t elapsedMs;
extern int preInitFullScreen;

inline constexpr unsigned kDisplayMode = 146;  // RGBA | DOUBLE | DEPTH | MULTISAMPLE

bool PreInit();
const char* GetAppTitle();
// Initialises GLUT and creates the window; falls back to a mode without
// multisampling where the X server offers none.
void InitWindow(int argc, char** argv);
void RegisterShellCallbacks();
void StartClock();
[[noreturn]] void Quit();

void ReshapeCallback(int width, int height);
void DisplayCallback();
void IdleCallback();
void DefaultKeyboardCallback(unsigned char key, int x, int y);

// The whole process: start-up, event loop, end.
int RunShell(int argc, char** argv);
