#pragma once
// The connection to a Wayland compositor, shared by the drawing process and
// the supervisor of the drawing processes: its read cycle, the time limit of
// the first answers, the registry with the globals bound, and one record per
// output. The files above it (surfaces, input, the shell) are told of what
// concerns them through the hooks below, so that nothing here reaches up.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_decoration_manager_v1;

// What this process is to the compositor: the stand-alone program's window,
// or a drawing process's layer surface behind the windows (which takes no
// input) or over them (which ends on the user's first input). The supervisor
// binds as the wallpaper does: no seat and no window, the layer shell
// required.
enum class WaylandRole { kWindow, kWallpaper, kOverlay };

struct WaylandOutput {
  wl_output* output = nullptr;
  // Its number among the compositor's globals, the same for every client.
  uint32_t global = 0;
  std::string name;
  int32_t scale = 1;
  // Its name and scale have come, which the events end with `done`.
  bool described = false;
};

// What the files above the connection are told, each left empty where no
// one needs it.
struct ConnectionHooks {
  // An output's description has ended, after a change of its scale too.
  void (*outputDescribed)(const WaylandOutput& output) = nullptr;
  // An output is about to be forgotten, unplugged or turned off.
  void (*outputGone)(const WaylandOutput& output) = nullptr;
  // The seat was bound; its listener is the input's.
  void (*seatBound)(wl_seat* seat) = nullptr;
};

// The connection, the globals bound and the outputs, which live as long as
// the process's connection does.
struct WaylandConnection {
  WaylandRole role = WaylandRole::kWallpaper;
  ConnectionHooks hooks;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  uint32_t compositorVersion = 0;
  zwlr_layer_shell_v1* layerShell = nullptr;
  uint32_t layerShellVersion = 0;
  // The window's globals, bound only for the window.
  xdg_wm_base* wmBase = nullptr;
  zxdg_decoration_manager_v1* decorationManager = nullptr;
  wl_seat* seat = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs;
  bool compositorGone = false;
  // While the first answers are awaited: the frame clock's counter reading
  // at their time limit; 0 once they have come.
  int64_t answerDeadline = 0;
  // The window's first answers did not come in time: it gives way to X11.
  bool unanswered = false;
};
extern WaylandConnection connection;

// Connects to the compositor: empty, or why there is none to talk to.
std::string OpenConnection();
// Lists the compositor's globals and outputs, and fails without those the
// role needs; the window's silence sets `unanswered` instead.
void ListGlobalsOrFail();
// Both, failing where there is no compositor to talk to.
void ConnectOrFail();
// Reads and handles what the compositor sent. With `block`, waits for it,
// unless a stop signal comes first, the first answers' time runs out or,
// after them, the frame clock's counter reaches what `wakeAt` says, asked
// once the events already read are handled (0: no such time).
void HandleEvents(bool block, int64_t (*wakeAt)() = nullptr);
// Handles the compositor's events until `answered` is set, or the
// connection has ended, or `ended` (the surface's end) is set. Past the time
// limit a layer surface fails, and the window stops waiting.
void AwaitFirstAnswer(const bool& answered, const bool& ended);
// The first answers have come; later ones take as long as they take.
void StopAnswerTimer();
std::string UnansweredMessage();
// A protocol error is this program's fault, a failure; the compositor's end
// is not. Read before the connection is freed.
bool ProtocolErrorSeen();
// Where the compositor has but one output, the surface is shown on it.
const WaylandOutput* OnlyOutput();
// The output of that global number, or nullptr.
const WaylandOutput* OutputOfGlobal(uint32_t global);
const WaylandOutput* OutputOf(const wl_output* output);
// The window's globals, which go with the window's objects.
void ReleaseWindowGlobals();
// The globals bound and the connection, once every surface and the input's
// devices have gone or where there never were any: `status`, or
// kFailureStatus after a protocol error.
int ReleaseConnection(int status);

// --- The supervisor's view: a connection that makes no surface ---------------

struct WaylandOutputSeen {
  // The output's number among the compositor's globals, which a drawing
  // process finds it by; the same for every client.
  uint32_t global;
  std::string name;
};
// Connects and lists the globals and the outputs' names as a drawing
// process does, and fails as it does.
void WatchWaylandOutputs();
// The outputs the compositor has now whose names have come.
std::vector<WaylandOutputSeen> DescribedWaylandOutputs();
// Handles what the compositor sent, without waiting; false once the
// connection has ended.
bool TakeOutputEvents();
// The connection to wait on, everything asked of it sent.
int FlushedWaylandFd();
// Raises `answered` once the compositor has handled all asked before.
void AskForWaylandAnswer(bool& answered);
// Lets go of the connection: `status`, or 1 after a protocol error.
int ReleaseOutputWatch(int status);
