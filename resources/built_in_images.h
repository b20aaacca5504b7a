#pragma once
#include <cstddef>
#include <cstdint>

// The images a program carries inside itself, by their file names
// (font.bmp, smoke128.bmp, ...): the Windows programs hold all five as
// resources, so a lone copy anywhere shows the whole picture; the POSIX
// program holds none and reads its files. One file per platform holds it:
// built_in_images_posix.cpp and built_in_images_windows.cpp.
struct BuiltInImage {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
};
// Empty (no bytes) where the program does not hold the image.
BuiltInImage FindBuiltInImage(const char* fileName);
