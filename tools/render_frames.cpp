// Draws the program's real frames on a clock of its own and writes chosen
// ones as PNG files: the golden frames of the tests, the gallery, the
// animation and the icon all come from here. It opens the program's own
// window, runs the real Init and DrawFrame with elapsedMs stepping from 0,
// and hands a script of inputs to the real keyboard, special-key and mouse
// callbacks, so one script always gives the same pictures. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" render_frames --out f.png 4500:key:o 7000:shot
#include <GL/gl.h>
// GL_SAMPLE_BUFFERS is of GL 1.3, beyond what Windows' gl.h declares.
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/lifecycle.h"
#include "resources/textures.h"
#include "sim/controls.h"
#include "state/frame.h"
#include "state/window.h"
#include "tools/render_window.h"

namespace {
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;
constexpr double kDefaultStepMs = 1000.0 / 60.0;
constexpr int kUsageError = 2;
constexpr int kEscapeKey = 27;
// The other buttons and the release, numbered as GLUT numbers them.
constexpr int kMiddleButton = 1;
constexpr int kRightButton = 2;
constexpr int kButtonUp = 1;

enum class Action { kKey, kSpecialKey, kMouse, kShot };

struct ScriptEvent {
  unsigned atMs = 0;
  Action action = Action::kShot;
  int code = 0;    // key character, special key or mouse button, as GLUT numbers them
  int state = 0;   // kButtonDown or kButtonUp for the mouse
  int repeat = 1;  // presses of a key
};

struct Options {
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  double stepMs = kDefaultStepMs;
  std::string dataDir = GRAVIMORPH_DATA_DIR;
  std::string outPattern;
  int textScale = 1;
  std::vector<ScriptEvent> script;
};

const char kUsage[] =
    "usage: render_frames [--width W] [--height H] [--step-ms MS] [--data DIR]\n"
    "                     [--text-scale N] --out FILE.png EVENT...\n"
    "Draws frames at elapsedMs = 0, MS, 2 MS, ... (MS defaults to 1000/60) in a\n"
    "W x H window (default 320 x 240) and writes the frames that the script asks\n"
    "for. Each EVENT is TIME:ACTION, TIME in milliseconds from the start; an input\n"
    "reaches the program just before the first frame at or after its time, a shot\n"
    "writes that frame. --text-scale takes the program's values (1 to 8, auto).\n"
    "Actions:\n"
    "  key:C[:N]              press the key C (one character, or esc or space) N times\n"
    "  special:left|right|up|down    press an arrow key\n"
    "  mouse:left|middle|right:down|up\n"
    "  shot                   write the frame; with several shots, a run of # in\n"
    "                         FILE becomes the shot's number, counted from 0\n";

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "render_frames: %s\n%s", message.c_str(), kUsage);
  std::exit(kUsageError);
}

// A whole non-negative number, or a usage error naming what it was meant for.
long ParseWhole(const std::string& text, const std::string& what) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0) UsageError("bad " + what + ": " + text);
  return value;
}

std::vector<std::string> SplitAtColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

int ParseKeyName(const std::string& name, const std::string& event) {
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  if (name == "esc") return kEscapeKey;
  if (name == "space") return ' ';
  UsageError("unknown key in " + event);
}

int ParseSpecialKey(const std::string& name, const std::string& event) {
  if (name == "left") return kKeyLeft;
  if (name == "right") return kKeyRight;
  if (name == "up") return kKeyUp;
  if (name == "down") return kKeyDown;
  UsageError("unknown special key in " + event);
}

int ParseMouseButton(const std::string& name, const std::string& event) {
  if (name == "left") return kLeftButton;
  if (name == "middle") return kMiddleButton;
  if (name == "right") return kRightButton;
  UsageError("unknown mouse button in " + event);
}

int ParseMouseState(const std::string& name, const std::string& event) {
  if (name == "down") return kButtonDown;
  if (name == "up") return kButtonUp;
  UsageError("mouse state must be down or up in " + event);
}

ScriptEvent ParseEvent(const std::string& text) {
  // A colon is no control, so it may separate the fields even after a key.
  const std::vector<std::string> parts = SplitAtColons(text);
  if (parts.size() < 2) UsageError("an event is TIME:ACTION, not " + text);
  ScriptEvent event;
  event.atMs = static_cast<unsigned>(ParseWhole(parts[0], "time in " + text));
  const std::string& action = parts[1];
  const std::size_t arguments = parts.size() - 2;
  if (action == "key" && (arguments == 1 || arguments == 2)) {
    event.action = Action::kKey;
    event.code = ParseKeyName(parts[2], text);
    if (arguments == 2) event.repeat = static_cast<int>(ParseWhole(parts[3], "count in " + text));
  } else if (action == "special" && arguments == 1) {
    event.action = Action::kSpecialKey;
    event.code = ParseSpecialKey(parts[2], text);
  } else if (action == "mouse" && arguments == 2) {
    event.action = Action::kMouse;
    event.code = ParseMouseButton(parts[2], text);
    event.state = ParseMouseState(parts[3], text);
  } else if (action == "shot" && arguments == 0) {
    event.action = Action::kShot;
  } else {
    UsageError("unknown event " + text);
  }
  return event;
}

int CountShots(const std::vector<ScriptEvent>& script) {
  return static_cast<int>(std::count_if(script.begin(), script.end(), [](const ScriptEvent& e) {
    return e.action == Action::kShot;
  }));
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) UsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--width") {
      options.width = static_cast<int>(ParseWhole(value(), "width"));
    } else if (arg == "--height") {
      options.height = static_cast<int>(ParseWhole(value(), "height"));
    } else if (arg == "--step-ms") {
      const std::string text = value();
      char* end = nullptr;
      options.stepMs = std::strtod(text.c_str(), &end);
      if (*end != '\0' || !(options.stepMs > 0.0)) UsageError("bad --step-ms: " + text);
    } else if (arg == "--data") {
      options.dataDir = value();
    } else if (arg == "--text-scale") {
      const std::string text = value();
      if (!ParseTextScale(text.c_str(), options.textScale)) UsageError("bad --text-scale: " + text);
    } else if (arg == "--out") {
      options.outPattern = value();
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      options.script.push_back(ParseEvent(arg));
    }
  }
  if (options.width < 1 || options.height < 1) UsageError("the window needs at least one pixel");
  const int shots = CountShots(options.script);
  if (shots == 0) UsageError("the script takes no shot");
  if (options.outPattern.empty()) UsageError("--out is missing");
  if (shots > 1 && options.outPattern.find('#') == std::string::npos) {
    UsageError("several shots need a # in --out for their numbers");
  }
  // Events of the same time keep the order they were given in.
  std::stable_sort(options.script.begin(), options.script.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.atMs < b.atMs; });
  return options;
}

std::string ShotPath(const std::string& pattern, int number) {
  const std::size_t first = pattern.find('#');
  if (first == std::string::npos) return pattern;
  const std::size_t last = pattern.find_first_not_of('#', first);
  const std::size_t digits = (last == std::string::npos ? pattern.size() : last) - first;
  std::string text = std::to_string(number);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return pattern.substr(0, first) + text + pattern.substr(first + digits);
}

// DrawFrame ends the process at the end of the exit fade; a script that
// still wants pictures then must not look like it succeeded.
int shotsLeft = 0;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "render_frames: %s\n", message.c_str());
  shotsLeft = 0;  // the reason is given; the end-of-fade report would mislead
  std::exit(1);
}

// Init went full screen; the pictures want exactly the requested size, as
// both the X server and the reshape callback see it.
void RequireWindowSize(int width, int height) {
  if (!SettleRenderWindow(width, height)) {
    Fail("the window stays " + RenderWindowSizeText() + " instead of " + std::to_string(width) +
         " x " + std::to_string(height));
  }
}

// The program draws on without an image it cannot read; a picture made so
// would only mislead.
void RequireAllImages(const std::string& dataDir) {
  for (int slot = 0; slot < textureCount; ++slot) {
    if (textureTable[slot] == 0) Fail("an image in " + dataDir + " could not be loaded");
  }
}

void Apply(const ScriptEvent& event) {
  switch (event.action) {
    case Action::kKey:
      for (int i = 0; i < event.repeat; ++i) {
        KeyCallback(static_cast<unsigned char>(event.code), 0, 0);
      }
      break;
    case Action::kSpecialKey: SpecialKeyCallback(event.code, 0, 0); break;
    case Action::kMouse: HandleMouse(event.code, event.state, 0, 0); break;
    case Action::kShot: break;
  }
}

// The frame just drawn, read before the swap so that no window above ours and
// no copy to the screen can touch it.
RgbImage ReadDrawnFrame(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> bottomUp(rowBytes * height);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  image.rgb.resize(bottomUp.size());
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.rgb.data() + rowBytes * y, bottomUp.data() + rowBytes * (height - 1 - y),
                rowBytes);
  }
  return image;
}

void WriteShot(const RgbImage& image, const std::string& path) {
  std::string error;
  if (!WriteShotFile(path, image, error)) Fail("cannot write " + path + ": " + error);
}

unsigned FrameTime(long frame, double stepMs) {
  // The small lift keeps a product such as 3 x (1000/60) from landing just
  // under the whole millisecond it stands for.
  return static_cast<unsigned>(std::floor(static_cast<double>(frame) * stepMs + 1e-6));
}

void ReportEndBeforeLastShot() {
  if (shotsLeft == 0) return;
  std::fprintf(stderr, "render_frames: the program ended (exit fade) with %d shots left\n",
               shotsLeft);
  std::_Exit(1);
}

// Runs the script to its last shot and returns the number of frames drawn.
long RunScript(const Options& options) {
  const std::vector<ScriptEvent>& script = options.script;
  shotsLeft = CountShots(script);
  int shotNumber = 0;
  std::size_t next = 0;
  long frame = 0;
  for (; shotsLeft > 0; ++frame) {
    const unsigned now = FrameTime(frame, options.stepMs);
    // Inputs arrive between frames, as from the event loop, while elapsedMs
    // still holds the previous frame's clock.
    int shotsNow = 0;
    for (; next < script.size() && script[next].atMs <= now; ++next) {
      if (script[next].action == Action::kShot) {
        ++shotsNow;
      } else {
        Apply(script[next]);
      }
    }
    if (!TakeRenderWindowEvents(options.width, options.height)) {
      Fail("the window changed size at " + std::to_string(now) + " ms");
    }
    elapsedMs = now;
    // The frame that ends the exit fade ends the run, as it ends the program's.
    if (!DrawFrame()) EndRun(0);
    if (shotsNow > 0) {
      const RgbImage image = ReadDrawnFrame(options.width, options.height);
      for (; shotsNow > 0; --shotsNow, --shotsLeft) {
        WriteShot(image, ShotPath(options.outPattern, shotNumber++));
      }
    }
    ShowRenderedFrame();
  }
  return frame;
}

// Pictures from another rasteriser differ from the golden ones; this line
// says which one drew them.
void PrintRenderer(const Options& options, long frames) {
  GLint sampleBuffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  std::printf("render_frames: %d x %d, %ld frames %.4g ms apart, %s, multisampling %s\n",
              options.width, options.height, frames, options.stepMs,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              sampleBuffers ? "on" : "off");
}
}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  imageSource.folder = options.dataDir;
  startChoices.textScale = options.textScale;
  std::atexit(ReportEndBeforeLastShot);

  OpenRenderWindow(options.width, options.height, argv[0]);
  elapsedMs = 0;
  if (!Init()) Fail("Init failed");
  RequireAllImages(options.dataDir);
  RequireWindowSize(options.width, options.height);
  const long frames = RunScript(options);
  PrintRenderer(options, frames);
  Shutdown();
  return 0;
}
