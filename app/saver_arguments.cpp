#include "app/saver_arguments.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "state/printable_text.h"

namespace {
constexpr unsigned long long kMostMonitors = 64;
constexpr unsigned long long kLargestProcessId = 0xffffffffULL;

// The argument's letters after '/' or '-', in lower case, and its value
// after ':' when it has one.
struct Switch {
  std::string name;
  std::string value;
  bool hasValue = false;
};

bool ReadSwitch(const char* argument, Switch& out) {
  if (argument[0] != '/' && argument[0] != '-') return false;
  const char* text = argument + 1;
  const char* colon = std::strchr(text, ':');
  const size_t nameLength = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  out.name.clear();
  for (size_t i = 0; i < nameLength; ++i) {
    out.name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  out.hasValue = colon != nullptr;
  out.value = colon ? colon + 1 : "";
  return !out.name.empty();
}

// A window handle or process id as Windows prints them, in decimal.
bool ReadNumber(const std::string& text, unsigned long long& value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// The switch's number: after its ':' or as the next argument.
bool TakeNumber(const Switch& given, int argc, const char* const* argv, int& next,
                unsigned long long& value) {
  if (given.hasValue) return ReadNumber(given.value, value);
  if (next >= argc) return false;
  return ReadNumber(argv[next++], value);
}

// /c may come without a window: the dialog then has no owner.
bool TakeOptionalNumber(const Switch& given, int argc, const char* const* argv, int& next,
                        unsigned long long& value) {
  if (given.hasValue) return ReadNumber(given.value, value);
  if (next < argc && ReadNumber(argv[next], value)) ++next;
  return true;
}

// One switch into `out`; false when it is none the saver knows or its number is missing.
bool ApplySwitch(const Switch& given, int argc, const char* const* argv, int& next,
                 SaverArguments& out) {
  unsigned long long number = 0;
  if (given.name == "s" && !given.hasValue) {
    out.action = SaverAction::kFullScreen;
    return true;
  }
  if (given.name == "p") {
    out.action = SaverAction::kPreview;
    if (!TakeNumber(given, argc, argv, next, number) || number == 0) return false;
    out.window = number;
    return true;
  }
  if (given.name == "c") {
    out.action = SaverAction::kSettings;
    if (!TakeOptionalNumber(given, argc, argv, next, number)) return false;
    out.window = number;
    return true;
  }
  if (given.name == "monitor") {
    if (!TakeNumber(given, argc, argv, next, number) || number >= kMostMonitors) return false;
    out.monitor = static_cast<int>(number);
    return true;
  }
  if (given.name == "watch") {
    if (!TakeNumber(given, argc, argv, next, number) || number > kLargestProcessId) return false;
    out.watchedProcess = static_cast<unsigned long>(number);
    return true;
  }
  return false;
}
}  // namespace

bool ParseSaverArguments(int argc, const char* const* argv, SaverArguments& out, std::string& error) {
  out = SaverArguments{};
  for (int next = 1; next < argc;) {
    const char* argument = argv[next++];
    Switch given;
    if (!ReadSwitch(argument, given) || !ApplySwitch(given, argc, argv, next, out)) {
      error = "gravimorph.scr: cannot use the argument '" + PrintableText(argument) +
              "': a screen saver takes /s, /p HWND, /c or none";
      return false;
    }
  }
  return true;
}
