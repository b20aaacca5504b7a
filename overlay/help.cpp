/*
 * Keeps the help text and lays it out from one set of unscaled pixel positions, which drawing and
 * fit test alike multiply by a whole factor. DrawHelpScreen takes that factor from textOverlay and
 * sends the lines to its DrawString, while LargestFittingTextScale only measures them against a
 * window size. Both use the same offsets, so a change to the spacing reaches the two together.
 */
#include "overlay/help.h"

#include <cstdint>

#include "overlay/text.h"
#include "state/window.h"

// The order matters: entry 0 gets the heading's size and indent, and kFirstStandardLine must stay
// the index of the entry that opens the second section.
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

bool IsHeading(int line) { return line == 0; }

// How far below the heading a line's glyphs end, at factor 1.
int LineOffset(int line) {
  if (line == 0) return 0;
  int offset = kHeadingGap + (line - 1) * kLineSpacing;
  if (line >= kFirstStandardLine) offset += kSectionGap;
  return offset;
}

int TopLine(int windowHeightPixels) {
  return static_cast<int16_t>(static_cast<int>(windowHeightPixels * kTopShare));
}

// The right edge of a line's last glyph at factor 1: spaces draw nothing.
int LineRightEdge(int line) {
  const float size = IsHeading(line) ? kHeadingSize : kLineSize;
  // Dropping the fraction matches DrawString's whole-pixel pen: the heading steps by 13, not 13.5,
  // and ends at 20 + 9 * 13 + 15 = 152.
  const int step = static_cast<int>(kAdvanceShare * size);
  const char* text = helpLines[line];
  int last = -1;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] != ' ') last = i;
  }
  const int left = IsHeading(line) ? kHeadingX : kLineX;
  return last < 0 ? left : left + last * step + static_cast<int>(kGlyphWidthShare * size);
}

bool HelpFits(int scale, int width, int height) {
  const int top = TopLine(height);
  // Glyphs rise from their line's y, so the heading needs its full size above it. At height 1080
  // the top is 97: factor 2 ends at 97 + 872 = 969 and fits, factor 3 would end at 1405.
  if (top - static_cast<int>(kHeadingSize) * scale < 0) return false;
  if (top + LineOffset(kHelpLineCount - 1) * scale > height) return false;
  for (int line = 0; line < kHelpLineCount; ++line) {
    if (LineRightEdge(line) * scale > width) return false;
  }
  return true;
}

void DrawHelpLine(int line, int y, int scale) {
  const bool heading = IsHeading(line);
  const int x = (heading ? kHeadingX : kLineX) * scale;
  textOverlay.DrawString(helpLines[line], static_cast<int16_t>(x), static_cast<int16_t>(y),
                         heading ? kHeadingSize : kLineSize);
}
}  // namespace

void DrawHelpScreen() {
  // While this is 0, DrawString leaves alone the text and position that RedrawMessage repeats.
  textOverlay.rememberText = 0;
  const int scale = textOverlay.scale;
  const int top = TopLine(static_cast<int>(windowHeight));
  for (int line = 0; line < kHelpLineCount; ++line) {
    DrawHelpLine(line, top + LineOffset(line) * scale, scale);
  }
  textOverlay.rememberText = 1;
}

int LargestFittingTextScale(int width, int height) {
  for (int scale = kTextScaleMax; scale > 1; --scale) {
    if (HelpFits(scale, width, height)) return scale;
  }
  return 1;
}
