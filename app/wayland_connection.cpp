#include "app/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/frame_loop.h"
#include "app/shell.h"
#include "state/clock.h"
#include "state/printable_text.h"
#include "state/program_message.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

WaylandConnection connection;

namespace {
// Version 3 is the first whose surfaces take a buffer scale.
constexpr uint32_t kCompositorVersion = 3;
// Version 3 is the first whose layer shell can be destroyed; nothing later
// is needed.
constexpr uint32_t kLayerShellVersion = 3;
// Version 4 is the first whose outputs tell their names.
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kSeatVersion = 5;
// Version 5 is the newest that the protocols here describe; the events of
// the later versions are taken and need nothing.
constexpr uint32_t kWmBaseVersion = 5;
// A compositor answers the first requests (the globals, the outputs' names,
// the first size) at once; one that has not within this long is hung, or
// never took the connection.
constexpr int kAnswerLimitSeconds = 5;

// The display's name as the messages show it.
std::string DisplayName() {
  const char* name = getenv("WAYLAND_DISPLAY");
  return PrintableText(name && *name ? name : "wayland-0");
}

// --- Outputs and globals ---------------------------------------------------

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void* data, wl_output*) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->described = true;
  if (connection.hooks.outputDescribed) connection.hooks.outputDescribed(*output);
}
void OutputScale(void* data, wl_output*, int32_t scale) { static_cast<WaylandOutput*>(data)->scale = scale; }
void OutputName(void* data, wl_output*, const char* name) { static_cast<WaylandOutput*>(data)->name = name; }
void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener = {
    .geometry = OutputGeometry,
    .mode = OutputMode,
    .done = OutputDone,
    .scale = OutputScale,
    .name = OutputName,
    .description = OutputDescription,
};

template <typename T>
T* Bind(uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(connection.registry, name, interface, std::min(offered, wanted)));
}

void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener wmBaseListener = {.ping = WmBasePing};

// The globals only the window needs; true when `interface` is one of them.
bool BindWindowGlobal(uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    connection.wmBase = Bind<xdg_wm_base>(name, &xdg_wm_base_interface, version, kWmBaseVersion);
    xdg_wm_base_add_listener(connection.wmBase, &wmBaseListener, nullptr);
    return true;
  }
  if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
    connection.decorationManager =
        Bind<zxdg_decoration_manager_v1>(name, &zxdg_decoration_manager_v1_interface, version, 1);
    return true;
  }
  return false;
}

// The window and the overlay hear the seat; the wallpaper takes no input.
bool TakesInput() { return connection.role != WaylandRole::kWallpaper; }

void RegistryGlobal(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  if (connection.role == WaylandRole::kWindow && BindWindowGlobal(name, interface, version)) return;
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    connection.compositorVersion = std::min(version, kCompositorVersion);
    connection.compositor = Bind<wl_compositor>(name, &wl_compositor_interface, version, kCompositorVersion);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    connection.layerShellVersion = std::min(version, kLayerShellVersion);
    connection.layerShell =
        Bind<zwlr_layer_shell_v1>(name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto output = std::make_unique<WaylandOutput>();
    output->output = Bind<wl_output>(name, &wl_output_interface, version, kOutputVersion);
    output->global = name;
    // Before version 2 no `done` ends the description, and nothing more comes.
    output->described = version < WL_OUTPUT_DONE_SINCE_VERSION;
    wl_output_add_listener(output->output, &outputListener, output.get());
    connection.outputs.push_back(std::move(output));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && TakesInput() && !connection.seat) {
    connection.seat = Bind<wl_seat>(name, &wl_seat_interface, version, kSeatVersion);
    if (connection.hooks.seatBound) connection.hooks.seatBound(connection.seat);
  }
}
// An output unplugged or turned off: forgotten, and with it whatever
// pointed at it.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t name) {
  auto& outputs = connection.outputs;
  const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                 [&](const std::unique_ptr<WaylandOutput>& output) { return output->global == name; });
  if (gone == outputs.end()) return;
  if (connection.hooks.outputGone) connection.hooks.outputGone(**gone);
  if (wl_output_get_version((*gone)->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release((*gone)->output);
  } else {
    wl_output_destroy((*gone)->output);
  }
  outputs.erase(gone);
}

const wl_registry_listener registryListener = {
    .global = RegistryGlobal,
    .global_remove = RegistryGlobalRemove,
};

// --- The read cycle ----------------------------------------------------------

void NoteConnectionEnd() {
  const int error = wl_display_get_error(connection.display);
  if (error == 0) return;
  connection.compositorGone = true;
  // A protocol error is this program's fault, not the compositor's end.
  if (error == EPROTO) SayProgramMessage("the Wayland compositor reported a protocol error");
}

// How long a wait for the compositor may sleep: until the first answers'
// time limit while they are awaited, or `wakeAt`'s time, else until
// something comes.
int WaitLimitMs(int64_t (*wakeAt)()) {
  const int64_t deadline = connection.answerDeadline != 0 ? connection.answerDeadline : wakeAt ? wakeAt() : 0;
  if (deadline == 0) return -1;
  const int64_t left = deadline - ReadCounter();
  if (left <= 0) return 0;
  // Rounded up, so that the wait does not wake just short of the limit.
  return static_cast<int>((left * 1000 + ReadCounterFrequency() - 1) / ReadCounterFrequency());
}

// --- The first answers -----------------------------------------------------

// A compositor that hangs, or one that never took the connection, would keep
// the start waiting for ever: the waits until the first answers sleep no
// longer than this limit, which a stop also cuts short.
void StartAnswerTimer() {
  connection.answerDeadline = ReadCounter() + kAnswerLimitSeconds * ReadCounterFrequency();
}

bool AnswerTimeRanOut() {
  return connection.answerDeadline != 0 && ReadCounter() >= connection.answerDeadline;
}

void SyncDone(void* answered, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  *static_cast<bool*>(answered) = true;
}

const wl_callback_listener syncListener = {.done = SyncDone};

// What wl_display_roundtrip does, waiting in the wait above instead of in
// libwayland's own, which neither a stop nor the time limit ends.
void RoundTrip() {
  bool answered = false;
  const bool noSurfaceYet = false;
  wl_callback_add_listener(wl_display_sync(connection.display), &syncListener, &answered);
  AwaitFirstAnswer(answered, noSurfaceYet);
}
}  // namespace

void HandleEvents(bool block, int64_t (*wakeAt)()) {
  wl_display* display = connection.display;
  if (stopRequested) return;
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return NoteConnectionEnd();
  }
  // A broken pipe is the compositor's end; libwayland leaves it for the
  // reading to find, which would never come when we stop here.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    connection.compositorGone = true;
    return NoteConnectionEnd();
  }
  if (block) WaitForInputOrStop(wl_display_get_fd(display), WaitLimitMs(wakeAt));
  pollfd ready = {wl_display_get_fd(display), POLLIN, 0};
  const int count = poll(&ready, 1, 0);
  if (count > 0 && (ready.revents & POLLIN)) {
    if (wl_display_read_events(display) < 0) return NoteConnectionEnd();
  } else {
    wl_display_cancel_read(display);
    if (count > 0) {
      // Hung up or broken without anything left to read.
      connection.compositorGone = true;
      return;
    }
  }
  if (wl_display_dispatch_pending(display) < 0) NoteConnectionEnd();
}

void StopAnswerTimer() { connection.answerDeadline = 0; }

std::string UnansweredMessage() {
  return "the Wayland compositor '" + DisplayName() + "' did not answer within " +
         std::to_string(kAnswerLimitSeconds) + " seconds";
}

// A stop that comes meanwhile ends the program as it would later on; before
// the context exists nothing needs releasing. The window gives way to X11.
void AwaitFirstAnswer(const bool& answered, const bool& ended) {
  while (!answered && !ended && !connection.compositorGone && !connection.unanswered) {
    if (stopRequested) EndProcess(0);
    if (AnswerTimeRanOut()) {
      if (connection.role != WaylandRole::kWindow) FailStart(UnansweredMessage());
      connection.unanswered = true;
      return;
    }
    HandleEvents(true);
  }
}

std::string OpenConnection() {
  // libwayland would add a complaint of its own to the one line.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (DisplayName()[0] != '/' && (!runtime || !*runtime)) {
    return "cannot connect to the Wayland display '" + DisplayName() + "': XDG_RUNTIME_DIR is not set";
  }
  connection.display = wl_display_connect(nullptr);
  if (!connection.display) return "cannot connect to the Wayland display '" + DisplayName() + "'";
  return "";
}

void ListGlobalsOrFail() {
  connection.registry = wl_display_get_registry(connection.display);
  wl_registry_add_listener(connection.registry, &registryListener, nullptr);
  StartAnswerTimer();
  // The first round trip lists the globals, the second the outputs' names.
  RoundTrip();
  RoundTrip();
  if (connection.unanswered) return;
  if (connection.compositorGone) FailStart("lost the Wayland display '" + DisplayName() + "' while starting");
  if (!connection.compositor) FailStart("the Wayland display '" + DisplayName() + "' offers no wl_compositor");
  const bool window = connection.role == WaylandRole::kWindow;
  if (window && !connection.wmBase) {
    FailStart("the Wayland compositor does not offer the xdg-shell protocol (xdg_wm_base)");
  }
  if (!window && !connection.layerShell) {
    FailStart("the Wayland compositor does not offer the layer-shell protocol (zwlr_layer_shell_v1)");
  }
}

void ConnectOrFail() {
  const std::string failure = OpenConnection();
  if (!failure.empty()) FailStart(failure);
  ListGlobalsOrFail();
}

bool ProtocolErrorSeen() {
  return connection.compositorGone && wl_display_get_error(connection.display) == EPROTO;
}

const WaylandOutput* OnlyOutput() {
  return connection.outputs.size() == 1 ? connection.outputs.front().get() : nullptr;
}

const WaylandOutput* OutputOfGlobal(uint32_t global) {
  for (const auto& output : connection.outputs) {
    if (output->global == global) return output.get();
  }
  return nullptr;
}

const WaylandOutput* OutputOf(const wl_output* wanted) {
  for (const auto& output : connection.outputs) {
    if (output->output == wanted) return output.get();
  }
  return nullptr;
}

void ReleaseWindowGlobals() {
  if (connection.decorationManager) zxdg_decoration_manager_v1_destroy(connection.decorationManager);
  if (connection.wmBase) xdg_wm_base_destroy(connection.wmBase);
  connection.decorationManager = nullptr;
  connection.wmBase = nullptr;
}

int ReleaseConnection(int status) {
  if (connection.seat) wl_seat_destroy(connection.seat);
  for (const auto& output : connection.outputs) wl_output_destroy(output->output);
  if (connection.layerShellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
    zwlr_layer_shell_v1_destroy(connection.layerShell);
  }
  if (connection.compositor) wl_compositor_destroy(connection.compositor);
  wl_registry_destroy(connection.registry);
  const bool protocolError = ProtocolErrorSeen();
  wl_display_flush(connection.display);
  wl_display_disconnect(connection.display);
  return protocolError ? kFailureStatus : status;
}

// --- The supervisor's view of the outputs ---------------------------------

void WatchWaylandOutputs() {
  ConnectOrFail();
  StopAnswerTimer();
}

std::vector<WaylandOutputSeen> DescribedWaylandOutputs() {
  std::vector<WaylandOutputSeen> seen;
  for (const auto& output : connection.outputs) {
    if (output->described) seen.push_back({output->global, output->name});
  }
  return seen;
}

bool TakeOutputEvents() {
  HandleEvents(false);
  return !connection.compositorGone;
}

int FlushedWaylandFd() {
  wl_display_flush(connection.display);
  return wl_display_get_fd(connection.display);
}

void AskForWaylandAnswer(bool& answered) {
  wl_callback_add_listener(wl_display_sync(connection.display), &syncListener, &answered);
}

int ReleaseOutputWatch(int status) { return ReleaseConnection(status); }
