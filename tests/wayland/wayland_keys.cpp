// Presses keys by their places on a keyboard of the layout given, as a real
// keyboard would: the compositor named by WAYLAND_DISPLAY gets that layout's
// keymap and the kernel's codes of the keys, so the client must read the
// characters from the keymap. wtype, by contrast, makes a keymap of its own
// for the characters it types.
//   wayland_keys LAYOUT [shift+]CODE...
// CODE is the kernel's (evdev) code of the key; "shift+" holds Shift down.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwp_virtual_keyboard_manager_v1* keyboards = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {.global = Global, .global_remove = GlobalRemove};

int Fail(const char* why) {
  fprintf(stderr, "wayland_keys: %s\n", why);
  return 1;
}

// The layout's keymap as the protocol hands it over: a file of its text.
int KeymapFile(xkb_keymap* keymap, uint32_t& size) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  size = static_cast<uint32_t>(std::strlen(text) + 1);
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
  free(text);
  return written ? fd : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: wayland_keys LAYOUT [shift+]CODE...");
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {"evdev", "pc105", argv[1], "", ""};
  xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  if (!keymap) return Fail("no keymap for that layout");
  const uint32_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);

  wl_display* display = wl_display_connect(nullptr);
  if (!display) return Fail("no Wayland display");
  wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
  wl_display_roundtrip(display);
  if (!seat || !keyboards) return Fail("the compositor offers no seat or virtual keyboard");
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
  uint32_t size = 0;
  const int fd = KeymapFile(keymap, size);
  if (fd < 0) return Fail("cannot write the keymap");
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  uint32_t time = 0;
  for (int i = 2; i < argc; ++i) {
    std::string key = argv[i];
    const bool shifted = key.rfind("shift+", 0) == 0;
    if (shifted) key = key.substr(6);
    const uint32_t code = static_cast<uint32_t>(std::strtoul(key.c_str(), nullptr, 10));
    zwp_virtual_keyboard_v1_modifiers(keyboard, shifted ? shift : 0, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, ++time, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard, ++time, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
  }
  if (wl_display_roundtrip(display) < 0) return Fail("the compositor refused the keys");
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  close(fd);
  return 0;
}
