#include "app/wayland_input.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

#include "app/control_input.h"
#include "app/wayland_connection.h"
#include "app/wayland_supervisor_link.h"
#include "app/wayland_surfaces.h"
#include "sim/controls.h"
#include "state/clock.h"
#include "state/frame.h"

namespace {
// The seat's devices and what the window's keyboard and pointer keep; they
// live as long as the connection does, each device until it is unplugged.
struct SeatInput {
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;
  // The compositor's key repeat: keys a second, and the wait before the
  // first repeat; a rate of 0 repeats nothing.
  int32_t repeatRate = 0;
  int32_t repeatDelayMs = 0;
  // The key held down that repeats (0: none), and the frame clock's counter
  // reading at which it next repeats.
  xkb_keycode_t repeatKey = 0;
  int64_t nextRepeat = 0;
  // Where the pointer is over the window, in the picture's pixels.
  PointerPosition windowPointer;
  // The left button is down, which holds the fade at its start.
  bool leftButtonHeld = false;
  // Where the pointer entered the overlay: the compositor may repeat that
  // position in a motion event, which is not the user moving it.
  wl_fixed_t overlayPointerX = 0;
  wl_fixed_t overlayPointerY = 0;
};
SeatInput seatInput;

// The first sign of the user ends the overlay the way Escape ends the
// program: with the fade. Later input must not start the fade afresh.
void EndOnUserInput() {
  if (fadeLevel < 1.0f) return;
  StartExitFade();
  // The other outputs' overlays fade with this one.
  TellSupervisorOfExitFade();
}

// --- Input of the overlay --------------------------------------------------

void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  // The release of a key pressed before the overlay came is no new input.
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) EndOnUserInput();
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {
    .keymap = KeyboardKeymap,
    .enter = KeyboardEnter,
    .leave = KeyboardLeave,
    .key = KeyboardKey,
    .modifiers = KeyboardModifiers,
    .repeat_info = KeyboardRepeatInfo,
};

void PointerEnter(void*, wl_pointer* p, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  // No cursor over the picture.
  wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
  seatInput.overlayPointerX = x;
  seatInput.overlayPointerY = y;
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  if (x != seatInput.overlayPointerX || y != seatInput.overlayPointerY) EndOnUserInput();
}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) EndOnUserInput();
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) { EndOnUserInput(); }
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener = {
    .enter = PointerEnter,
    .leave = PointerLeave,
    .motion = PointerMotion,
    .button = PointerButton,
    .axis = PointerAxis,
    .frame = PointerFrame,
    .axis_source = PointerAxisSource,
    .axis_stop = PointerAxisStop,
    .axis_discrete = PointerAxisDiscrete,
    // Sent only to seats of version 8 on; named for the listener's layout.
    .axis_value120 = PointerAxisValue120,
};

// --- Input of the window ---------------------------------------------------

// The counter readings of a span of milliseconds.
int64_t CounterSpan(int64_t ms) { return ms * ReadCounterFrequency() / 1000; }

void ReleaseKeymap() {
  xkb_state_unref(seatInput.keyState);
  xkb_keymap_unref(seatInput.keymap);
  seatInput.keyState = nullptr;
  seatInput.keymap = nullptr;
}

// The user's layout, as the compositor hands it over: the characters of
// the keys are read from it, not from their positions.
void WindowKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) return;
  if (!seatInput.xkb) seatInput.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const char* text = static_cast<const char*>(mapped);
  xkb_keymap* keymap = seatInput.xkb ? xkb_keymap_new_from_buffer(seatInput.xkb, text, strnlen(text, size),
                                                                  XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                  XKB_KEYMAP_COMPILE_NO_FLAGS)
                                     : nullptr;
  munmap(mapped, size);
  if (!keymap) return;
  ReleaseKeymap();
  seatInput.keymap = keymap;
  seatInput.keyState = xkb_state_new(keymap);
  seatInput.repeatKey = 0;
}

// The arrow keys, the keypad's among them, as GLUT's special keys.
int SpecialKeyOf(xkb_keysym_t symbol) {
  switch (symbol) {
    case XKB_KEY_Left: case XKB_KEY_KP_Left: return kKeyLeft;
    case XKB_KEY_Up: case XKB_KEY_KP_Up: return kKeyUp;
    case XKB_KEY_Right: case XKB_KEY_KP_Right: return kKeyRight;
    case XKB_KEY_Down: case XKB_KEY_KP_Down: return kKeyDown;
    default: return kNoSpecialKey;
  }
}

// A key goes to the controls as GLUT delivers it: an arrow to the special
// keys, a character of one byte (Latin-1, as X's keyboard gives it) to the
// keyboard; the modifiers, Shift and the layout's levels, are already in it.
void DeliverKey(xkb_keycode_t key) {
  if (!seatInput.keyState) return;
  const PointerPosition at = seatInput.windowPointer;
  const int special = SpecialKeyOf(xkb_state_key_get_one_sym(seatInput.keyState, key));
  if (special != kNoSpecialKey) {
    InputSpecialKey(special, at.x, at.y);
    return;
  }
  const uint32_t character = xkb_state_key_get_utf32(seatInput.keyState, key);
  if (character > 0 && character <= 0xFF) InputCharacter(static_cast<unsigned char>(character), at.x, at.y);
}

void StartRepeat(xkb_keycode_t key) {
  if (seatInput.repeatRate <= 0 || !xkb_keymap_key_repeats(seatInput.keymap, key)) return;
  seatInput.repeatKey = key;
  seatInput.nextRepeat = ReadCounter() + CounterSpan(seatInput.repeatDelayMs);
}

void WindowKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void WindowKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { seatInput.repeatKey = 0; }
void WindowKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t evdevCode, uint32_t state) {
  // xkbcommon numbers the keys as X does, 8 above the kernel's codes.
  const xkb_keycode_t key = evdevCode + 8;
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
    DeliverKey(key);
    StartRepeat(key);
  } else if (key == seatInput.repeatKey) {
    seatInput.repeatKey = 0;
  }
}
void WindowModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                     uint32_t group) {
  if (seatInput.keyState) xkb_state_update_mask(seatInput.keyState, depressed, latched, locked, 0, 0, group);
}
void WindowRepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delayMs) {
  seatInput.repeatRate = rate;
  seatInput.repeatDelayMs = delayMs;
  if (rate <= 0) seatInput.repeatKey = 0;
}

const wl_keyboard_listener windowKeyboardListener = {
    .keymap = WindowKeymap,
    .enter = WindowKeyboardEnter,
    .leave = WindowKeyboardLeave,
    .key = WindowKey,
    .modifiers = WindowModifiers,
    .repeat_info = WindowRepeatInfo,
};

void FollowPointer(wl_fixed_t x, wl_fixed_t y) {
  seatInput.windowPointer.x = wl_fixed_to_int(x) * drawnSurface.bufferScale;
  seatInput.windowPointer.y = wl_fixed_to_int(y) * drawnSurface.bufferScale;
}

void WindowPointerEnter(void*, wl_pointer* p, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  // No cursor over the picture, as GLUT's window hides it.
  wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
  FollowPointer(x, y);
}
// GLUT's motion callback is empty once Init has installed the controls.
void WindowPointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { FollowPointer(x, y); }
// The kernel's code of the left button (BTN_LEFT).
constexpr uint32_t kLeftButtonCode = 0x110;
void WindowPointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  // Before the controls take the button, a press holds nothing to let go.
  if (!ControlInputOpen() || button != kLeftButtonCode) return;
  const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
  seatInput.leftButtonHeld = pressed;
  InputButton(kLeftButton, pressed ? kButtonDown : kButtonUp, seatInput.windowPointer.x, seatInput.windowPointer.y);
}
// A release that the pointer will never send, given in its place.
void ReleaseLeftButton() {
  seatInput.leftButtonHeld = false;
  InputButton(kLeftButton, kButtonUp, seatInput.windowPointer.x, seatInput.windowPointer.y);
}
void WindowPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

const wl_pointer_listener windowPointerListener = {
    .enter = WindowPointerEnter,
    .leave = PointerLeave,
    .motion = WindowPointerMotion,
    .button = WindowPointerButton,
    .axis = WindowPointerAxis,
    .frame = PointerFrame,
    .axis_source = PointerAxisSource,
    .axis_stop = PointerAxisStop,
    .axis_discrete = PointerAxisDiscrete,
    .axis_value120 = PointerAxisValue120,
};

// --- The seat ----------------------------------------------------------------

// The keyboard unplugged: its object is dead, and with it its layout, its
// modifiers and the key it was repeating. The next keyboard brings its own.
void ReleaseKeyboard() {
  if (!seatInput.keyboard) return;
  if (wl_keyboard_get_version(seatInput.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(seatInput.keyboard);
  } else {
    wl_keyboard_destroy(seatInput.keyboard);
  }
  seatInput.keyboard = nullptr;
  ReleaseKeymap();
  seatInput.repeatKey = 0;
  seatInput.repeatRate = 0;
  seatInput.repeatDelayMs = 0;
}

// The pointer unplugged: a left button it held down is let go with it, as
// no release will come from it now.
void ReleasePointer() {
  if (!seatInput.pointer) return;
  if (wl_pointer_get_version(seatInput.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(seatInput.pointer);
  } else {
    wl_pointer_destroy(seatInput.pointer);
  }
  seatInput.pointer = nullptr;
  if (seatInput.leftButtonHeld) ReleaseLeftButton();
}

// Keyboards and pointers come and go (a dock, a KVM switch, a Bluetooth
// reconnect): each one that goes is let go of, and each that comes is
// taken, so that the new one is heard.
void SeatCapabilities(void*, wl_seat* s, uint32_t capabilities) {
  const bool window = connection.role == WaylandRole::kWindow;
  if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
    ReleaseKeyboard();
  } else if (!seatInput.keyboard) {
    seatInput.keyboard = wl_seat_get_keyboard(s);
    wl_keyboard_add_listener(seatInput.keyboard, window ? &windowKeyboardListener : &keyboardListener, nullptr);
  }
  if (!(capabilities & WL_SEAT_CAPABILITY_POINTER)) {
    ReleasePointer();
  } else if (!seatInput.pointer) {
    seatInput.pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(seatInput.pointer, window ? &windowPointerListener : &pointerListener, nullptr);
  }
}
void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {.capabilities = SeatCapabilities, .name = SeatName};
}  // namespace

void ListenToSeat(wl_seat* seat) { wl_seat_add_listener(seat, &seatListener, nullptr); }

PointerPosition WindowPointer() { return seatInput.windowPointer; }

void DeliverDueRepeat() {
  if (seatInput.repeatKey == 0 || ReadCounter() < seatInput.nextRepeat) return;
  DeliverKey(seatInput.repeatKey);
  const int64_t period = ReadCounterFrequency() / seatInput.repeatRate;
  seatInput.nextRepeat = std::max(seatInput.nextRepeat + period, ReadCounter());
}

int64_t RepeatDeadline() { return seatInput.repeatKey != 0 ? seatInput.nextRepeat : 0; }

void ReleaseInput() {
  if (seatInput.keyboard) wl_keyboard_destroy(seatInput.keyboard);
  if (seatInput.pointer) wl_pointer_destroy(seatInput.pointer);
  ReleaseKeymap();
  xkb_context_unref(seatInput.xkb);
}
