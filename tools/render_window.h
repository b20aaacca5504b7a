#pragma once
// The frame renderer's window, one file per platform: GLUT's window on X
// (render_window_glut.cpp) and the Windows shell's under Windows or Wine
// (render_window_windows.cpp), both the program's own window code.
#include <string>

#include "tools/png_image.h"

// Opens the window at width x height with its GL context current, and sets
// `windowShell` to the window's shell, before Init.
void OpenRenderWindow(int width, int height, char* programName);
// After Init, which may have gone full screen: brings the window back to
// width x height; false when it will not take that size.
bool SettleRenderWindow(int width, int height);
// Handles the window system's events; false once the window no longer has
// width x height.
bool TakeRenderWindowEvents(int width, int height);
void ShowRenderedFrame();
// The size the window system gives the window, as "W x H".
std::string RenderWindowSizeText();
// Writes a shot: a PNG file through libpng on X, a binary PPM on Windows,
// where the cross-build has no libpng.
bool WriteShotFile(const std::string& path, const RgbImage& image, std::string& error);
