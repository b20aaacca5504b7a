#pragma once
#include <cstdint>

inline constexpr double kTitleSeconds = 6.0;
inline constexpr float kTitleSize = 60.0f;

void DrawTitle(const char* text, int16_t x, int16_t y, float size, float alpha);
