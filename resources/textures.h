#pragma once
#include <GL/gl.h>

inline constexpr int kTextureCapacity = 8;
inline constexpr int kFontSlot = 0;
inline constexpr int kSmokeSlot = 1;
inline constexpr int kFunnelFirstSlot = 2;

extern GLuint textureTable[kTextureCapacity];
extern int textureCount;

void LoadTextures();
void ReleaseTextures();
