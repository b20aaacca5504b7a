// gravimorph.scr: the screen saver as Windows starts it, full screen on
// every monitor (/s), in the settings' preview (/p HWND), or as its settings
// dialog (/c, or no argument at all).
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/lifecycle.h"
#include "app/saver_arguments.h"
#include "app/shell.h"
#include "app/win32_settings.h"
#include "app/win32_shell.h"
#include "resources/textures.h"

namespace {
constexpr char kProgramToImages[] = ".";

// As xscreensaver's savers: a new picture on every start and on every
// monitor, its text fitted to the monitor's size.
CommandLine SaverCommandLine() {
  CommandLine commandLine;
  commandLine.randomSeed = true;
  commandLine.textScale = kTextScaleAuto;
  ApplySavedSaverSettings(commandLine);
  return commandLine;
}
}  // namespace

int main(int argc, char** argv) {
  RouteMessagesToConsoleOrBox();
  InstallStopSignals();
  SaverArguments saver;
  std::string error;
  if (!ParseSaverArguments(argc, argv, saver, error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return kUsageErrorStatus;
  }
  if (saver.action == SaverAction::kSettings) {
    return RunSaverSettingsDialog(reinterpret_cast<HWND>(static_cast<uintptr_t>(saver.window)));
  }
  if (stopRequested) EndProcess(0);
  const CommandLine commandLine = SaverCommandLine();
  ChooseImageFolder(commandLine.imageFolder, kProgramToImages);
  ChooseStartSeedAndTextScale(commandLine);
  if (saver.action == SaverAction::kPreview) {
    RunWin32Preview(commandLine, reinterpret_cast<void*>(static_cast<uintptr_t>(saver.window)));
  }
  RunWin32Saver(commandLine, saver.monitor, saver.watchedProcess);
}
