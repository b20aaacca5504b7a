// The suite's check on test programs that end before their run has
// (tests/support/run_end_check.cpp): a probe built like every test program,
// whose cases end the process in a test, fails with a line naming the case,
// and one whose cases end as tests should, or only inside death tests,
// passes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

struct ProbeRow {
  const char* name;
  const char* filter;
  int status;
  // What the probe's output must say; empty: nothing in particular.
  const char* says;
};

void PrintTo(const ProbeRow& row, std::ostream* os) { *os << row.name; }

const ProbeRow kProbeRows[] = {
    {"ExitInACase", "ProbeTest.ExitsWithZero:ProbeTest.Passes", 1,
     "[  FAILED  ] ProbeTest.ExitsWithZero: the test program ended inside this case, 0 of 2 cases reported"},
    {"QuickExitInACase", "ProbeTest.QuickExitsWithZero", 1,
     "[  FAILED  ] ProbeTest.QuickExitsWithZero: the test program ended inside this case"},
    {"ExitFromAnotherThread", "ProbeTest.ExitsWithZeroFromAnotherThread", 1,
     "[  FAILED  ] ProbeTest.ExitsWithZeroFromAnotherThread: the test program ended inside this case"},
    {"ExitAfterTheLastCaseOfASuite", "ProbeEndTest.*", 1,
     "ended after ProbeEndTest.PassesAndItsSuiteExitsAfterIt, before its run's end, 1 of 1 cases reported"},
    {"CasesThatPass", "ProbeTest.Passes", 0, "[  PASSED  ] 1 test."},
    {"ExitsInsideDeathTests", "ProbeDeathTest.*", 0, "[  PASSED  ] 2 tests."},
};

class RunEndCheckTest : public testing::TestWithParam<ProbeRow> {};

TEST_P(RunEndCheckTest, AProgramThatEndsInsideItsRunFailsNamingTheCase) {
  const ProbeRow& row = GetParam();
  const std::string command =
      std::string(EARLY_END_PROBE) + " --gtest_filter='" + row.filter + "' 2>&1";
  FILE* probe = popen(command.c_str(), "r");
  ASSERT_NE(probe, nullptr) << command;
  std::string output;
  char buffer[4096];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, probe)) > 0;) output.append(buffer, read);
  const int status = pclose(probe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), row.status) << output;
  EXPECT_NE(output.find(row.says), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Rows, RunEndCheckTest, testing::ValuesIn(kProbeRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
