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

// Sets imageFolder: `given` when it is not empty. Else the working directory
// when it holds any of the five images, as it always was; else the images
// built into the program, where it holds them (the Windows programs); else
// the program's own images, when they are found: the folder that the note beside the
// program names (a build tree), else `installedRelative` from the program's
// folder (an installed tree); else the working directory still, and each
// warning names both folders looked in.
void ChooseImageFolder(const std::string& given, const std::string& installedRelative);

void LoadTextures();
void ReleaseTextures();
