// Linked into every GoogleTest program of the suite (tests/CMakeLists.txt
// adds it to whatever links GoogleTest): a program that ends while its run
// is still going, because a test called exit() or quick_exit() inside the
// test process, fails with a line naming the case it was in. Left alone,
// such an end reports status 0, which CTest counts as a pass, and the cases
// after it never run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The status of a run that ended before every case had reported.
constexpr int kEndedEarlyStatus = 1;
// Room for "Suite/Prefix.Case/Parameter" names; a longer one is cut short.
constexpr std::size_t kNameRoom = 512;

// Plain memory the exit handlers read after GoogleTest's own objects may
// be gone.
struct RunWatch {
  std::atomic<bool> running{false};
  pid_t runningPid = 0;
  int toRun = 0;
  std::atomic<int> reported{0};
  // The case under way, or the last one that reported when none is.
  char caseName[kNameRoom] = {};
  std::atomic<bool> inCase{false};
};
RunWatch watch;

void RememberCase(const testing::TestInfo& info) {
  std::snprintf(watch.caseName, sizeof watch.caseName, "%s.%s", info.test_suite_name(), info.name());
}

// A death test's child ends by design inside a case: the forked child of
// the fast style runs under another pid, and the threadsafe style starts
// the program again with this flag.
bool InDeathTestChild() {
  return getpid() != watch.runningPid || !GTEST_FLAG_GET(internal_run_death_test).empty();
}

void FailAnEarlyEnd() {
  if (!watch.running || InDeathTestChild()) return;
  const int reported = watch.reported;
  if (watch.inCase) {
    std::fprintf(stderr, "\n[  FAILED  ] %s: the test program ended inside this case", watch.caseName);
  } else if (reported > 0) {
    std::fprintf(stderr, "\n[  FAILED  ] the test program ended after %s, before its run's end", watch.caseName);
  } else {
    std::fprintf(stderr, "\n[  FAILED  ] the test program ended before its first case");
  }
  std::fprintf(stderr, ", %d of %d cases reported\n", reported, watch.toRun);
  std::fflush(nullptr);
  _exit(kEndedEarlyStatus);
}

class RunEndListener : public testing::EmptyTestEventListener {
  void OnTestProgramStart(const testing::UnitTest& unitTest) override {
    watch.runningPid = getpid();
    watch.toRun = unitTest.test_to_run_count();
    watch.running = true;
    // Registered now, they run before the destructors of everything made
    // until now, the test's own objects among them.
    static const bool registered = (std::atexit(FailAnEarlyEnd), std::at_quick_exit(FailAnEarlyEnd), true);
    static_cast<void>(registered);
  }
  void OnTestStart(const testing::TestInfo& info) override {
    RememberCase(info);
    watch.inCase = true;
  }
  void OnTestEnd(const testing::TestInfo&) override {
    watch.inCase = false;
    ++watch.reported;
  }
  void OnTestProgramEnd(const testing::UnitTest&) override { watch.running = false; }
};

// Before main, as GoogleTest's own TEST() registrations are made.
const bool listening = (testing::UnitTest::GetInstance()->listeners().Append(new RunEndListener), true);

}  // namespace
