#pragma once
// The one real freeglut window every GL test draws in, and its size.

// Opens the test window (640 x 480, the program's display mode) once.
void OpenTestWindow(int argc, char** argv);
// Lets GLUT process pending window events.
void PumpEvents();
// Makes the window's real size width x height, waits (up to a minute) until
// GLUT and the shell's size globals report it, then runs the reshape
// callback with that size whatever came. False if the size did not come.
bool ResizeTestWindow(int width, int height);
// Waits up to a minute until GLUT reports the window at width x height.
bool WaitForWindowSize(int width, int height);
// Makes the real window width x height, out of full screen, with a drawable
// of that size (a test assertion fails if the size does not come), and runs
// the reshape callback with it.
void EnsureWindowSize(int width, int height);
