#include "resources/textures.h"

#include "app/objects.h"
#include "resources/bmp.h"

GLuint textureTable[kTextureCapacity];
int textureCount = 0;
std::string imageFolder;

namespace {
struct TextureFile {
  const char* fileName;
  int alpha;
  int threshold;
};

constexpr int kAverageAlpha = -1;
constexpr int kFunnelAlpha = 250;

constexpr TextureFile kTextureFiles[] = {
    {"font.bmp", kAverageAlpha, 0},        {"smoke128.bmp", kAverageAlpha, 0},
    {"aurora2128.bmp", kFunnelAlpha, 20},  {"cloud2128.bmp", kFunnelAlpha, 10},
    {"cloudbw2128.bmp", kFunnelAlpha, 25},
};

std::string ImagePath(const char* fileName) {
  return imageFolder.empty() ? fileName : imageFolder + "/" + fileName;
}
}  // namespace

void LoadTextures() {
  for (const TextureFile& file : kTextureFiles) {
    if (textureCount == kTextureCapacity) break;  // a second load must not run off the table
    const std::string path = ImagePath(file.fileName);
    textureTable[textureCount] = LoadBmpTexture(path.c_str(), file.alpha, file.threshold);
    textureCount += 1;
  }
  particleSystem.particleTexture = textureTable[kSmokeSlot];
  textOverlay.fontTexture = textureTable[kFontSlot];
}

void ReleaseTextures() {
  if (textureCount != 0) glDeleteTextures(textureCount, textureTable);
}
