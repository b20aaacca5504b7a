#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/objects.h"
#include "sim/controls.h"

#ifndef GRAVIMORPH_VERSION
#define GRAVIMORPH_VERSION "unknown"
#endif

namespace {
using Apply = bool (*)(CommandLine&, const char* value);

struct Option {
  const char* longName;
  // The single-dash spelling that GLUT-era and screen-saver command lines use.
  const char* shortName;
  // Shown in the usage text; null for an option without a value.
  const char* valueName;
  const char* help;
  Apply apply;
};

struct GlutOption {
  const char* name;
  bool takesValue;
};

constexpr GlutOption kGlutOptions[] = {
    {"-display", true}, {"-geometry", true}, {"-iconic", false}, {"-direct", false},
    {"-indirect", false}, {"-sync", false}, {"-gldebug", false},
};

bool ParseWhole(const char* text, long& value) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseNumber(const char* text, float& value) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtof(text, &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool ParseWholeIn(const char* text, long low, long high, std::optional<int>& field) {
  long value = 0;
  if (!ParseWhole(text, value) || value < low || value > high) return false;
  field = static_cast<int>(value);
  return true;
}

// Speeds and sizes take the bounds the factor keys keep them in.
bool ParseFactor(const char* text, std::optional<float>& field) {
  float value = 0.0f;
  if (!ParseNumber(text, value) || value < kFactorFieldMin || value > kFactorFieldMax) return false;
  field = value;
  return true;
}

bool ParseChoice(const char* text, const char* const (&names)[3], std::optional<int>& field) {
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(text, names[i]) == 0) {
      field = i;
      return true;
    }
  }
  return false;
}

constexpr const char* kTextureNames[3] = {"flame", "cloud", "random"};
constexpr const char* kPolygonNames[3] = {"fill", "lines", "points"};

bool ApplyMaxFps(CommandLine& c, const char* v) {
  std::optional<int> fps;
  if (!ParseWholeIn(v, 0, kMaxFpsLimit, fps)) return false;
  c.maxFps = *fps;
  return true;
}

bool ApplyImageFolder(CommandLine& c, const char* v) {
  struct stat info;
  if (stat(v, &info) != 0 || !S_ISDIR(info.st_mode) || access(v, R_OK | X_OK) != 0) return false;
  c.imageFolder = v;
  return true;
}

bool ApplyWindowId(CommandLine& c, const char* v) {
  if (!ParseWindowId(v, c.windowId)) return false;
  c.hasWindowId = true;
  return true;
}

// The keys only ever make even angles, and an odd one would step past the
// bounds, so the option takes the even ones.
bool ApplyFieldOfView(CommandLine& c, const char* v) {
  std::optional<int> fov;
  if (!ParseWholeIn(v, kFieldOfViewMin, kFieldOfViewMax, fov) || *fov % 2 != 0) return false;
  c.look.fieldOfView = fov;
  return true;
}

bool ApplyCameraZ(CommandLine& c, const char* v) {
  float z = 0.0f;
  if (!ParseNumber(v, z)) return false;
  c.look.cameraZ = z;
  return true;
}

constexpr Option kOptions[] = {
    {"--help", "-h", nullptr, "show this help and exit",
     [](CommandLine& c, const char*) { return c.showHelp = true; }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](CommandLine& c, const char*) { return c.showVersion = true; }},
    {"--window", "-window", nullptr, "start in a 512 x 512 window, not full screen",
     [](CommandLine& c, const char*) { return c.windowed = true; }},
    {"--fps", "-fps", nullptr, "show the frame-rate clock from the start",
     [](CommandLine& c, const char*) { return c.fpsClock = true; }},
    {"--images", nullptr, "DIR", "read the images from DIR (default: here)",
     ApplyImageFolder},
    {"--max-fps", nullptr, "N",
     "frame cap, 0 (none) to 1000 (default 0; host 60)",
     ApplyMaxFps},
    {"--root", "-root", nullptr,
     "host mode: the saver's window or the root",
     [](CommandLine& c, const char*) { return c.root = true; }},
    {"--window-id", "-window-id", "ID", "host mode: X window ID (decimal or 0x hex)",
     ApplyWindowId},
    {"--texture", nullptr, "NAME", "flame, cloud or random (default random)",
     [](CommandLine& c, const char* v) { return ParseChoice(v, kTextureNames, c.look.textureOption); }},
    {"--size", nullptr, "F", "object size, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.objectSize); }},
    {"--speed", nullptr, "F", "main flow speed, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.mainSpeed); }},
    {"--particles", nullptr, "F", "particle birth rate, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.lightRotateSpeed); }},
    {"--star-speed", nullptr, "F", "star rotate speed, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.universeRotateSpeed); }},
    {"--drift", nullptr, "F", "camera drift speed, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.universeMoveSpeed); }},
    {"--tessellation", nullptr, "N", "funnel bands, 3 to 40 (default 30)",
     [](CommandLine& c, const char* v) {
       return ParseWholeIn(v, kTessellationMin, kTessellationMax, c.look.tessellation);
     }},
    {"--fov", nullptr, "DEGREES", "field of view, even, 10 to 178 (default 110)",
     ApplyFieldOfView},
    {"--letterbox", nullptr, "N", "letterbox bands, 0 to 6 (default 0)",
     [](CommandLine& c, const char* v) {
       return ParseWholeIn(v, 0, kLetterboxTop, c.look.letterbox);
     }},
    {"--camera-z", nullptr, "F", "camera position along z (default 0)", ApplyCameraZ},
    {"--polygons", nullptr, "MODE", "fill, lines or points (default fill)",
     [](CommandLine& c, const char* v) { return ParseChoice(v, kPolygonNames, c.look.polygonMode); }},
    {"--trails", nullptr, nullptr, "hyperspace trails: never clear the picture",
     [](CommandLine& c, const char*) { return c.look.trails = true; }},
    {"--no-stars", nullptr, nullptr, "hide the star field",
     [](CommandLine& c, const char*) { return c.look.noStars = true; }},
    {"--spotlights", nullptr, nullptr, "light the funnel by ambient light only",
     [](CommandLine& c, const char*) { return c.look.spotlights = true; }},
    {"--no-textures", nullptr, nullptr, "draw the funnel without its texture",
     [](CommandLine& c, const char*) { return c.look.noTextures = true; }},
    {"--paused", nullptr, nullptr, "start with the motion paused",
     [](CommandLine& c, const char*) { return c.look.paused = true; }},
};

// Finds the option an argument names; a long option may carry its value
// after an equals sign.
const Option* FindOption(const char* argument, const char*& inlineValue) {
  inlineValue = nullptr;
  const char* equals = std::strchr(argument, '=');
  const size_t nameLength = equals && argument[1] == '-' ? static_cast<size_t>(equals - argument)
                                                          : std::strlen(argument);
  for (const Option& option : kOptions) {
    const bool longMatch = std::strlen(option.longName) == nameLength &&
                           std::strncmp(argument, option.longName, nameLength) == 0;
    if (longMatch) {
      if (nameLength < std::strlen(argument)) inlineValue = argument + nameLength + 1;
      return &option;
    }
    if (option.shortName && std::strcmp(argument, option.shortName) == 0) return &option;
  }
  return nullptr;
}

const GlutOption* FindGlutOption(const char* argument) {
  for (const GlutOption& option : kGlutOptions) {
    if (std::strcmp(argument, option.name) == 0) return &option;
  }
  return nullptr;
}

std::string Complaint(const char* what, const char* argument) {
  return std::string("gravimorph: ") + what + " '" + argument + "' (see gravimorph --help)";
}

std::string BuildUsageText() {
  std::string text =
      "Usage: gravimorph [OPTION]... [GLUT OPTION]...\n"
      "A black hole for the desktop: a glowing funnel, smoke and stars, full screen.\n\n";
  for (const Option& option : kOptions) {
    std::string names = "  ";
    if (option.shortName) names += std::string(option.shortName) + ", ";
    names += option.longName;
    if (option.valueName) names += std::string(" ") + option.valueName;
    if (names.size() < 28) names.resize(28, ' ');
    text += names + " " + option.help + "\n";
  }
  text +=
      "\nGLUT's options -display, -geometry, -iconic, -direct, -indirect, -sync and\n"
      "-gldebug are passed on unchanged. The options from --texture on set the\n"
      "starting look; the r key still resets everything to the built-in defaults.\n"
      "See gravimorph(6) for the controls, host mode and exit statuses.\n";
  return text;
}
}  // namespace

bool ParseWindowId(const char* text, unsigned long& id) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  if (*digits == '\0') return false;
  for (const char* p = digits; *p; ++p) {
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(*p))
              : std::isdigit(static_cast<unsigned char>(*p)))) {
      return false;
    }
  }
  errno = 0;
  const unsigned long value = std::strtoul(digits, nullptr, hex ? 16 : 10);
  // An X id fits in 32 bits; anything wider names no window.
  if (errno != 0 || value > 0xFFFFFFFFul) return false;
  id = value;
  return true;
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  out.glutArguments.assign(1, argc > 0 ? argv[0] : "gravimorph");
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (const GlutOption* glut = FindGlutOption(argument)) {
      out.glutArguments.push_back(argument);
      if (!glut->takesValue) continue;
      if (i + 1 >= argc) {
        error = Complaint("missing value for", argument);
        return false;
      }
      out.glutArguments.push_back(argv[++i]);
      continue;
    }
    if (argument[0] != '-') {
      // Words that are not options were always GLUT's business.
      out.glutArguments.push_back(argument);
      continue;
    }
    const char* value = nullptr;
    const Option* option = FindOption(argument, value);
    if (!option) {
      error = Complaint("unknown option", argument);
      return false;
    }
    if (!option->valueName && value) {
      error = Complaint("no value allowed in", argument);
      return false;
    }
    if (option->valueName && !value) {
      if (i + 1 >= argc) {
        error = Complaint("missing value for", argument);
        return false;
      }
      value = argv[++i];
    }
    if (!option->apply(out, value)) {
      error = std::string("gravimorph: invalid value '") + value + "' for " + option->longName +
              " (see gravimorph --help)";
      return false;
    }
  }
  return true;
}

const char* UsageText() {
  static const std::string text = BuildUsageText();
  return text.c_str();
}

const char* VersionText() { return "gravimorph " GRAVIMORPH_VERSION "\n"; }

namespace {
// Gives the settings the look asked for, over Init's defaults.
void ApplyLook(const LookOptions& look) {
  SimSettings& s = simSettings;
  if (look.textureOption) s.textureOption = *look.textureOption;
  if (look.objectSize) s.objectSize = *look.objectSize;
  if (look.mainSpeed) s.mainSpeed = *look.mainSpeed;
  if (look.lightRotateSpeed) s.lightRotateSpeed = *look.lightRotateSpeed;
  if (look.universeRotateSpeed) s.universeRotateSpeed = *look.universeRotateSpeed;
  if (look.universeMoveSpeed) s.universeMoveSpeed = *look.universeMoveSpeed;
  if (look.tessellation) s.tessellation = *look.tessellation;
  if (look.fieldOfView) s.fieldOfView = *look.fieldOfView;
  if (look.letterbox) {
    s.letterbox = *look.letterbox;
    letterboxPhase = *look.letterbox;
  }
  if (look.cameraZ) s.cameraZ = *look.cameraZ;
  if (look.polygonMode) s.polygonMode = *look.polygonMode;
  if (look.trails) s.clearEachFrame = 0;
  if (look.noStars) s.universeOn = 0;
  if (look.spotlights) s.spotlightsOn = 1;
  if (look.noTextures) s.texturesOn = 0;
  if (look.paused) paused = 1;
}
}  // namespace

void ApplyStartOptions(const CommandLine& commandLine) {
  if (commandLine.fpsClock) simSettings.fpsClockOn = 1;
  ApplyLook(commandLine.look);
}
