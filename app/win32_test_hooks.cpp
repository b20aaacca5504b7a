#include "app/win32_test_hooks.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "state/window.h"

namespace win32 {
namespace {
// How many frames apart the read-back is written again.
constexpr int kReadbackEvery = 30;

struct TestHooks {
  FILE* log = nullptr;
  std::string readbackPath;
};
TestHooks hooks;

// The frame just drawn as GL reads it back, as a binary PPM; written beside
// and then moved over the old one, so a reader never sees half a picture.
void WriteReadback(int frame) {
  const int width = static_cast<int>(windowWidth);
  const int height = static_cast<int>(windowHeight);
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  const std::string partial = hooks.readbackPath + ".part";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  for (int row = height - 1; row >= 0; --row) {
    std::fwrite(pixels.data() + static_cast<size_t>(row) * width * 3, 1, static_cast<size_t>(width) * 3,
                file);
  }
  std::fclose(file);
  MoveFileExA(partial.c_str(), hooks.readbackPath.c_str(), MOVEFILE_REPLACE_EXISTING);
  TestLog("readback %dx%d frame %d", width, height, frame);
}
}  // namespace

void OpenTestHooks() {
  if (const char* path = std::getenv("GRAVIMORPH_TEST_LOG"); path && *path) {
    hooks.log = std::fopen(path, "a");
  }
  if (const char* path = std::getenv("GRAVIMORPH_TEST_READBACK"); path && *path) {
    hooks.readbackPath = path;
  }
}

void TestLog(const char* format, ...) {
  if (hooks.log == nullptr) return;
  std::fprintf(hooks.log, "%lu ", GetCurrentProcessId());
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(hooks.log, format, arguments);
  va_end(arguments);
  std::fputc('\n', hooks.log);
  std::fflush(hooks.log);
}

void ReadBackIfDue(int frame) {
  if (!hooks.readbackPath.empty() && frame % kReadbackEvery == 0) WriteReadback(frame);
}

}  // namespace win32
