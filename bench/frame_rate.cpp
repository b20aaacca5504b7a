// Frame rate of the real frame path (DrawFrame and the buffer swap, on the
// real clock) against frames that only clear and swap, in one window of a
// given size. Run it under an X server whose screen holds that size, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" bench/frame_rate
#include <GL/freeglut.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/glut_shell.h"
#include "app/lifecycle.h"
#include "sim/settings.h"
#include "state/clock.h"
#include "state/window.h"
#include "tools/window_size.h"

namespace {
using Clock = std::chrono::steady_clock;
// The window must keep the requested size for this many event polls in a row
// before measuring starts: freeglut's full-screen request may still be on its way.
constexpr int kSettledPolls = 20;
constexpr std::chrono::seconds kResizeTimeout{30};

struct Options {
  int width = 1920;
  int height = 1080;
  int frames = 600;
  int warmupFrames = 30;
  int tessellation = 0;  // 0: keep the program's default
  bool trails = false;
  std::string dataDir = GRAVIMORPH_DATA_DIR;
};

void PrintUsage(const char* program) {
  std::printf(
      "usage: %s [--width W] [--height H] [--frames N] [--warmup N]\n"
      "          [--tessellation T] [--trails] [--data DIR] [GLUT options]\n"
      "Defaults: 1920 x 1080, 600 frames, 30 warm-up frames, the program's\n"
      "tessellation, clearing on, the data folder of the source tree.\n",
      program);
}

int ParseCount(const char* text, const char* name, int lowest) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < lowest || value > 1000000) {
    std::fprintf(stderr, "frame_rate: bad value for %s: %s\n", name, text);
    std::exit(2);
  }
  return static_cast<int>(value);
}

// Takes our own options out of argv; whatever is left goes to GLUT.
Options ParseOptions(int argc, char** argv, std::vector<char*>& glutArgs) {
  Options options;
  glutArgs.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "frame_rate: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--width") {
      options.width = ParseCount(value("--width"), "--width", 1);
    } else if (arg == "--height") {
      options.height = ParseCount(value("--height"), "--height", 1);
    } else if (arg == "--frames") {
      options.frames = ParseCount(value("--frames"), "--frames", 1);
    } else if (arg == "--warmup") {
      options.warmupFrames = ParseCount(value("--warmup"), "--warmup", 0);
    } else if (arg == "--tessellation") {
      options.tessellation = ParseCount(value("--tessellation"), "--tessellation", 3);
    } else if (arg == "--trails") {
      options.trails = true;
    } else if (arg == "--data") {
      options.dataDir = value("--data");
    } else if (arg == "--help" || arg == "-h") {
      PrintUsage(argv[0]);
      std::exit(0);
    } else {
      glutArgs.push_back(argv[i]);
    }
  }
  glutArgs.push_back(nullptr);
  return options;
}

int framesDrawn = 0;

void CountedProgramFrame() {
  DisplayCallback();
  ++framesDrawn;
}

void CountedClearFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
  ++framesDrawn;
}

// One display callback per call: the same road a frame takes in the event loop.
void DrawFrames(int count) {
  const int target = framesDrawn + count;
  while (framesDrawn < target) {
    glutPostRedisplay();
    glutMainLoopEvent();
  }
}

double SecondsFor(int count) {
  const Clock::time_point start = Clock::now();
  DrawFrames(count);
  glFinish();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Init switches to full screen; the measurement wants the window at exactly
// the requested size, so ask for it and wait until the server and the
// reshape callback both agree.
void MakeWindowSize(int width, int height) {
  if (!BringWindowToSize(width, height, kSettledPolls, kResizeTimeout)) {
    std::fprintf(stderr,
                 "frame_rate: the window is %d x %d, not %d x %d; is the screen big enough?\n",
                 glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT), width, height);
    std::exit(1);
  }
}

void PrintLine(const char* name, int frames, double seconds) {
  std::printf("%-22s %8.2f frames/s  %8.3f ms/frame  (%d frames in %.2f s)\n", name,
              frames / seconds, seconds * 1000.0 / frames, frames, seconds);
}
// Without a window manager X lets a window outgrow the screen, and the part
// off the screen is never shown, so such a run would not measure a real
// frame of that size.
void RequireWindowOnScreen() {
  const int x = glutGet(GLUT_WINDOW_X);
  const int y = glutGet(GLUT_WINDOW_Y);
  const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
  const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
  if (x < 0 || y < 0 || x + glutGet(GLUT_WINDOW_WIDTH) > screenWidth ||
      y + glutGet(GLUT_WINDOW_HEIGHT) > screenHeight) {
    std::fprintf(stderr,
                 "frame_rate: a %d x %d window at (%d, %d) does not fit the %d x %d screen; "
                 "start the X server with a bigger screen\n",
                 glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT), x, y, screenWidth,
                 screenHeight);
    std::exit(1);
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> glutArgs;
  const Options options = ParseOptions(argc, argv, glutArgs);
  if (chdir(options.dataDir.c_str()) != 0) {
    std::fprintf(stderr, "frame_rate: cannot change to the data folder %s\n",
                 options.dataDir.c_str());
    return 1;
  }

  // The program's own window code, display mode and fallback included, asked
  // for the requested size.
  windowWidth = static_cast<uint32_t>(options.width);
  windowHeight = static_cast<uint32_t>(options.height);
  windowShell = &glutWindowShell;
  InitWindow(static_cast<int>(glutArgs.size()) - 1, glutArgs.data());
  RegisterShellCallbacks();
  glutIdleFunc(nullptr);  // frames are posted one by one below
  StartClock();
  if (!Init()) {
    std::fprintf(stderr, "frame_rate: Init failed\n");
    return 1;
  }
  if (options.tessellation != 0) simSettings.tessellation = options.tessellation;
  if (options.trails) simSettings.clearEachFrame = 0;
  MakeWindowSize(options.width, options.height);
  RequireWindowOnScreen();

  glutDisplayFunc(CountedProgramFrame);
  DrawFrames(options.warmupFrames);
  const double programSeconds = SecondsFor(options.frames);
  const bool stillSized = WindowHasSize(options.width, options.height);

  glutDisplayFunc(CountedClearFrame);
  DrawFrames(options.warmupFrames);
  const double clearSeconds = SecondsFor(options.frames);

  int multisample = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &multisample);
  std::printf("window %d x %d, tessellation %d, %s, multisampling %s, renderer %s\n",
              options.width, options.height, simSettings.tessellation,
              simSettings.clearEachFrame ? "clearing on" : "clearing off (trails)",
              multisample ? "on" : "off",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  PrintLine("frame path:", options.frames, programSeconds);
  PrintLine("clear and swap only:", options.frames, clearSeconds);
  std::printf("ratio (frame path time / clear and swap time): %.2f\n",
              programSeconds / clearSeconds);
  if (!stillSized) {
    std::fprintf(stderr, "frame_rate: the window changed size during the measurement\n");
    return 1;
  }
  Shutdown();
  return 0;
}
