// The Windows programs' images: RCDATA resources named by their file names,
// which the build puts into each executable from data/.
#include "resources/built_in_images.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BuiltInImage FindBuiltInImage(const char* fileName) {
  // Resource names are case-insensitive, and the resource compiler keeps them in capitals.
  const HRSRC found = FindResourceA(nullptr, fileName, RT_RCDATA);
  if (found == nullptr) return {};
  const HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return {};
  // A loaded resource stays mapped with the module, for the whole run.
  return {static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}
