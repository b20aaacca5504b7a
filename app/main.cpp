#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/glut_shell.h"
#include "app/host_shell.h"
#include "app/shell.h"
#include "resources/textures.h"
#include "state/printable_text.h"
#include "state/program_message.h"
#ifdef GRAVIMORPH_WAYLAND
#include "app/wayland_shell.h"
#endif

// Where an installed tree keeps the images, from the program's own folder;
// the build hands in the path between its install folders.
#ifndef GRAVIMORPH_PROGRAM_TO_IMAGES
#define GRAVIMORPH_PROGRAM_TO_IMAGES "../../share/gravimorph"
#endif

// How a build without the Wayland shell can have it; the build names what
// it found missing.
#ifndef GRAVIMORPH_NO_WAYLAND_HINT
#define GRAVIMORPH_NO_WAYLAND_HINT \
  "build Gravimorph again with the Wayland client, EGL and xkbcommon development files"
#endif

namespace {
// --wallpaper and --overlay go to the Wayland shell in a Wayland session.
// On X11 the wallpaper is the root window of host mode, and the screen
// saver's part belongs to xscreensaver, which runs the program with --root.
int ChooseLayerShellOrRoot(CommandLine& commandLine) {
  if (!commandLine.x11 && InWaylandSession(getenv("WAYLAND_DISPLAY"))) {
#ifdef GRAVIMORPH_WAYLAND
    RunOnEveryOutput(commandLine);
#else
    SayProgramMessage(std::string("this build has no Wayland support for --wallpaper or --overlay; ") +
                      GRAVIMORPH_NO_WAYLAND_HINT);
    return kFailureStatus;
#endif
  }
  if (commandLine.overlay) {
    SayProgramMessage(
        "--overlay needs a Wayland compositor; on X11 let xscreensaver run 'gravimorph --root' (see "
        "gravimorph(6))");
    return kUsageErrorStatus;
  }
  commandLine.root = true;
  return 0;
}

// The stand-alone window: a native Wayland window where the session names a
// compositor, as GTK 4, Qt 6 and SDL 3 choose, unless --x11 or GLUT's
// -display asks for X11; GLUT's window on X11 otherwise, and where no
// compositor takes the connection or answers in time. Returns 0 for GLUT's
// window, or the status to end with when there is no display of either kind.
int ChooseWaylandOrX11Window(const CommandLine& commandLine) {
  const bool x11Asked = commandLine.x11 || !GlutOptionValue(commandLine, "-display").empty();
  const char* waylandDisplay = getenv("WAYLAND_DISPLAY");
  std::string noWayland;
  bool unanswered = false;
  if (!x11Asked && InWaylandSession(waylandDisplay)) {
#ifdef GRAVIMORPH_WAYLAND
    const NoWaylandWindow none = RunWaylandWindow(commandLine);
    noWayland = none.reason;
    unanswered = none.unanswered;
#else
    noWayland = "this build has no Wayland window for WAYLAND_DISPLAY '" + PrintableText(waylandDisplay) +
                "' (" + GRAVIMORPH_NO_WAYLAND_HINT + ")";
#endif
  }
  const char* xDisplay = getenv("DISPLAY");
  const bool onX11 = x11Asked || (xDisplay && *xDisplay);
  // A compositor that hung kept the user waiting: said whatever comes next.
  if (unanswered) {
    SayProgramMessage(noWayland + (onX11 ? "; opening an X11 window instead" : ""));
    return onX11 ? 0 : kFailureStatus;
  }
  if (onX11) return 0;
  const std::string why =
      noWayland.empty() ? "neither WAYLAND_DISPLAY nor DISPLAY is set" : noWayland + ", and DISPLAY is not set";
  SayProgramMessage("no display to open a window on: " + why);
  return kFailureStatus;
}
}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop signal at any moment of start-up ends the
  // program only once it has let go of what it opened.
  InstallStopSignals();
  CommandLine commandLine;
  if (const std::optional<int> status = ReadCommandLineOrAnswer(argc, argv, commandLine)) return *status;
  // Nothing is open yet, so a stop that came so early needs no more than this.
  if (stopRequested) EndProcess(0);
  ChooseImageFolder(commandLine.imageFolder, GRAVIMORPH_PROGRAM_TO_IMAGES);
  ChooseStartSeedAndTextScale(commandLine);
  if (commandLine.layerShellMode()) {
    if (const int status = ChooseLayerShellOrRoot(commandLine)) return status;
  }
  if (commandLine.hostMode()) RunHostShell(commandLine);
  if (const int status = ChooseWaylandOrX11Window(commandLine)) return status;
  RunGlutShell(commandLine);
}
