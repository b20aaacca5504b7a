#pragma once

// Opens the test window (640 x 480, the program's display mode) once.
void OpenTestWindow(int argc, char** argv);
// Makes the window's real size width x height and waits until GLUT reports it.
void ResizeTestWindow(int width, int height);
// Lets GLUT process pending window events.
void PumpEvents();
