#pragma once
// The arguments Windows starts a screen saver (.scr) with, in every form it
// uses: /s to run it full screen, /p HWND to draw in the preview of the
// Screen Saver Settings, /c (or /c:HWND) and no argument at all to open its
// settings dialog; the letter in either case, after '/' or '-', the window
// after ':' or a space. /monitor N and /watch PID are the saver's own, with
// which the first process over many monitors starts one for each other.

#include <string>

enum class SaverAction { kSettings, kFullScreen, kPreview };

struct SaverArguments {
  SaverAction action = SaverAction::kSettings;
  // The preview's parent, or the settings dialog's owner; 0 for none.
  unsigned long long window = 0;
  int monitor = 0;
  unsigned long watchedProcess = 0;
};

// False, with the one line that names the argument, on anything else.
bool ParseSaverArguments(int argc, const char* const* argv, SaverArguments& out, std::string& error);
