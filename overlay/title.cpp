#include "overlay/title.h"

#include "app/objects.h"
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
  const double u1 = RandomUnit(1.0);
  const double u2 = RandomUnit(1.0);
  if (u1 * u2 >= kJumpChance) return position;
  return static_cast<int16_t>(static_cast<int>(position + RandomUnit(size) - half));
}
}  // namespace

void DrawTitle(const char* text, int16_t x, int16_t y, float size, float alpha) {
  const float half = size * 0.5f;
  int16_t drawX = Wobble(kWobbleSlotX, x, size, half);
  int16_t drawY = Wobble(kWobbleSlotY, y, size, half);
  drawX = MaybeJump(drawX, size, half);
  drawY = MaybeJump(drawY, size, half);
  textOverlay.rememberText = 0;
  textOverlay.color[3] = alpha;
  textOverlay.DrawString(text, drawX, drawY, size);
  textOverlay.color[3] = 1.0f;
  textOverlay.rememberText = 1;
}
