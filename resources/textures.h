#pragma once
#include <GL/gl.h>

#include <set>
#include <string>

inline constexpr int kTextureCapacity = 8;
inline constexpr int kFontSlot = 0;
inline constexpr int kSmokeSlot = 1;
inline constexpr int kFunnelFirstSlot = 2;

extern GLuint textureTable[kTextureCapacity];
extern int textureCount;

// Where the images are read from, as ChooseImageFolder found it, and the
// problems with them already said.
struct ImageSource {
  // The folder the images are read from; empty for the working directory.
  std::string folder;
  // The program's own image folder, named in the warnings when neither it
  // nor the working directory holds any image; empty when it was not looked in.
  std::string programImagesAlsoLookedIn;
  // Set where neither a folder nor the working directory gives the images
  // and the program holds them itself (the Windows programs).
  bool readBuiltIn = false;
  // The images whose problem was said, by folder and name: a bad image says
  // so once, however often the table is loaded.
  std::set<std::string> reported;
};
extern ImageSource imageSource;

// Sets imageSource: the folder `given` when it is not empty. Else the working directory
// when it holds any of the five images, as it always was; else the images
// built into the program, where it holds them (the Windows programs); else
// the program's own images, when they are found: the folder that the note beside the
// program names (a build tree), else `installedRelative` from the program's
// folder (an installed tree); else the working directory still, and each
// warning names both folders looked in.
void ChooseImageFolder(const std::string& given, const std::string& installedRelative);

void LoadTextures();
void ReleaseTextures();
