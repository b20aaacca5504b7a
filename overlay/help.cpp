#include "overlay/help.h"

#include <cstdint>

#include "app/objects.h"
#include "app/shell.h"

const char* const helpLines[kHelpLineCount] = {
    "Gravimorph",
    "Special Controls for this simulation: (best in 32 bit color)",
    "<Left/Right> - Adjust Main Flow Speed",
    "           []  Adjust Object Size",
    "            o  Toggle Available Options: Textures",
    "    shift  <>  Adjust Tesselation 3-40",
    "Standard Controls in most simulations where applicable:",
    "unshifted <>  Adjust Screen Magnification",
    "          -=  Adjust Universe Rotate Speed",
    "  shift   _+  Adjust Universe Movement Speed",
    "  shift   {}  Adjust Closeness (Camera Z)",
    "           c  Toggle Frame-Per-Second Clock",
    "           f  Toggle FullScreen/Window",
    "           l  Adjust Letterbox Size 0-6",
    "           p  Toggle Pause On/Off",
    "           r  Reset/Randomize all parameters",
    "           s  Toggle Color SpotLites On-Off",
    "           t  Toggle Textures On-Off",
    "           u  Toggle Universe of Stars On/Off",
    "           w  Toggle Polygons/Wireframe/Points",
    "      <SPACE> Toggle Hyperspace (non-blanking)",
    " <ESC> or <CLICK> to QUIT",
    "   -------------------------------------------------------- ",
    "   Gravimorph: a black hole for your desktop",
    "         See README.md for more",
    "   <?> to return",
};

namespace {
constexpr double kTopShare = 0.09;
constexpr float kHeadingSize = 30.0f;
constexpr float kLineSize = 18.0f;
constexpr int16_t kHeadingX = 20;
constexpr int16_t kLineX = 30;
constexpr int kLineSpacing = 17;
constexpr int kHeadingGap = static_cast<int>(kLineSpacing * 1.4);
constexpr int kSectionGap = static_cast<int>(kLineSpacing * 0.3);
constexpr int kFirstStandardLine = 6;

void DrawHelpLine(int line, int y) {
  const bool heading = line == 0;
  textOverlay.DrawString(helpLines[line], heading ? kHeadingX : kLineX, static_cast<int16_t>(y),
                         heading ? kHeadingSize : kLineSize);
}
}  // namespace

void DrawHelpScreen() {
  textOverlay.rememberText = 0;
  int y = static_cast<int16_t>(static_cast<int>(windowHeight * kTopShare));
  DrawHelpLine(0, y);
  y += kHeadingGap;
  for (int line = 1; line < kHelpLineCount; ++line) {
    if (line > 1) y += kLineSpacing;
    if (line == kFirstStandardLine) y += kSectionGap;
    DrawHelpLine(line, y);
  }
  textOverlay.rememberText = 1;
}
