#include "app/wayland_shell.h"

#include "app/command_line.h"
#include "app/control_input.h"
#include "app/frame_loop.h"
#include "app/shell.h"
#include "app/wayland_connection.h"
#include "app/wayland_input.h"
#include "app/wayland_supervisor.h"
#include "app/wayland_supervisor_link.h"
#include "app/wayland_surfaces.h"
#include "sim/controls.h"
#include "state/frame.h"
#include "state/program_message.h"

namespace {
// What freeglut asks GLX for with GLUT_MULTISAMPLE, and the depth X gives.
constexpr int kWindowSamples = 4;
constexpr int kWindowDepthSize = 24;

// The surfaces hear of the outputs, and the input of the seat.
void ListenToConnection() {
  connection.hooks = {.outputDescribed = FollowDescribedOutput,
                      .outputGone = ForgetGoneOutput,
                      .seatBound = ListenToSeat};
}

// The output this drawing process was started for; nullptr leaves the
// choice to the compositor. Should it have gone before this process could
// bind it, the process ends as its surface's `closed` would end it.
const WaylandOutput* DrawnOutputOrEnd() {
  const uint32_t global = DrawnOutputGlobal();
  if (global == 0) return nullptr;
  if (const WaylandOutput* output = OutputOfGlobal(global)) return output;
  EndProcess(0);
}

bool TakeLayerSurfaceEvents(bool wait) {
  HandleEvents(wait);
  if (SupervisorAskedForExitFade() && fadeLevel >= 1.0f) StartExitFade();
  return !drawnSurface.closed && !connection.compositorGone;
}

int ReleaseWaylandSurface(int status) {
  ReleaseSurfaces();
  ReleaseInput();
  return ReleaseConnection(status);
}

// The compositor delivers the overlay's input through the seat, so Init has
// no controls to install; the wallpaper takes no input at all.
const WindowShell waylandLayerShell = {
    .installControlsAndEnterStartMode = DoNothing,
    .hideCursor = DoNothing,
    .currentWidth = RecordedWindowWidth,
    .currentHeight = RecordedWindowHeight,
    .greetsWithHelpHint = false,
    .takeEvents = TakeLayerSurfaceEvents,
    .sight = SurfaceSight,
    .showFrame = ShowSurfaceFrame,
    .release = ReleaseWaylandSurface,
};

// The window's close button ends the program as Escape does, with the fade.
void DeliverClose() {
  if (!ControlInputOpen()) {
    toplevelWindow.closePending = true;
    return;
  }
  const PointerPosition at = WindowPointer();
  InputCharacter(kEscapeKey, at.x, at.y);
}

void InstallWindowControls() {
  OpenControlInput();
  fullScreen = toplevelWindow.askedFullScreen ? 1 : 0;
  if (toplevelWindow.closePending) InputCharacter(kEscapeKey, 0, 0);
}

// Besides the compositor's events: the held key's repeats, and the
// full-screen switch of the keys just handled.
bool TakeWindowEvents(bool wait) {
  FollowFullScreenFlag();
  DeliverDueRepeat();
  HandleEvents(wait, RepeatDeadline);
  DeliverDueRepeat();
  return !connection.compositorGone;
}

// The stand-alone window: the controls and the help hint of the GLUT
// window; the cursor is hidden each time the pointer enters.
const WindowShell waylandToplevelShell = {
    .installControlsAndEnterStartMode = InstallWindowControls,
    .hideCursor = DoNothing,
    .currentWidth = RecordedWindowWidth,
    .currentHeight = RecordedWindowHeight,
    .greetsWithHelpHint = true,
    .takeEvents = TakeWindowEvents,
    .sight = SurfaceSight,
    .showFrame = ShowSurfaceFrame,
    .release = ReleaseWaylandSurface,
};

// What was asked of a compositor that took the connection and then said
// nothing in time, let go, so that an X11 window can open in its place.
NoWaylandWindow LetGoOfSilentCompositor() {
  ReleaseUnansweredSurfaces();
  ReleaseInput();
  ReleaseConnection(0);
  return {UnansweredMessage(), true};
}

// Nothing is drawn yet, so nothing needs releasing.
void EndUnlessConfigured() {
  if (!drawnSurface.configured) EndProcess(ProtocolErrorSeen() ? kFailureStatus : 0);
}

// A drawing process: the layer surface on its one output.
[[noreturn]] void DrawOnOneOutput(const CommandLine& commandLine) {
  BeginRun();
  connection.role = commandLine.overlay ? WaylandRole::kOverlay : WaylandRole::kWallpaper;
  ListenToConnection();
  ConnectOrFail();
  MakeLayerSurface(commandLine, DrawnOutputOrEnd());
  // The first answers have come; later ones take as long as they take.
  StopAnswerTimer();
  EndUnlessConfigured();
  StartDrawingOrFail(EglWanted{});
  windowShell = &waylandLayerShell;
  StartRun(commandLine, kHostModeDefaultMaxFps);
  RunFrameLoop();
}
}  // namespace

NoWaylandWindow RunWaylandWindow(const CommandLine& commandLine) {
  connection.role = WaylandRole::kWindow;
  ListenToConnection();
  toplevelWindow.closeRequested = DeliverClose;
  const std::string failure = OpenConnection();
  if (!failure.empty()) return {failure};
  BeginRun();
  ListGlobalsOrFail();
  if (!connection.unanswered) MakeToplevel(commandLine);
  if (connection.unanswered) return LetGoOfSilentCompositor();
  StopAnswerTimer();
  EndUnlessConfigured();
  // As the GLUT window: multisampled unless asked otherwise, and depth of
  // the precision X visuals have.
  StartDrawingOrFail({.samples = commandLine.noMultisample ? 0 : kWindowSamples, .depthSize = kWindowDepthSize});
  windowShell = &waylandToplevelShell;
  StartRun(commandLine, 0);
  RunFrameLoop();
}

void RunOnEveryOutput(const CommandLine& commandLine) {
  if (!JoinSupervisor()) SuperviseOutputs(commandLine);
  DrawOnOneOutput(commandLine);
}
