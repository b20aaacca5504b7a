#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/glut_shell.h"
#include "app/host_shell.h"
#include "app/shell.h"
#include "resources/textures.h"
#ifdef GRAVIMORPH_WAYLAND
#include "app/wayland_shell.h"
#endif

// Where an installed tree keeps the images, from the program's own folder;
// the build hands in the path between its install folders.
#ifndef GRAVIMORPH_PROGRAM_TO_IMAGES
#define GRAVIMORPH_PROGRAM_TO_IMAGES "../../share/gravimorph"
#endif

namespace {
constexpr int kNoWaylandStatus = 1;

// --wallpaper and --overlay go to the Wayland shell in a Wayland session.
// On X11 the wallpaper is the root window of host mode, and the screen
// saver's part belongs to xscreensaver, which runs the program with --root.
int ChooseLayerShellOrRoot(CommandLine& commandLine) {
  if (InWaylandSession(getenv("WAYLAND_DISPLAY"))) {
#ifdef GRAVIMORPH_WAYLAND
    RunWaylandShell(commandLine);
#else
    fprintf(stderr, "gravimorph: this build has no Wayland support for --wallpaper or --overlay\n");
    return kNoWaylandStatus;
#endif
  }
  if (commandLine.overlay) {
    fprintf(stderr,
            "gravimorph: --overlay needs a Wayland compositor; on X11 let xscreensaver run "
            "'gravimorph --root' (see gravimorph(6))\n");
    return kUsageErrorStatus;
  }
  commandLine.root = true;
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop signal at any moment of start-up ends the
  // program only once it has let go of what it opened.
  InstallStopSignals();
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
  // Nothing is open yet, so a stop that came so early needs no more than this.
  if (stopRequested) EndProcess(0);
  ChooseImageFolder(commandLine.imageFolder, GRAVIMORPH_PROGRAM_TO_IMAGES);
  ChooseStartSeedAndTextScale(commandLine);
  if (commandLine.layerShellMode()) {
    if (const int status = ChooseLayerShellOrRoot(commandLine)) return status;
  }
  if (commandLine.hostMode()) RunHostShell(commandLine);
  RunGlutShell(commandLine);
}
