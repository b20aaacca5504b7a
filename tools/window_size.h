#pragma once
// Bringing the GLUT window to an exact size from outside the program's own
// event loop: the frame renderer, the frame-rate benchmark and the GL tests
// all need the window at a chosen size after Init or a test went full screen.
#include <chrono>

// True when the X server (through GLUT) and the shell's size globals (set by
// the reshape callback) both report the window at width x height.
bool WindowHasSize(int width, int height);

// Asks GLUT for width x height and handles window events until WindowHasSize
// has held for settledPolls polls in a row. False if that has not happened
// within the timeout.
bool BringWindowToSize(int width, int height, int settledPolls, std::chrono::seconds timeout);
