#include "resources/textures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "resources/bmp.h"
#include "resources/built_in_images.h"
#include "resources/program_folder.h"
#include "state/printable_text.h"
#include "state/program_message.h"

GLuint textureTable[kTextureCapacity];
int textureCount = 0;
ImageSource imageSource;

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

// The file that a build tree keeps beside its program, naming in its one
// line the source tree's image folder (CMakeLists.txt writes it).
constexpr const char* kImageFolderNote = "gravimorph-image-folder";

bool HoldsBuiltInImages() { return FindBuiltInImage(kTextureFiles[0].fileName).bytes != nullptr; }

GLuint LoadBuiltInTexture(const TextureFile& file, std::string* problem) {
  const BuiltInImage image = FindBuiltInImage(file.fileName);
  if (image.bytes == nullptr) {
    *problem = "is not built into the program";
    return 0;
  }
  return LoadBmpTextureFromBytes(image.bytes, image.length, file.alpha, file.threshold, problem);
}

std::string ImagePath(const char* fileName) {
  const std::string& folder = imageSource.folder;
  return folder.empty() ? fileName : folder + "/" + fileName;
}

// The folder as the user can find it again: the working directory by its
// name when no folder was given.
std::string FolderLookedIn() {
  namespace fs = std::filesystem;
  const std::string& given = imageSource.folder;
  std::error_code error;
  fs::path folder = given.empty() ? fs::current_path(error) : fs::absolute(given, error);
  if (error) return given.empty() ? "the working directory" : given;
  folder = folder.lexically_normal();
  if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
  if (given.empty() && !imageSource.programImagesAlsoLookedIn.empty()) {
    return folder.string() + " or " + imageSource.programImagesAlsoLookedIn;
  }
  return folder.string();
}

// A bad image says so once, however often the table is loaded.
void ReportImageProblem(const TextureFile& file, const std::string& problem, bool drawn) {
  const std::string folder = FolderLookedIn();
  if (!imageSource.reported.insert(folder + "/" + file.fileName).second) return;
  SayProgramMessage("the image " + PrintableText(file.fileName) + " in " + PrintableText(folder) + " " +
                    problem + "; " + (drawn ? "using the bytes it has" : "drawing without it"));
}

// Any entry of an image's name counts, even one that cannot be read: the
// user put it there, and its warning tells what is wrong with it.
bool HoldsAnyImage(const std::filesystem::path& folder) {
  for (const TextureFile& file : kTextureFiles) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(folder / file.fileName, error))) {
      return true;
    }
  }
  return false;
}

std::string NotedImageFolder(const std::filesystem::path& programFolder) {
  std::ifstream note(programFolder / kImageFolderNote);
  std::string folder;
  std::getline(note, folder);
  return folder;
}

std::string ProgramImageFolder(const std::string& installedRelative) {
  const std::string programFolder = RunningProgramFolder();
  if (programFolder.empty()) return "";
  const std::string noted = NotedImageFolder(programFolder);
  if (!noted.empty()) return noted;
  return (std::filesystem::path(programFolder) / installedRelative).lexically_normal().string();
}
}  // namespace

void ChooseImageFolder(const std::string& given, const std::string& installedRelative) {
  imageSource.folder = given;
  imageSource.programImagesAlsoLookedIn.clear();
  imageSource.readBuiltIn = false;
  if (!given.empty() || HoldsAnyImage(".")) return;
  if (HoldsBuiltInImages()) {
    imageSource.readBuiltIn = true;
    return;
  }
  const std::string programImages = ProgramImageFolder(installedRelative);
  if (programImages.empty()) return;
  if (HoldsAnyImage(programImages)) {
    imageSource.folder = programImages;
  } else {
    imageSource.programImagesAlsoLookedIn = programImages;
  }
}

void LoadTextures() {
  for (const TextureFile& file : kTextureFiles) {
    if (textureCount == kTextureCapacity) break;  // a second load must not run off the table
    const std::string path = ImagePath(file.fileName);
    std::string problem;
    textureTable[textureCount] = imageSource.readBuiltIn
                                     ? LoadBuiltInTexture(file, &problem)
                                     : LoadBmpTexture(path.c_str(), file.alpha, file.threshold, &problem);
    if (!problem.empty()) ReportImageProblem(file, problem, textureTable[textureCount] != 0);
    textureCount += 1;
  }
}

void ReleaseTextures() {
  if (textureCount != 0) glDeleteTextures(textureCount, textureTable);
}
