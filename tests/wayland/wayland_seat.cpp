// Gives the seat of the compositor named by WAYLAND_DISPLAY a pointer and a
// keyboard and keeps them while it runs. A headless compositor without input
// devices has neither, so a client would make no pointer or keyboard of its
// own, and the input that swaymsg moves or wtype types would find it
// without one. Prints "ready" once the compositor has both.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* pointers = nullptr;
zwp_virtual_keyboard_manager_v1* keyboards = nullptr;

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, 1));
}

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = Bind<wl_seat>(registry, name, &wl_seat_interface);
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    pointers = Bind<zwlr_virtual_pointer_manager_v1>(registry, name, &zwlr_virtual_pointer_manager_v1_interface);
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboards = Bind<zwp_virtual_keyboard_manager_v1>(registry, name, &zwp_virtual_keyboard_manager_v1_interface);
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {.global = Global, .global_remove = GlobalRemove};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    fprintf(stderr, "wayland_seat: no Wayland display\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
  wl_display_roundtrip(display);
  if (!seat || !pointers || !keyboards) {
    fprintf(stderr, "wayland_seat: the compositor offers no seat, virtual pointer or virtual keyboard\n");
    return 1;
  }
  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
  zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "wayland_seat: the compositor refused the devices\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  // Until the test ends it or the compositor goes.
  while (wl_display_dispatch(display) != -1) {
  }
  return 0;
}
