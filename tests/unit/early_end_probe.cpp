// A GoogleTest program whose cases end the process in the ways a test can by
// mistake, for the test of the suite's check on runs that end early
// (run_end_check_test.cpp), which picks the cases with --gtest_filter. It is
// built like every test program of the suite, and is not one of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

TEST(ProbeTest, ExitsWithZero) { std::exit(0); }
TEST(ProbeTest, QuickExitsWithZero) { std::quick_exit(0); }
TEST(ProbeTest, ExitsWithZeroFromAnotherThread) {
  std::thread([] { std::exit(0); }).join();
}
TEST(ProbeTest, Passes) { SUCCEED(); }

class ProbeEndTest : public testing::Test {
 protected:
  static void TearDownTestSuite() { std::exit(0); }
};
TEST_F(ProbeEndTest, PassesAndItsSuiteExitsAfterIt) { SUCCEED(); }

// Inside a death test the end is the test's own, in either style.
void ExitInADeathTest(const char* style) {
  GTEST_FLAG_SET(death_test_style, style);
  EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::quick_exit(3), testing::ExitedWithCode(3), "");
}
TEST(ProbeDeathTest, ExitsInAFastDeathTest) { ExitInADeathTest("fast"); }
TEST(ProbeDeathTest, ExitsInAThreadsafeDeathTest) { ExitInADeathTest("threadsafe"); }

}  // namespace
