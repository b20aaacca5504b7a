/*
 * Draws the title at a trembling, now and then jumping position, worked out afresh from the
 * caller's x and y on each call, through the shared textOverlay.
 */
#include "overlay/title.h"

#include "overlay/text.h"
#include "sim/oscillators.h"
#include "sim/random.h"

namespace {
constexpr int kWobbleSlotX = 17;
constexpr int kWobbleSlotY = 18;
constexpr double kWobbleRate = 40.0;
constexpr double kJumpChance = 0.01;

int16_t Wobble(int slot, int16_t base, float size, float half) {
  return static_cast<int16_t>(
      static_cast<int>(SampleOscillator(slot, kWobbleRate, size, -half) + base));
}

// Now and then the title jumps for a single frame.
int16_t MaybeJump(int16_t position, float size, float half) {
  // The product decides: 0.05 * 0.1 = 0.005 jumps, 0.2 * 0.3 = 0.06 stays. Each axis is tested
  // separately.
  const double u1 = RandomUnit(1.0);
  const double u2 = RandomUnit(1.0);
  if (u1 * u2 >= kJumpChance) return position;
  return static_cast<int16_t>(static_cast<int>(position + RandomUnit(size) - half));
}
}  // namespace

const char* GetAppTitle() { return "Gravimorph"; }

void DrawTitle(const char* text, int16_t x, int16_t y, float size, float alpha) {
  // The trembling reaches as far as the glyphs are high, at any text factor.
  const float reach = size * textOverlay.scale;
  const float half = reach * 0.5f;
  int16_t drawX = Wobble(kWobbleSlotX, x, reach, half);
  int16_t drawY = Wobble(kWobbleSlotY, y, reach, half);
  drawX = MaybeJump(drawX, reach, half);
  drawY = MaybeJump(drawY, reach, half);
  textOverlay.rememberText = 0;
  textOverlay.color[3] = alpha;
  // DrawString applies the text factor itself, so it gets size, not reach. Later text shares the
  // color, hence the alpha's return to 1 afterwards.
  textOverlay.DrawString(text, drawX, drawY, size);
  textOverlay.color[3] = 1.0f;
  textOverlay.rememberText = 1;
}
