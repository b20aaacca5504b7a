#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/glut_shell.h"
#include "app/host_shell.h"
#include "resources/textures.h"

int main(int argc, char** argv) {
  CommandLine commandLine;
  std::string error;
  if (!ParseCommandLine(argc, argv, commandLine, error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return kUsageErrorStatus;
  }
  if (commandLine.showHelp) {
    fputs(UsageText(), stdout);
    return 0;
  }
  if (commandLine.showVersion) {
    fputs(VersionText(), stdout);
    return 0;
  }
  imageFolder = commandLine.imageFolder;
  if (commandLine.hostMode()) RunHostShell(commandLine);
  RunGlutShell(commandLine);
}
