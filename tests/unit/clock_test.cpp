// The millisecond clock: counter readings to elapsedMs in 64-bit integer
// arithmetic, cut to 32 bits.
#include <gtest/gtest.h>

#include <cstdint>

#include "state/clock.h"
#include "state/frame.h"

namespace {

constexpr int64_t kNs = 1000000000;  // counts per second of a nanosecond counter

TEST(CounterToElapsedMs, IntegerArithmeticCutToThirtyTwoBits) {
  struct Case {
    const char* name;
    int64_t now, start, frequency;
    uint32_t expected;
  };
  const int64_t twoTo32Ms = int64_t{1} << 32;
  const Case cases[] = {
      {"no time", 0, 0, kNs, 0},
      {"just short of a millisecond", 999999, 0, kNs, 0},
      {"truncates 1.999999 ms", 1999999, 0, kNs, 1},
      {"two milliseconds", 2000000, 0, kNs, 2},
      {"measured from the start", 5 * kNs + 1234567890, 5 * kNs, kNs, 1234},
      {"a 10 MHz counter", 12345, 0, 10000000, 1},
      {"a 10 MHz counter, one hour", 3600LL * 10000000, 0, 10000000, 3600000},
      // The difference is taken first: start and now near the top of int64
      // would overflow if each were multiplied by 1000 alone.
      {"large readings", 9000000000000000000LL + 2500000000LL, 9000000000000000000LL, kNs, 2500},
      // Here start x 1000 still fits in int64 but now x 1000 does not.
      {"readings around int64 max / 1000", 9223372036854775LL + 1500000000LL, 9223372036854775LL,
       kNs, 1500},
      // 5e9 ms does not fit in 32 bits: its low 32 bits are 705032704.
      {"ms past 32 bits", 5000000000LL, 0, 1000, 705032704u},
      {"last ms before the wrap", (twoTo32Ms - 1) * 1000000, 0, kNs, 4294967295u},
      {"wraps to 0 at 2^32 ms", twoTo32Ms * 1000000, 0, kNs, 0},
      {"2^32 + 5 ms", (twoTo32Ms + 5) * 1000000, 0, kNs, 5},
      // (2^53 + 1) x 1000 is exact in 64-bit integers; its low 32 bits are 1000.
      // A detour through double would lose the +1 and give 0.
      {"beyond double precision", (int64_t{1} << 53) + 1, 0, 1, 1000},
      // Signed division truncates toward zero: -1.5 ms is -1, not -2.
      {"counter behind the start", 0, 1500000, kNs, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CounterToElapsedMs(c.now, c.start, c.frequency), c.expected) << c.name;
  }
}

TEST(Clock, StartReadsANanosecondCounter) {
  counterFrequency = 0;
  counterStart = 0;
  StartClock();
  EXPECT_EQ(counterFrequency, kNs);
  EXPECT_EQ(ReadCounterFrequency(), kNs);
  const int64_t later = ReadCounter();
  EXPECT_GE(later, counterStart);
  EXPECT_GT(counterStart, 0);
}

}  // namespace
