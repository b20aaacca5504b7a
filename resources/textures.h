#pragma once
#include <GL/gl.h>

#include <string>

inline constexpr int kTextureCapacity = 8;
inline constexpr int kFontSlot = 0;
inline constexpr int kSmokeSlot = 1;
inline constexpr int kFunnelFirstSlot = 2;

extern GLuint textureTable[kTextureCapacity];
extern int textureCount;

// The folder the images are read from; empty for the working directory.
extern std::string imageFolder;

void LoadTextures();
void ReleaseTextures();
