#pragma once
#include <cstdint>

extern double cameraAngleX;
extern double cameraAngleY;
extern double cameraAngleZ;

inline constexpr double kNearPlane = 0.01;
inline constexpr double kFarPlaneBase = 9.0;

// Rows of the picture between the letterbox bars: [bottom, top).
struct LetterboxRows {
  int bottom;
  int top;
};
LetterboxRows ComputeLetterboxRows(int letterbox, uint32_t height);

void SetupView();
void MoveCamera();
