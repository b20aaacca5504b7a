#pragma once
#include <cstdint>

inline constexpr double kTitleSeconds = 6.0;
inline constexpr float kTitleSize = 60.0f;

// The program's name: the title drawn at the start and the window's name.
const char* GetAppTitle();
void DrawTitle(const char* text, int16_t x, int16_t y, float size, float alpha);
