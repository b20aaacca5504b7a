#pragma once

inline constexpr int kHelpLineCount = 26;
extern const char* const helpLines[kHelpLineCount];

void DrawHelpScreen();
