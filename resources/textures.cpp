#include "resources/textures.h"

#include <cstdio>
#include <filesystem>
#include <set>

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

// The folder as the user can find it again: the working directory by its
// name when no folder was given.
std::string FolderLookedIn() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = imageFolder.empty() ? fs::current_path(error) : fs::absolute(imageFolder, error);
  if (error) return imageFolder.empty() ? "the working directory" : imageFolder;
  folder = folder.lexically_normal();
  if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
  return folder.string();
}

// A bad image says so once, however often the table is loaded.
void ReportImageProblem(const TextureFile& file, const std::string& problem, bool drawn) {
  static std::set<std::string> reported;
  const std::string folder = FolderLookedIn();
  if (!reported.insert(folder + "/" + file.fileName).second) return;
  fprintf(stderr, "gravimorph: the image %s in %s %s; %s\n", file.fileName, folder.c_str(),
          problem.c_str(), drawn ? "using the bytes it has" : "drawing without it");
}
}  // namespace

void LoadTextures() {
  for (const TextureFile& file : kTextureFiles) {
    if (textureCount == kTextureCapacity) break;  // a second load must not run off the table
    const std::string path = ImagePath(file.fileName);
    std::string problem;
    textureTable[textureCount] =
        LoadBmpTexture(path.c_str(), file.alpha, file.threshold, &problem);
    if (!problem.empty()) ReportImageProblem(file, problem, textureTable[textureCount] != 0);
    textureCount += 1;
  }
}

void ReleaseTextures() {
  if (textureCount != 0) glDeleteTextures(textureCount, textureTable);
}
