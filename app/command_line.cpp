/*
 * Turns the argument vector into a CommandLine and later carries its choices into the simulation's
 * settings. One table, kOptions, drives both the parsing and the usage text: ParseCommandLine
 * looks an argument up there, and the entry's function checks the value and stores it. GLUT's own
 * options and plain words are collected in glutArguments instead. Parsing changes no settings, so
 * two more steps follow: ChooseStartSeedAndTextScale fills startChoices before Init, and
 * ApplyStartOptions writes the look over what Init has set. When an option from the table is
 * repeated, its last value wins, except that --output adds up.
 */
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <random>

#include "app/lifecycle.h"
#include "overlay/text.h"
#include "sim/settings.h"
#include "sim/controls.h"
#include "state/printable_text.h"
#include "state/program_message.h"

#ifndef GRAVIMORPH_VERSION
// Must be a quoted string literal, because VersionText joins it to its neighbours at compile time.
#define GRAVIMORPH_VERSION "unknown"
#endif

namespace {
using Apply = bool (*)(CommandLine&, const char* value);

// One row of the option table. A null valueName is what makes an option a switch: the parser then
// refuses an inline value and does not consume the next argument.
struct Option {
  const char* longName;
  // The single-dash spelling that GLUT-era and screen-saver command lines use.
  const char* shortName;
  // Shown in the usage text; null for an option without a value.
  const char* valueName;
  const char* help;
  // Checks and stores the value, returning false to refuse it. For a switch the value passed is
  // null, so a switch's function must not read it.
  Apply apply;
  // What a value must be, said when one is refused or missing.
  const char* wanted = nullptr;
};

// An option that is recognised only so that it can be handed on to GLUT. takesValue tells the
// parser to hand on the following argument too, whatever it looks like.
struct GlutOption {
  const char* name;
  bool takesValue;
};

constexpr GlutOption kGlutOptions[] = {
    {"-display", true}, {"-geometry", true}, {"-iconic", false}, {"-direct", false},
    {"-indirect", false}, {"-sync", false}, {"-gldebug", false},
};

// Long long, since Windows' long has 32 bits and a seed takes all of 32 unsigned ones.
bool ParseWhole(const char* text, long long& value) {
  // strtoll skips leading white space by itself, so it has to be refused beforehand. The cast
  // keeps a negative char out of isspace, where it would be undefined.
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  // strtoll reports overflow only through errno and never clears it, so an older error would
  // otherwise make a good number fail.
  errno = 0;
  value = std::strtoll(text, &end, 10);
  // The end pointer must reach the terminator, which refuses "12x" (stops at x) and "abc" (stops
  // at the start).
  return errno == 0 && *end == '\0';
}

bool ParseNumber(const char* text, float& value) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtof(text, &end);
  // strtof also accepts "inf" and "nan" without an error, and isfinite keeps those out of the
  // settings.
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Both bounds are included. The range is checked on the long long, before the cast to int could
// lose bits, and the field keeps its earlier content when the text is refused.
bool ParseWholeIn(const char* text, long low, long high, std::optional<int>& field) {
  long long value = 0;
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

// Stores the position of the matching name, not the name, so the order of the names array is part
// of the meaning: "cloud" gives 1 in kTextureNames. The match is exact, including case.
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
  // A local optional is used because maxFps is a plain int in which -1 means not given; it is
  // overwritten only after the value has passed.
  std::optional<int> fps;
  if (!ParseWholeIn(v, 0, kMaxFpsLimit, fps)) return false;
  c.maxFps = *fps;
  return true;
}

// Lines copied from other screen savers' entries give the frame cap as
// xscreensaver's -delay, the microseconds between frames; it sets the same
// cap as --max-fps, so whichever comes last wins.
bool ApplyDelay(CommandLine& c, const char* v) {
  long long delayUs = 0;
  // The bound also guarantees that the value fits the long that FrameCapForDelay takes, even where
  // long has 32 bits.
  if (!ParseWhole(v, delayUs) || delayUs < 0 || delayUs > kLongestFrameDelayUs) return false;
  c.maxFps = FrameCapForDelay(delayUs);
  return true;
}

bool ApplyImageFolder(CommandLine& c, const char* v) {
  struct stat info;
  // stat follows symbolic links, so a link to a folder is accepted. A folder needs the execute
  // permission as well as read, or the files in it could be listed but not opened.
  if (stat(v, &info) != 0 || !S_ISDIR(info.st_mode) || access(v, R_OK | X_OK) != 0) return false;
  c.imageFolder = v;
  return true;
}

bool ApplyWindowId(CommandLine& c, const char* v) {
  if (!ParseWindowId(v, c.windowId)) return false;
  // The id alone cannot show whether the option was given, since "0" parses as a valid id, so
  // presence is kept in a flag of its own.
  c.hasWindowId = true;
  return true;
}

bool ApplyOutput(CommandLine& c, const char* v) {
  if (*v == '\0') return false;
  c.outputs.push_back(v);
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

constexpr long long kLargestSeed = 4294967295LL;

// A number and "random" exclude each other, and each branch clears what the other sets. So "--seed
// 7 --seed random" ends with no number, and the reverse order ends with 7.
bool ApplySeed(CommandLine& c, const char* v) {
  if (std::strcmp(v, "random") == 0) {
    c.randomSeed = true;
    c.seed.reset();
    return true;
  }
  long long seed = 0;
  if (!ParseWhole(v, seed) || seed < 0 || seed > kLargestSeed) return false;
  c.seed = static_cast<uint32_t>(seed);
  c.randomSeed = false;
  return true;
}

bool ApplyTextScaleOption(CommandLine& c, const char* v) { return ParseTextScale(v, c.textScale); }

// The usage text lists the rows in this order and says that the options from --texture on set the
// starting look, so a new look option belongs after --texture and others before it. The switches'
// lambdas return the value they assign, true, which doubles as success. Limits quoted in the help
// and refusal strings are plain text and must be changed together with the constants.
constexpr Option kOptions[] = {
    {"--help", "-h", nullptr, "show this help and exit",
     [](CommandLine& c, const char*) { return c.showHelp = true; }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](CommandLine& c, const char*) { return c.showVersion = true; }},
    {"--window", "-window", nullptr, "start in a 512 x 512 window (or -geometry's)",
     [](CommandLine& c, const char*) { return c.windowed = true; }},
    {"--no-multisample", nullptr, nullptr, "a single-sampled window: less work in software",
     [](CommandLine& c, const char*) { return c.noMultisample = true; }},
    {"--x11", nullptr, nullptr, "X11 (GLUT) even where WAYLAND_DISPLAY is set",
     [](CommandLine& c, const char*) { return c.x11 = true; }},
    {"--fps", "-fps", nullptr, "show the frame-rate clock from the start",
     [](CommandLine& c, const char*) { return c.fpsClock = true; }},
    {"--images", nullptr, "DIR", "read the images from DIR (default: here)",
     ApplyImageFolder, "the image folder must be a folder that can be read"},
    {"--max-fps", nullptr, "N",
     "frame cap 0 (none) to 1000 (default 0; host 60/30)",
     ApplyMaxFps, "the frame cap must be a whole number from 0 to 1000"},
    {"--delay", "-delay", "USEC", "microseconds between frames: --max-fps 1e6/USEC",
     ApplyDelay, "the delay must be a whole number of microseconds from 0 to 1000000"},
    {"--root", "-root", nullptr,
     "host mode: the saver's window or the root",
     [](CommandLine& c, const char*) { return c.root = true; }},
    {"--window-id", "-window-id", "ID", "host mode: X window ID (decimal or 0x hex)",
     ApplyWindowId,
     "the window id must be a decimal number or 0x and hexadecimal digits, below 2^32"},
    {"--wallpaper", nullptr, nullptr, "live wallpaper (Wayland; on X11 --root)",
     [](CommandLine& c, const char*) { return c.wallpaper = true; }},
    {"--overlay", nullptr, nullptr, "Wayland screen saver over the windows",
     [](CommandLine& c, const char*) { return c.overlay = true; }},
    {"--output", nullptr, "NAME", "this Wayland output when there (* all); repeatable",
     ApplyOutput, "the output must be named"},
    {"--texture", nullptr, "NAME", "flame, cloud or random (default random)",
     [](CommandLine& c, const char* v) { return ParseChoice(v, kTextureNames, c.look.textureOption); },
     "the texture must be flame, cloud or random"},
    {"--size", nullptr, "F", "object size, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.objectSize); },
     "the object size must be a number from 0.001 to 1000"},
    {"--speed", nullptr, "F", "main flow speed, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.mainSpeed); },
     "the main flow speed must be a number from 0.001 to 1000"},
    {"--particles", nullptr, "F", "particle birth rate, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.lightRotateSpeed); },
     "the particle birth rate must be a number from 0.001 to 1000"},
    {"--star-speed", nullptr, "F", "star rotate speed, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.universeRotateSpeed); },
     "the star rotate speed must be a number from 0.001 to 1000"},
    {"--drift", nullptr, "F", "camera drift speed, 0.001 to 1000 (default 1)",
     [](CommandLine& c, const char* v) { return ParseFactor(v, c.look.universeMoveSpeed); },
     "the camera drift speed must be a number from 0.001 to 1000"},
    {"--tessellation", nullptr, "N", "funnel bands, 3 to 40 (default 30)",
     [](CommandLine& c, const char* v) {
       return ParseWholeIn(v, kTessellationMin, kTessellationMax, c.look.tessellation);
     },
     "the tessellation must be a whole number from 3 to 40"},
    {"--fov", nullptr, "DEGREES", "field of view, even, 10 to 178 (default 110)",
     ApplyFieldOfView, "the field of view must be an even number of degrees from 10 to 178"},
    {"--letterbox", nullptr, "N", "letterbox bands, 0 to 6 (default 0)",
     [](CommandLine& c, const char* v) {
       return ParseWholeIn(v, 0, kLetterboxTop, c.look.letterbox);
     },
     "the letterbox must be a whole number from 0 to 6"},
    {"--camera-z", nullptr, "F", "camera position along z (default 0)", ApplyCameraZ,
     "the camera position must be a number"},
    {"--polygons", nullptr, "MODE", "fill, lines or points (default fill)",
     [](CommandLine& c, const char* v) { return ParseChoice(v, kPolygonNames, c.look.polygonMode); },
     "the polygon mode must be fill, lines or points"},
    {"--wireframe", "-wireframe", nullptr, "draw in lines, as --polygons lines",
     [](CommandLine& c, const char*) {
       return ParseChoice("lines", kPolygonNames, c.look.polygonMode);
     }},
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
    {"--seed", nullptr, "N", "seed 0-4294967295 or random (0; host random)",
     ApplySeed, "the seed must be a whole number from 0 to 4294967295, or random"},
    {"--text-scale", nullptr, "N", "text factor 1 to 8 or auto (1; host auto)",
     ApplyTextScaleOption, "the text scale must be a whole number from 1 to 8, or auto"},
};

// Finds the option an argument names; a long option may carry its value
// after an equals sign.
const Option* FindOption(const char* argument, const char*& inlineValue) {
  inlineValue = nullptr;
  const char* equals = std::strchr(argument, '=');
  // The name ends at the equals sign only for a double-dash argument: "--seed=5" has a name of 6
  // characters and the inline value "5". In "-fps=5" the whole argument is the name, which matches
  // nothing.
  const size_t nameLength = equals && argument[1] == '-' ? static_cast<size_t>(equals - argument)
                                                          : std::strlen(argument);
  for (const Option& option : kOptions) {
    // Comparing the lengths first makes the match exact, so an abbreviation such as "--tex" does
    // not find --texture.
    const bool longMatch = std::strlen(option.longName) == nameLength &&
                           std::strncmp(argument, option.longName, nameLength) == 0;
    if (longMatch) {
      // Points into the argument itself, so nothing is copied. "--images=" yields an empty string
      // rather than null, and so still counts as a value given.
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

// Builds the one-line message for a refused argument. The argument goes through PrintableText
// because it is whatever the user typed; the part after the colon is left out when there is no
// hint.
std::string Complaint(const char* what, const char* argument, const std::string& wanted = "") {
  std::string message = ProgramMessage(std::string(what) + " '" + PrintableText(argument) + "'");
  if (!wanted.empty()) message += ": " + wanted;
  return message + " (see gravimorph --help)";
}

// Each option's spelling as last typed, by its long name: a refusal names an
// option as the user wrote it, so that it is found again in the line.
using TypedNames = std::map<std::string, std::string>;

std::string TypedName(const TypedNames& typed, const char* longName) {
  const auto found = typed.find(longName);
  return found == typed.end() ? longName : found->second;
}

// The ways of running that name different windows cannot be combined.
bool CheckModesAgree(const CommandLine& c, const TypedNames& typed, std::string& error) {
  std::string clash;
  const auto apart = [&typed](const char* one, const char* other) {
    std::string text = "'";
    text += TypedName(typed, one);
    text += "' cannot be combined with '";
    text += TypedName(typed, other);
    return text + "'";
  };
  if (c.wallpaper && c.overlay) {
    clash = apart("--overlay", "--wallpaper");
  } else if (c.layerShellMode() && c.hasWindowId) {
    // The case of both layer-shell modes together was dealt with above, so exactly one of them is
    // set here and the message can name it.
    clash = apart("--window-id", c.overlay ? "--overlay" : "--wallpaper");
  } else if (c.overlay && c.root) {
    clash = apart("--root", "--overlay");
  } else if (!c.outputs.empty() && !c.layerShellMode()) {
    clash = "'--output' needs '--wallpaper' or '--overlay'";
  }
  if (clash.empty()) return true;
  error = ProgramMessage(clash + " (see gravimorph --help)");
  return false;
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
    // Pads short names so that the help texts line up. The longest, "  -window-id, --window-id
    // ID", already has 28 characters, and the space added below still separates it from its help.
    if (names.size() < 28) names.resize(28, ' ');
    text += names + " " + option.help + "\n";
  }
  text +=
      "\nGLUT's options -display, -geometry, -iconic, -direct, -indirect, -sync and\n"
      "-gldebug are passed on unchanged. The options from --texture on set the\n"
      "starting look; the r key still resets everything to the built-in defaults\n"
      "and also turns the frame-rate clock off.\n"
      "Without --root, --window-id, --wallpaper or --overlay the program opens its\n"
      "own window: a native Wayland window where WAYLAND_DISPLAY is set, unless\n"
      "--x11 or -display asks for X11; else GLUT's window on DISPLAY's X server.\n"
      "--wallpaper and --overlay draw on a Wayland compositor's layer shell when\n"
      "WAYLAND_DISPLAY is set: on every output it has, and each one added later,\n"
      "or on those that --output names, whenever they are there. They and host mode\n"
      "draw at most 60 frames a second, 30 on a software renderer (llvmpipe,\n"
      "softpipe, swrast), unless --max-fps or -delay, whichever comes last, says\n"
      "otherwise.\n"
      "See gravimorph(6) for the controls, host mode, Wayland and exit statuses.\n";
  return text;
}
}  // namespace

// Checks every digit before converting, because strtoul on its own would accept a sign, leading
// white space or a second 0x. "0x1F" gives 31, and "010" gives 10 since a leading zero does not
// mean octal here. The id is written only on success.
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

// Reads the line from left to right and stops at the first error, leaving in `out` what was stored
// up to then. Only glutArguments is reset here, so the caller should pass a fresh CommandLine.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  // Element 0 is the program's name, as in argv, and GlutOptionValue relies on that by starting
  // its search at 1.
  out.glutArguments.assign(1, argc > 0 ? argv[0] : "gravimorph");
  TypedNames typed;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // GLUT's names are tried first, and a value is taken along at once, so that it is not examined
    // as an option itself.
    if (const GlutOption* glut = FindGlutOption(argument)) {
      out.glutArguments.push_back(argument);
      if (!glut->takesValue) continue;
      if (i + 1 >= argc) {
        error = Complaint("missing value for", argument,
                          std::string("GLUT's option ") + glut->name + " takes a value");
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
    // Only a long name carries its value after an equals sign.
    const std::string typedName = value ? option->longName : argument;
    typed[option->longName] = typedName;
    // A switch refuses even an empty inline value such as "--fps=", because the test is for a
    // non-null pointer.
    if (!option->valueName && value) {
      error = Complaint("no value allowed in", argument,
                        std::string(option->longName) + " is a switch and takes no value");
      return false;
    }
    if (option->valueName && !value) {
      if (i + 1 >= argc) {
        error = Complaint("missing value for", argument, option->wanted ? option->wanted : "");
        return false;
      }
      // The next argument is taken even when it starts with a dash, which lets "--camera-z -5"
      // work. It also means that "--seed --paused" tries "--paused" as the seed and is refused.
      value = argv[++i];
    }
    // The message below prints the value, which is null for a switch; that holds because the
    // switches' functions in kOptions return true. One that could fail would need a message of its
    // own.
    if (!option->apply(out, value)) {
      error = ProgramMessage("invalid value '" + PrintableText(value) + "' for " + typedName +
                             (option->wanted ? std::string(": ") + option->wanted : "") +
                             " (see gravimorph --help)");
      return false;
    }
  }
  return CheckModesAgree(out, typed, error);
}

std::optional<int> ReadCommandLineOrAnswer(int argc, const char* const* argv, CommandLine& out) {
  std::string error;
  // Errors come before answers: "--help" together with an unknown option prints the complaint and
  // returns kUsageErrorStatus. With both --help and --version, only the help is printed.
  if (!ParseCommandLine(argc, argv, out, error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return kUsageErrorStatus;
  }
  if (out.showHelp) {
    fputs(UsageText(), stdout);
    return 0;
  }
  if (out.showVersion) {
    fputs(VersionText(), stdout);
    return 0;
  }
  return std::nullopt;
}

// Walks the arguments in the same pairs as ParseCommandLine stored them. In "-display -geometry"
// the second word is the display's value, so asking for -geometry finds nothing. The search goes
// on after a match, which makes the last one win.
std::string GlutOptionValue(const CommandLine& commandLine, const char* name) {
  const std::vector<std::string>& arguments = commandLine.glutArguments;
  std::string value;
  for (size_t i = 1; i + 1 < arguments.size(); ++i) {
    const GlutOption* option = FindGlutOption(arguments[i].c_str());
    if (!option || !option->takesValue) continue;
    if (arguments[i] == name) value = arguments[i + 1];
    // A value is never an option's name, even one spelt like it.
    ++i;
  }
  return value;
}

bool InWaylandSession(const char* waylandDisplay) {
  return waylandDisplay != nullptr && *waylandDisplay != '\0';
}

namespace {
// What Mesa's software rasterisers and Windows' own OpenGL put in
// GL_RENDERER; "Software Rasterizer" is how Mesa's swrast names itself.
constexpr const char* kSoftwareRendererNames[] = {"llvmpipe", "softpipe", "swrast",
                                                  "software rasterizer", "gdi generic"};

bool ContainsIgnoringCase(const std::string& text, const char* part) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(part) != std::string::npos;
}
}  // namespace

bool NamesSoftwareRenderer(const char* renderer) {
  // glGetString returns null on failure, and a renderer without a name counts as not being a
  // software one.
  if (!renderer) return false;
  for (const char* name : kSoftwareRendererNames) {
    if (ContainsIgnoringCase(renderer, name)) return true;
  }
  return false;
}

int DefaultFrameCap(int roleDefault, const char* renderer) {
  // A role default of 0 means no cap and must return early, because the minimum with it would only
  // give 0 anyway and no renderer can lower it. Otherwise 60 becomes 30 on a software renderer,
  // while a default below 30 stays as it is.
  if (roleDefault == 0 || !NamesSoftwareRenderer(renderer)) return roleDefault;
  return std::min(roleDefault, kSoftwareRendererMaxFps);
}

int FrameCapForDelay(long delayUs) {
  constexpr long kMicrosecondsPerSecond = 1000000;
  if (delayUs <= 0) return 0;
  // Adding half the divisor rounds to the nearest: 16667 gives 1008333 / 16667 = 60, where plain
  // division would give 59.
  const long nearest = (kMicrosecondsPerSecond + delayUs / 2) / delayUs;
  // The lower bound matters for delays above two seconds, whose quotient is 0 and would read as no
  // cap. The upper bound turns a delay of 100, which is 10000 frames a second, into kMaxFpsLimit.
  return static_cast<int>(std::clamp(nearest, 1L, static_cast<long>(kMaxFpsLimit)));
}

const char* UsageText() {
  // Built on the first call and kept for the rest of the run, so the returned pointer stays valid.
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
    // The phase takes the same number as the setting, so both start out in agreement.
    letterboxPhase = *look.letterbox;
  }
  if (look.cameraZ) s.cameraZ = *look.cameraZ;
  if (look.polygonMode) s.polygonMode = *look.polygonMode;
  if (look.trails) {
    s.clearEachFrame = 0;
    ClearTheFirstFrames();
  }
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

// "auto" is the only spelling that yields kTextScaleAuto, as "0" lies outside the accepted range.
// A refused text leaves `scale` as it was.
bool ParseTextScale(const char* text, int& scale) {
  if (std::strcmp(text, "auto") == 0) {
    scale = kTextScaleAuto;
    return true;
  }
  std::optional<int> factor;
  if (!ParseWholeIn(text, 1, kTextScaleMax, factor)) return false;
  scale = *factor;
  return true;
}

namespace {
// The system's randomness; should it be out of reach, the clock still makes
// one start unlike the last.
uint32_t SystemRandomSeed() {
  // Both creating the random_device and drawing from it can throw, so both stand inside the try.
  // The fallback keeps the low 32 bits of the clock's count, the part that changes fastest.
  try {
    std::random_device randomness;
    return static_cast<uint32_t>(randomness());
  } catch (const std::exception&) {
    return static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
}
}  // namespace

void ChooseStartSeedAndTextScale(const CommandLine& commandLine) {
  // The wallpaper and the overlay start as a screen saver does.
  const bool host = commandLine.hostMode() || commandLine.layerShellMode();
  // Tests whether a seed was given, not its value, so "--root --seed 0" starts from 0 instead of a
  // random seed.
  if (commandLine.seed) {
    startChoices.seed = commandLine.seed;
  } else if (commandLine.randomSeed || host) {
    startChoices.seed = SystemRandomSeed();
  } else {
    // Clears a seed that startChoices may still hold, which leaves the choice to the built-in
    // start.
    startChoices.seed.reset();
  }
  // 0 is a real choice here, auto, so only the negative marker counts as not given.
  if (commandLine.textScale >= 0) {
    startChoices.textScale = commandLine.textScale;
  } else {
    startChoices.textScale = host ? kTextScaleAuto : 1;
  }
}
