// The one run and frame loop that every shell goes through, driven through
// the seam a shell fills: which of the shell's functions it calls in what
// order, when it draws, and how each end of the run releases the GL objects
// before the shell's own things and exits with the shell's status, or after
// a stop signal ends by it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/frame_loop.h"
#include "app/shell.h"
#include "resources/textures.h"
#include "scene/stars.h"
#include "sim/controls.h"
#include "sim/oscillators.h"
#include "sim/settings.h"
#include "state/clock.h"
#include "state/frame.h"
#include "state/window.h"
#include "tests/gl_ui/ui_support.h"

namespace {

// A shell that owns no window of its own (the test's GLUT window is current)
// and writes down each call the loop makes: e and w for taking events
// without and with waiting, s for showing a frame, r for the release.
struct RecordingShell {
  std::string calls;
  WindowSight sight = WindowSight::kReady;
  // takeEvents answers false (the window ended) from this call on.
  int eventsUntilEnd = 1 << 30;
  int releaseStatus = -1;
  // The release throws RunEnded instead of returning, for the cases that
  // must not end the run: the test process goes on to report them.
  bool releaseThrows = false;
};
RecordingShell recording;

// The run's end reached where it should not have been, with its status.
struct RunEnded {
  int status;
};

bool RecordTakeEvents(bool wait) {
  recording.calls += wait ? 'w' : 'e';
  return --recording.eventsUntilEnd > 0;
}
WindowSight RecordSight() { return recording.sight; }
void RecordShowFrame() { recording.calls += 's'; }
// Says what it saw on standard error, where a death test can read it: the
// calls so far and whether Shutdown had released the GL objects before it.
int RecordRelease(int status) {
  recording.calls += 'r';
  const bool releasedFirst = starField.displayList == kNoDisplayList;
  std::fprintf(stderr, "calls=%s released=%d status=%d\n", recording.calls.c_str(), releasedFirst,
               status);
  if (recording.releaseThrows) throw RunEnded{status};
  return recording.releaseStatus < 0 ? status : recording.releaseStatus;
}
int Width() { return 64; }
int Height() { return 64; }

const WindowShell recordingShell = {
    .installControlsAndEnterStartMode = DoNothing,
    .hideCursor = DoNothing,
    .currentWidth = Width,
    .currentHeight = Height,
    .greetsWithHelpHint = false,
    .takeEvents = RecordTakeEvents,
    .sight = RecordSight,
    .showFrame = RecordShowFrame,
    .release = RecordRelease,
};

class FrameLoopTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    starField.BuildStars(STAR_COUNT, STAR_OUTER_SIZE, STAR_INNER_SIZE);
    InitOscillators(OSCILLATOR_COUNT);
    recording = RecordingShell{};
    savedShell = windowShell;
    windowShell = &recordingShell;
  }
  void TearDown() override {
    windowShell = savedShell;
    starField.ReleaseStars();
    UiTest::TearDown();
  }
  const WindowShell* savedShell = nullptr;
};

struct SightCase {
  const char* name;
  WindowSight sight;
  float fade;
  int buttonHeld;
  bool wanted;
};

void PrintTo(const SightCase& c, std::ostream* out) { *out << c.name; }

class FrameWantedTest : public FrameLoopTest, public testing::WithParamInterface<SightCase> {};

// Only a window that is seen and ready takes a frame; an unseen one keeps
// the run going unless a fade-out is running that no button holds.
TEST_P(FrameWantedTest, DrawsOnlyWhenReadyAndKeepsRunningUnlessAnUnseenFadeRuns) {
  const SightCase& c = GetParam();
  recording.sight = c.sight;
  fadeLevel = c.fade;
  quitRequested = c.buttonHeld;
  recording.releaseThrows = true;
  bool wanted = !c.wanted;
  try {
    wanted = FrameWanted();
  } catch (const RunEnded& ended) {
    ADD_FAILURE() << "asking ended the run with status " << ended.status;
  }
  EXPECT_EQ(wanted, c.wanted);
  EXPECT_EQ(recording.calls, "") << "asking draws, shows and releases nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameWantedTest,
    testing::Values(SightCase{"Ready", WindowSight::kReady, 1.0f, 0, true},
                    SightCase{"ReadyWhileFading", WindowSight::kReady, 0.5f, 0, true},
                    SightCase{"Pacing", WindowSight::kPacing, 1.0f, 0, false},
                    SightCase{"PacingWhileFading", WindowSight::kPacing, 0.5f, 0, false},
                    SightCase{"Unseen", WindowSight::kUnseen, 1.0f, 0, false},
                    SightCase{"UnseenWithTheButtonHeld", WindowSight::kUnseen, 0.999f, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLoopTest, AnUnseenFadeEndsTheRunAtOnceWithShutdownBeforeTheRelease) {
  recording.sight = WindowSight::kUnseen;
  EXPECT_EXIT(
      {
        fadeLevel = 0.9f;
        FrameWanted();
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "calls=r released=1 status=0");
}

TEST_F(FrameLoopTest, AFrameIsDrawnOnTheClockAndShownOnce) {
  StartClock();
  DrawAndShowFrame();
  EXPECT_EQ(recording.calls, "s");
  EXPECT_EQ(fadeLevel, 1.0f);
}

TEST_F(FrameLoopTest, TheFrameThatEndsTheFadeIsNotShownAndEndsWithTheShellsStatus) {
  struct EndCase {
    int releaseStatus;
    int exitStatus;
  };
  for (const EndCase c : {EndCase{-1, 0}, EndCase{1, 1}}) {
    recording.releaseStatus = c.releaseStatus;
    EXPECT_EXIT(
        {
          fadeLevel = 0.11f;
          prevTimeSec = 0.0;
          StartClock();
          // A whole second on the clock: a stand-in step of 0.05 takes the fade to 0.085.
          counterStart -= counterFrequency;
          DrawAndShowFrame();
          std::_Exit(3);
        },
        testing::ExitedWithCode(c.exitStatus), "calls=r released=1 status=0");
  }
}

TEST_F(FrameLoopTest, TheLoopTakesEventsDrawsWhenReadyWaitsOtherwiseAndEndsWithTheWindow) {
  struct LoopCase {
    WindowSight sight;
    const char* calls;
  };
  // The last answer of takeEvents says that the window has ended.
  for (const LoopCase c : {LoopCase{WindowSight::kReady, "calls=eseseser released=1 status=0"},
                           LoopCase{WindowSight::kPacing, "calls=ewer released=1 status=0"},
                           LoopCase{WindowSight::kUnseen, "calls=ewer released=1 status=0"}}) {
    recording.sight = c.sight;
    EXPECT_EXIT(
        {
          StartClock();
          recording.eventsUntilEnd = c.sight == WindowSight::kReady ? 4 : 3;
          RunFrameLoop();
        },
        testing::ExitedWithCode(0), c.calls);
  }
}

TEST_F(FrameLoopTest, AStopSignalEndsTheLoopBeforeAnyFrameAndTheProcessByThatSignal) {
  EXPECT_EXIT(
      {
        InstallStopSignals();
        std::raise(SIGHUP);
        RunFrameLoop();
      },
      testing::KilledBySignal(SIGHUP), "calls=er released=1 status=0");
}

}  // namespace
