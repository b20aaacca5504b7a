// A compositor for the tests, on libwayland-server: just the globals a
// layer-shell client binds, answering its layer surface in one of the ways
// that a real compositor cannot be made to answer on demand.
//
//   fake_compositor MODE SOCKET_NAME [OUTPUT_NAME]
//
//   --error-on-layer-surface  refuses the layer surface with a protocol error
//                             on the layer shell, as a strict or broken
//                             compositor would
//   --close-before-configure  closes the layer surface before it was ever
//                             configured
//   --silent                  takes the connection and never answers it: a
//                             compositor that hangs
//
// It offers one output, named OUTPUT_NAME (whatever bytes it holds, as a
// compositor hands on a name that a monitor or its configuration gave), or
// FAKE-1 without it.
//
// It listens on SOCKET_NAME in XDG_RUNTIME_DIR, prints "ready" once it does
// and "client connected" once it has taken its first client's connection,
// and ends with 0 when that client has gone or on SIGTERM or SIGINT.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdio>
#include <cstring>

#include "wlr-layer-shell-unstable-v1-server-protocol.h"

namespace {

enum class Mode { kErrorOnLayerSurface, kCloseBeforeConfigure, kSilent };

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kLayerShellVersion = 4;

Mode mode = Mode::kSilent;
wl_display* display = nullptr;
wl_client* firstClient = nullptr;
bool stopped = false;
wl_listener clientCreated;
wl_listener clientDestroyed;

void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// A request that needs no answer, of whatever arguments.
template <typename... Arguments>
void Ignore(wl_client*, wl_resource*, Arguments...) {}

// A new object of the client's, or the client told that there is no room.
wl_resource* MakeResource(wl_client* client, const wl_interface* interface, int version, uint32_t id,
                          const void* implementation) {
  wl_resource* resource = wl_resource_create(client, interface, version, id);
  if (!resource) {
    wl_client_post_no_memory(client);
    return nullptr;
  }
  wl_resource_set_implementation(resource, implementation, nullptr, nullptr);
  return resource;
}

// A table of requests has the name of its interface's description, so its
// type needs `struct` before it.
const struct wl_region_interface regionImplementation = {
    .destroy = DestroyResource,
    .add = Ignore,
    .subtract = Ignore,
};

// Frame callbacks are never done: no picture is ever shown.
const struct wl_surface_interface surfaceImplementation = {
    .destroy = DestroyResource,
    .attach = Ignore,
    .damage = Ignore,
    .frame = Ignore,
    .set_opaque_region = Ignore,
    .set_input_region = Ignore,
    .commit = Ignore,
    .set_buffer_transform = Ignore,
    .set_buffer_scale = Ignore,
    .damage_buffer = Ignore,
    .offset = Ignore,
};

void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
  MakeResource(client, &wl_surface_interface, wl_resource_get_version(compositor), id, &surfaceImplementation);
}

void CreateRegion(wl_client* client, wl_resource*, uint32_t id) {
  MakeResource(client, &wl_region_interface, 1, id, &regionImplementation);
}

const struct wl_compositor_interface compositorImplementation = {
    .create_surface = CreateSurface,
    .create_region = CreateRegion,
};

const struct zwlr_layer_surface_v1_interface layerSurfaceImplementation = {
    .set_size = Ignore,
    .set_anchor = Ignore,
    .set_exclusive_zone = Ignore,
    .set_margin = Ignore,
    .set_keyboard_interactivity = Ignore,
    .get_popup = Ignore,
    .ack_configure = Ignore,
    .destroy = DestroyResource,
    .set_layer = Ignore,
};

void GetLayerSurface(wl_client* client, wl_resource* shell, uint32_t id, wl_resource*, wl_resource*, uint32_t,
                     const char*) {
  if (mode == Mode::kErrorOnLayerSurface) {
    wl_resource_post_error(shell, ZWLR_LAYER_SHELL_V1_ERROR_ROLE, "test: refused");
    return;
  }
  wl_resource* layerSurface = MakeResource(client, &zwlr_layer_surface_v1_interface,
                                           wl_resource_get_version(shell), id, &layerSurfaceImplementation);
  if (layerSurface) zwlr_layer_surface_v1_send_closed(layerSurface);
}

const struct zwlr_layer_shell_v1_interface layerShellImplementation = {
    .get_layer_surface = GetLayerSurface,
    .destroy = DestroyResource,
};

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id) {
  MakeResource(client, &wl_compositor_interface, static_cast<int>(version), id, &compositorImplementation);
}

void BindLayerShell(wl_client* client, void*, uint32_t version, uint32_t id) {
  MakeResource(client, &zwlr_layer_shell_v1_interface, static_cast<int>(version), id, &layerShellImplementation);
}

// The first version whose outputs tell their names.
constexpr uint32_t kOutputVersion = 4;
const char* outputName = "FAKE-1";

const struct wl_output_interface outputImplementation = {.release = DestroyResource};

void BindOutput(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* output =
      MakeResource(client, &wl_output_interface, static_cast<int>(version), id, &outputImplementation);
  if (!output) return;
  if (version >= WL_OUTPUT_NAME_SINCE_VERSION) wl_output_send_name(output, outputName);
  if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(output);
}

void ClientDestroyed(wl_listener*, void*) { wl_display_terminate(display); }

// Only the first client is the one under test; its end is the compositor's.
void ClientCreated(wl_listener*, void* data) {
  if (firstClient) return;
  firstClient = static_cast<wl_client*>(data);
  clientDestroyed.notify = ClientDestroyed;
  wl_client_add_destroy_listener(firstClient, &clientDestroyed);
  // A test waits for this to act while the client waits for an answer.
  printf("client connected\n");
  fflush(stdout);
}

int StopSignal(int, uint32_t, void*) {
  stopped = true;
  wl_display_terminate(display);
  return 0;
}

// The stop signals as a descriptor, so that the silent mode can wait for
// them without dispatching anything else.
int BlockStopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  return signalfd(-1, &stops, SFD_CLOEXEC);
}

// Once the client is in, nothing it sends is read again: waits for its
// hang-up or a stop signal only.
void WaitInSilence(int stops) {
  pollfd watched[] = {{wl_client_get_fd(firstClient), 0, 0}, {stops, POLLIN, 0}};
  while (poll(watched, 2, -1) < 0 && errno == EINTR) {
  }
}

bool ParseMode(const char* flag) {
  if (std::strcmp(flag, "--error-on-layer-surface") == 0) {
    mode = Mode::kErrorOnLayerSurface;
  } else if (std::strcmp(flag, "--close-before-configure") == 0) {
    mode = Mode::kCloseBeforeConfigure;
  } else if (std::strcmp(flag, "--silent") == 0) {
    mode = Mode::kSilent;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 3 && argc != 4) || !ParseMode(argv[1])) {
    fprintf(stderr, "usage: %s --error-on-layer-surface|--close-before-configure|--silent SOCKET_NAME [OUTPUT_NAME]\n",
            argv[0]);
    return kUsageStatus;
  }
  if (argc == 4) outputName = argv[3];
  const int stops = BlockStopSignals();
  display = wl_display_create();
  if (stops < 0 || !display) {
    fprintf(stderr, "fake_compositor: cannot start\n");
    return kFailureStatus;
  }
  wl_event_loop* loop = wl_display_get_event_loop(display);
  wl_event_loop_add_fd(loop, stops, WL_EVENT_READABLE, StopSignal, nullptr);
  clientCreated.notify = ClientCreated;
  wl_display_add_client_created_listener(display, &clientCreated);
  if (mode != Mode::kSilent) {
    wl_global_create(display, &wl_compositor_interface, kCompositorVersion, nullptr, BindCompositor);
    wl_global_create(display, &zwlr_layer_shell_v1_interface, kLayerShellVersion, nullptr, BindLayerShell);
    wl_global_create(display, &wl_output_interface, kOutputVersion, nullptr, BindOutput);
  }
  if (wl_display_add_socket(display, argv[2]) != 0) {
    fprintf(stderr, "fake_compositor: cannot listen on '%s' in XDG_RUNTIME_DIR: %s\n", argv[2], strerror(errno));
    return kFailureStatus;
  }
  printf("ready\n");
  fflush(stdout);
  if (mode == Mode::kSilent) {
    // The loop's first round accepts the connection, and none reads from it.
    while (!firstClient && !stopped) wl_event_loop_dispatch(loop, -1);
    if (!stopped) WaitInSilence(stops);
  } else {
    wl_display_run(display);
  }
  wl_display_destroy_clients(display);
  wl_display_destroy(display);
  return 0;
}
