// The frame renderer's window on Windows (and under Wine): the Windows
// shell's window at exactly the frames' size. The cross-build has no libpng,
// so the shots are binary PPM files.
#include "tools/render_window.h"

#include <cstdio>

#include "app/win32_shell.h"
#include "state/window.h"

void OpenRenderWindow(int width, int height, char*) { OpenWin32FrameWindow(width, height); }

// A borderless window keeps the size it was made with.
bool SettleRenderWindow(int width, int height) { return TakeRenderWindowEvents(width, height); }

bool TakeRenderWindowEvents(int width, int height) {
  return windowShell->takeEvents(false) && windowWidth == static_cast<unsigned>(width) &&
         windowHeight == static_cast<unsigned>(height);
}

void ShowRenderedFrame() { windowShell->showFrame(); }

std::string RenderWindowSizeText() {
  return std::to_string(windowWidth) + " x " + std::to_string(windowHeight);
}

bool WriteShotFile(const std::string& path, const RgbImage& image, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot open it for writing";
    return false;
  }
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  const bool written = std::fwrite(image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size();
  if (std::fclose(file) != 0 || !written) {
    error = "the disk took only part of it";
    return false;
  }
  return true;
}
