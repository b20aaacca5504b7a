#pragma once

inline constexpr int kHelpLineCount = 26;
extern const char* const helpLines[kHelpLineCount];

void DrawHelpScreen();
// The largest whole text factor, up to kTextScaleMax, at which the whole help
// screen lies inside a window of this size; 1 when not even that fits.
int LargestFittingTextScale(int width, int height);
