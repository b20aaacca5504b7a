// gravimorph.exe: the stand-alone program on Windows, with the Linux
// program's command line less the options of X11 and Wayland.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/shell.h"
#include "app/win32_shell.h"
#include "resources/textures.h"

namespace {
// Where an installed program would keep image files: beside itself. The
// images built into it are used before that.
constexpr char kProgramToImages[] = ".";
}  // namespace

int main(int argc, char** argv) {
  RouteMessagesToConsoleOrBox();
  InstallStopSignals();
  CommandLine commandLine;
  if (const std::optional<int> status = ReadCommandLineOrAnswer(argc, argv, commandLine)) return *status;
  if (const std::string refused = OptionRefusedOnWindows(commandLine); !refused.empty()) {
    fprintf(stderr, "%s\n", refused.c_str());
    return kUsageErrorStatus;
  }
  if (stopRequested) EndProcess(0);
  ChooseImageFolder(commandLine.imageFolder, kProgramToImages);
  ChooseStartSeedAndTextScale(commandLine);
  RunWin32Window(commandLine);
}
