#pragma once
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
  bool fpsClock = false;
  std::string imageFolder;
  // -1 until given: each shell then uses its own default.
  int maxFps = -1;
  bool root = false;
  bool hasWindowId = false;
  unsigned long windowId = 0;
  LookOptions look;
  // The program's name followed by every argument meant for glutInit, in
  // the order given.
  std::vector<std::string> glutArguments;

  bool hostMode() const { return root || hasWindowId; }
};

inline constexpr int kUsageErrorStatus = 2;
inline constexpr int kMaxFpsLimit = 1000;
inline constexpr int kHostModeDefaultMaxFps = 60;

// Reads the arguments; on a usage error returns false with a one-line
// message naming the argument.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
// Parses a window id as X tools print it: decimal, or hexadecimal after 0x.
bool ParseWindowId(const char* text, unsigned long& id);
const char* UsageText();
const char* VersionText();
// Everything the command line changes once Init has run, in either shell.
void ApplyStartOptions(const CommandLine& commandLine);
