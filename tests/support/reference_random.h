// The tests' own copy of the program's 15-bit generator, kept apart from the
// program's state: it predicts draws, looks ahead without disturbing the
// program, and plants chosen draws at chosen places in the sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace draws {

inline constexpr uint32_t kMul = 214013u;
inline constexpr uint32_t kAdd = 2531011u;

inline uint32_t Step(uint32_t state) { return state * kMul + kAdd; }
inline int Output(uint32_t state) { return static_cast<int>((state >> 16) & 0x7FFFu); }

// The generator's outputs that follow the given state.
inline std::vector<int> Outputs(uint32_t state, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    state = Step(state);
    out.push_back(Output(state));
  }
  return out;
}

inline uint32_t StateAfter(uint32_t state, int count) {
  for (int i = 0; i < count; ++i) state = Step(state);
  return state;
}

// The multiplier is odd, so it has an inverse modulo 2^32 (Newton's iteration
// doubles the number of correct low bits each round).
inline uint32_t InverseMul() {
  uint32_t inv = kMul;
  for (int i = 0; i < 5; ++i) inv *= 2u - kMul * inv;
  return inv;
}

inline uint32_t StateBefore(uint32_t state, int count) {
  const uint32_t inv = InverseMul();
  for (int i = 0; i < count; ++i) state = (state - kAdd) * inv;
  return state;
}

// The generator as an object, for a test that walks the sequence draw by draw.
class ReferenceRandom {
 public:
  explicit ReferenceRandom(uint32_t seed) : state_(seed) {}
  int Next() {
    state_ = Step(state_);
    return Output(state_);
  }
  double Unit(double x) { return Next() / 32768.0 * x; }
  void Skip(int count) { state_ = StateAfter(state_, count); }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};

// A seed whose draw number `position` (1-based) is `value`; the other draws
// up to `lookahead` past it are free but must satisfy `accept`. Searches the
// 2^17 states whose output is `value` (bit 31 and the low 16 bits do not reach
// the output).
struct Plan {
  uint32_t seed;
  std::vector<int> outputs;  // the draws up to `position` + `lookahead`
};
inline std::optional<Plan> PlantDraw(int position, int value,
                                     const std::function<bool(const std::vector<int>&)>& accept,
                                     int lookahead = 0) {
  for (uint32_t high = 0; high < 2; ++high) {
    for (uint32_t low = 0; low < 65536u; ++low) {
      const uint32_t target = (high << 31) | (static_cast<uint32_t>(value) << 16) | low;
      const uint32_t seed = StateBefore(target, position);
      std::vector<int> out = Outputs(seed, position + lookahead);
      if (accept(out)) return Plan{seed, out};
    }
  }
  return std::nullopt;
}

}  // namespace draws
