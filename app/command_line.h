#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The look a screen saver's user picks in its settings dialog; each value,
// when given, replaces one settings field after Init's reset.
struct LookOptions {
  std::optional<int> textureOption;
  std::optional<float> objectSize;
  std::optional<float> mainSpeed;
  std::optional<float> lightRotateSpeed;
  std::optional<float> universeRotateSpeed;
  std::optional<float> universeMoveSpeed;
  std::optional<int> tessellation;
  std::optional<int> fieldOfView;
  std::optional<int> letterbox;
  std::optional<float> cameraZ;
  std::optional<int> polygonMode;
  bool trails = false;
  bool noStars = false;
  bool spotlights = false;
  bool noTextures = false;
  bool paused = false;
};

struct CommandLine {
  bool showHelp = false;
  bool showVersion = false;
  bool windowed = false;
  bool noMultisample = false;
  bool fpsClock = false;
  std::string imageFolder;
  // -1 until given: each shell then uses its own default.
  int maxFps = -1;
  bool root = false;
  bool hasWindowId = false;
  unsigned long windowId = 0;
  // On a Wayland compositor's layer shell: behind the windows, or over them
  // until the user comes back. Every output the compositor has, or only
  // those that --output names, once or more.
  bool wallpaper = false;
  bool overlay = false;
  std::vector<std::string> outputs;
  // --x11: GLUT's window on X11 (or, with --wallpaper, the root window) even
  // where WAYLAND_DISPLAY names a compositor.
  bool x11 = false;
  LookOptions look;
  // --seed: a number, or the system's randomness; neither given: the shell's default.
  std::optional<uint32_t> seed;
  bool randomSeed = false;
  // --text-scale: 1 to 8, or 0 for auto; -1 until given.
  int textScale = -1;
  // The program's name followed by every argument meant for glutInit, in
  // the order given.
  std::vector<std::string> glutArguments;

  bool hostMode() const { return root || hasWindowId; }
  bool layerShellMode() const { return wallpaper || overlay; }
};

inline constexpr int kUsageErrorStatus = 2;
inline constexpr int kMaxFpsLimit = 1000;
inline constexpr int kHostModeDefaultMaxFps = 60;
// A screen saver's cap where the processor draws every pixel itself.
inline constexpr int kSoftwareRendererMaxFps = 30;
// -delay's bound: one frame a second, the lowest cap there is.
inline constexpr long kLongestFrameDelayUs = 1000000;

// Reads the arguments; on a usage error returns false with a one-line
// message naming the argument.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
// Reads the arguments and answers --help and --version on standard output,
// a usage error on standard error: the status to end with at once, or
// nothing when the program is to run.
std::optional<int> ReadCommandLineOrAnswer(int argc, const char* const* argv, CommandLine& out);
// The value of the last GLUT option `name` given (-display, -geometry), or
// empty when it is not given.
std::string GlutOptionValue(const CommandLine& commandLine, const char* name);
// Whether GL_RENDERER names a renderer that draws on the processor: Mesa's
// llvmpipe, softpipe or swrast, or Windows' own GDI Generic.
bool NamesSoftwareRenderer(const char* renderer);
// The frame cap where neither --max-fps nor -delay is given: the role's own
// (0, none, stand-alone), lowered to kSoftwareRendererMaxFps on a software
// renderer, where a screen saver at 60 frames would take several cores.
int DefaultFrameCap(int roleDefault, const char* renderer);
// -delay's microseconds between frames as a cap: 0, none; otherwise the
// nearest whole number of frames a second, from 1 to kMaxFpsLimit.
int FrameCapForDelay(long delayUs);
// Whether --wallpaper and --overlay go to a Wayland compositor: where the
// session names one in WAYLAND_DISPLAY, even if it also offers X through
// XWayland, whose root window no one would see.
bool InWaylandSession(const char* waylandDisplay);
// Parses a window id as X tools print it: decimal, or hexadecimal after 0x.
bool ParseWindowId(const char* text, unsigned long& id);
const char* UsageText();
const char* VersionText();
// Everything the command line changes once Init has run, in either shell.
void ApplyStartOptions(const CommandLine& commandLine);
// A text factor as the option takes it: 1 to 8, or "auto" (0).
bool ParseTextScale(const char* text, int& scale);
// What the command line decides before Init: the start seed and the text
// factor. A screen saver shows a new picture on every activation and every
// screen, and may meet any size of screen, so host mode, the wallpaper and
// the overlay seed at random and fit their text unless told otherwise;
// stand-alone, the start stays the one it always was.
void ChooseStartSeedAndTextScale(const CommandLine& commandLine);
