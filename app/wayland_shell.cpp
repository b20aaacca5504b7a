#include "app/wayland_shell.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/lifecycle.h"
#include "app/shell.h"
#include "app/wayland_outputs.h"
#include "overlay/title.h"
#include "sim/controls.h"
#include "state/clock.h"
#include "state/frame.h"
#include "state/printable_text.h"
#include "state/window.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {
constexpr int kFailureStatus = 1;
// Version 3 is the first whose surfaces take a buffer scale.
constexpr uint32_t kCompositorVersion = 3;
// Version 3 is the first whose layer shell can be destroyed; nothing later
// is needed.
constexpr uint32_t kLayerShellVersion = 3;
// Version 4 is the first whose outputs tell their names.
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kAllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// Reserves no room and ignores the room that panels reserve, so the picture
// reaches every edge of the output, under a bar or over it.
constexpr int32_t kCoverWholeOutput = -1;
constexpr const char* kSurfaceNamespace = "gravimorph";
// A compositor answers the first requests (the globals, the outputs' names,
// the first size) at once; one that has not within this long is hung, or
// never took the connection.
constexpr int kAnswerLimitSeconds = 5;

struct Output {
  wl_output* output = nullptr;
  // Its number among the compositor's globals, the same for every client.
  uint32_t global = 0;
  std::string name;
  int32_t scale = 1;
  // Its name and scale have come, which the events end with `done`.
  bool described = false;
};

// Version 5 is the newest that the protocols here describe; the events of
// the later versions are taken and need nothing.
constexpr uint32_t kWmBaseVersion = 5;
constexpr const char* kAppId = "gravimorph";
constexpr unsigned char kEscapeKey = 27;
// What freeglut asks GLX for with GLUT_MULTISAMPLE, and the depth X gives.
constexpr EGLint kWindowSamples = 4;
constexpr EGLint kWindowDepthSize = 24;

// The stand-alone window: an xdg-shell toplevel in place of the layer
// surface, with the keyboard, the pointer and the full-screen switch that
// the GLUT window has.
struct Toplevel {
  bool wanted = false;
  xdg_wm_base* wmBase = nullptr;
  zxdg_decoration_manager_v1* decorationManager = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  // What the compositor's last toplevel configure proposed; the xdg_surface
  // configure that follows it applies it.
  int32_t proposedWidth = 0;
  int32_t proposedHeight = 0;
  bool proposedFullScreen = false;
  // Tiled or maximised: the size is the compositor's to choose.
  bool proposedFixedSize = false;
  // The mode last asked of the compositor, which the controls' `fullScreen`
  // is brought in step with, and whether the compositor has yet to grant it.
  bool askedFullScreen = false;
  bool modeAsked = false;
  // Just left full screen: the next size that is the program's to choose is
  // the 512 x 512 window's.
  bool windowedSizeDue = false;
  // Set once Init has installed the controls; before it, keys go nowhere.
  bool controlsInstalled = false;
  // A close request that came before the controls could take it.
  bool closePending = false;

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
  // Where the pointer is, in the picture's pixels, as GLUT hands it to the
  // mouse callback.
  int pointerX = 0;
  int pointerY = 0;
  // The left button is down, which holds the fade at its start.
  bool leftButtonHeld = false;
};

// Everything the Wayland shell keeps, as a small Wayland client keeps one
// state: the globals it bound, its one surface and what the compositor said.
struct WaylandShell {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  uint32_t compositorVersion = 0;
  zwlr_layer_shell_v1* layerShell = nullptr;
  uint32_t layerShellVersion = 0;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layerSurface = nullptr;
  wl_egl_window* eglWindow = nullptr;
  wl_callback* frameCallback = nullptr;

  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  EGLSurface eglSurface = EGL_NO_SURFACE;

  bool takesInput = false;
  bool configured = false;
  bool surfaceClosed = false;
  bool compositorGone = false;
  // Set by the compositor's frame callback and by a new size: the next frame
  // is wanted. A surface that no one sees gets no callback and is not drawn.
  bool frameDue = true;
  // The output the surface is shown on, once the compositor says, and the
  // scale of the pictures drawn for it.
  const Output* shownOn = nullptr;
  // The output the surface must be shown on, known before the compositor
  // says: the one named, or the only one.
  const Output* placedOn = nullptr;
  // How many outputs show the surface now.
  int shownOnCount = 0;
  int32_t bufferScale = 1;
  uint32_t configuredWidth = 0;
  uint32_t configuredHeight = 0;
  // Where the pointer entered the overlay: the compositor may repeat that
  // position in a motion event, which is not the user moving it.
  wl_fixed_t pointerX = 0;
  wl_fixed_t pointerY = 0;
  // While the first answers are awaited: the frame clock's counter reading
  // at their time limit; 0 once they have come.
  int64_t answerDeadline = 0;
  // The window's first answers did not come in time: it gives way to X11.
  bool unanswered = false;
  // The EGL configuration's samples and depth bits.
  EGLint samples = 0;
  EGLint depthSize = 16;
  Toplevel window;
};
WaylandShell way;

[[noreturn]] void Fail(const std::string& message) { FailStart(kFailureStatus, message); }

// The display's name as the messages show it.
std::string DisplayName() {
  const char* name = getenv("WAYLAND_DISPLAY");
  return PrintableText(name && *name ? name : "wayland-0");
}

// A length of the surface in the output's own pixels, at the scale the
// pictures are drawn at.
int InPixels(uint32_t length) { return static_cast<int>(length) * way.bufferScale; }

// The next picture is drawn in the new size, in the output's own pixels;
// before the context exists there is nothing to resize yet.
void FollowSurfaceSize(uint32_t width, uint32_t height) {
  if (!way.eglWindow) return;
  const int pixelWidth = InPixels(width);
  const int pixelHeight = InPixels(height);
  wl_egl_window_resize(way.eglWindow, pixelWidth, pixelHeight, 0, 0);
  FollowWindowSize(pixelWidth, pixelHeight);
}

// The output whose scale the pictures are drawn at: the one the compositor
// says shows the surface or, until it says, the one it must show it on.
const Output* ScaleOutput() { return way.shownOn ? way.shownOn : way.placedOn; }

// On an output of scale 2 the configured size is half the output's pixels,
// and a picture of that size would be blown up and blurred: the picture is
// drawn at the output's scale instead.
void FollowOutputScale() {
  const bool scalable = way.compositorVersion >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION;
  const Output* output = ScaleOutput();
  const int32_t scale = output && scalable && output->scale > 0 ? output->scale : 1;
  if (scale == way.bufferScale || !way.surface) return;
  way.bufferScale = scale;
  wl_surface_set_buffer_scale(way.surface, scale);
  FollowSurfaceSize(way.configuredWidth, way.configuredHeight);
  way.frameDue = true;
}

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
  way.pointerX = x;
  way.pointerY = y;
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  if (x != way.pointerX || y != way.pointerY) EndOnUserInput();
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
  xkb_state_unref(way.window.keyState);
  xkb_keymap_unref(way.window.keymap);
  way.window.keyState = nullptr;
  way.window.keymap = nullptr;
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
  if (!way.window.xkb) way.window.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const char* text = static_cast<const char*>(mapped);
  xkb_keymap* keymap = way.window.xkb ? xkb_keymap_new_from_buffer(way.window.xkb, text, strnlen(text, size),
                                                                   XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                   XKB_KEYMAP_COMPILE_NO_FLAGS)
                                      : nullptr;
  munmap(mapped, size);
  if (!keymap) return;
  ReleaseKeymap();
  way.window.keymap = keymap;
  way.window.keyState = xkb_state_new(keymap);
  way.window.repeatKey = 0;
}

// The arrow keys, the keypad's among them, as GLUT's special keys; 0 for
// every other key.
int SpecialKeyOf(xkb_keysym_t symbol) {
  switch (symbol) {
    case XKB_KEY_Left: case XKB_KEY_KP_Left: return kKeyLeft;
    case XKB_KEY_Up: case XKB_KEY_KP_Up: return kKeyUp;
    case XKB_KEY_Right: case XKB_KEY_KP_Right: return kKeyRight;
    case XKB_KEY_Down: case XKB_KEY_KP_Down: return kKeyDown;
    default: return 0;
  }
}

// A key goes to the controls as GLUT delivers it: an arrow to the special
// keys, a character of one byte (Latin-1, as X's keyboard gives it) to the
// keyboard; the modifiers, Shift and the layout's levels, are already in it.
void DeliverKey(xkb_keycode_t key) {
  if (!way.window.controlsInstalled || !way.window.keyState) return;
  const int special = SpecialKeyOf(xkb_state_key_get_one_sym(way.window.keyState, key));
  if (special != 0) {
    SpecialKeyCallback(special, way.window.pointerX, way.window.pointerY);
    return;
  }
  const uint32_t character = xkb_state_key_get_utf32(way.window.keyState, key);
  if (character > 0 && character <= 0xFF) {
    KeyCallback(static_cast<unsigned char>(character), way.window.pointerX, way.window.pointerY);
  }
}

void StartRepeat(xkb_keycode_t key) {
  if (way.window.repeatRate <= 0 || !xkb_keymap_key_repeats(way.window.keymap, key)) return;
  way.window.repeatKey = key;
  way.window.nextRepeat = ReadCounter() + CounterSpan(way.window.repeatDelayMs);
}

// The held key repeats on the frame clock's counter, between frames or
// when the wait for the compositor runs out at its time; after a stall it
// goes on from now rather than making up the repeats it missed.
void DeliverDueRepeat() {
  if (way.window.repeatKey == 0 || ReadCounter() < way.window.nextRepeat) return;
  DeliverKey(way.window.repeatKey);
  const int64_t period = ReadCounterFrequency() / way.window.repeatRate;
  way.window.nextRepeat = std::max(way.window.nextRepeat + period, ReadCounter());
}

// The counter reading at which a wait must end for the next repeat; 0: none.
int64_t RepeatDeadline() { return way.window.repeatKey != 0 ? way.window.nextRepeat : 0; }

void WindowKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void WindowKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { way.window.repeatKey = 0; }
void WindowKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t evdevCode, uint32_t state) {
  // xkbcommon numbers the keys as X does, 8 above the kernel's codes.
  const xkb_keycode_t key = evdevCode + 8;
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
    DeliverKey(key);
    StartRepeat(key);
  } else if (key == way.window.repeatKey) {
    way.window.repeatKey = 0;
  }
}
void WindowModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                     uint32_t group) {
  if (way.window.keyState) xkb_state_update_mask(way.window.keyState, depressed, latched, locked, 0, 0, group);
}
void WindowRepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delayMs) {
  way.window.repeatRate = rate;
  way.window.repeatDelayMs = delayMs;
  if (rate <= 0) way.window.repeatKey = 0;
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
  way.window.pointerX = wl_fixed_to_int(x) * way.bufferScale;
  way.window.pointerY = wl_fixed_to_int(y) * way.bufferScale;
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
  if (!way.window.controlsInstalled || button != kLeftButtonCode) return;
  const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
  way.window.leftButtonHeld = pressed;
  HandleMouse(kLeftButton, pressed ? kButtonDown : kButtonUp, way.window.pointerX, way.window.pointerY);
}
// A release that the pointer will never send, given in its place.
void ReleaseLeftButton() {
  way.window.leftButtonHeld = false;
  HandleMouse(kLeftButton, kButtonUp, way.window.pointerX, way.window.pointerY);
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

// The keyboard unplugged: its object is dead, and with it its layout, its
// modifiers and the key it was repeating. The next keyboard brings its own.
void ReleaseKeyboard() {
  if (!way.keyboard) return;
  if (wl_keyboard_get_version(way.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(way.keyboard);
  } else {
    wl_keyboard_destroy(way.keyboard);
  }
  way.keyboard = nullptr;
  ReleaseKeymap();
  way.window.repeatKey = 0;
  way.window.repeatRate = 0;
  way.window.repeatDelayMs = 0;
}

// The pointer unplugged: a left button it held down is let go with it, as
// no release will come from it now.
void ReleasePointer() {
  if (!way.pointer) return;
  if (wl_pointer_get_version(way.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(way.pointer);
  } else {
    wl_pointer_destroy(way.pointer);
  }
  way.pointer = nullptr;
  if (way.window.leftButtonHeld) ReleaseLeftButton();
}

// Keyboards and pointers come and go (a dock, a KVM switch, a Bluetooth
// reconnect): each one that goes is let go of, and each that comes is
// taken, so that the new one is heard.
void SeatCapabilities(void*, wl_seat* s, uint32_t capabilities) {
  if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
    ReleaseKeyboard();
  } else if (!way.keyboard) {
    way.keyboard = wl_seat_get_keyboard(s);
    wl_keyboard_add_listener(way.keyboard, way.window.wanted ? &windowKeyboardListener : &keyboardListener, nullptr);
  }
  if (!(capabilities & WL_SEAT_CAPABILITY_POINTER)) {
    ReleasePointer();
  } else if (!way.pointer) {
    way.pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(way.pointer, way.window.wanted ? &windowPointerListener : &pointerListener, nullptr);
  }
}
void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {.capabilities = SeatCapabilities, .name = SeatName};

// --- Outputs and globals ---------------------------------------------------

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void* data, wl_output*) {
  static_cast<Output*>(data)->described = true;
  if (data == ScaleOutput()) FollowOutputScale();
}
void OutputScale(void* data, wl_output*, int32_t scale) { static_cast<Output*>(data)->scale = scale; }
void OutputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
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
  return static_cast<T*>(wl_registry_bind(way.registry, name, interface, std::min(offered, wanted)));
}

void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener wmBaseListener = {.ping = WmBasePing};

// The globals only the window needs; true when `interface` is one of them.
bool BindWindowGlobal(uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    way.window.wmBase = Bind<xdg_wm_base>(name, &xdg_wm_base_interface, version, kWmBaseVersion);
    xdg_wm_base_add_listener(way.window.wmBase, &wmBaseListener, nullptr);
    return true;
  }
  if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
    way.window.decorationManager =
        Bind<zxdg_decoration_manager_v1>(name, &zxdg_decoration_manager_v1_interface, version, 1);
    return true;
  }
  return false;
}

void RegistryGlobal(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  if (way.window.wanted && BindWindowGlobal(name, interface, version)) return;
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    way.compositorVersion = std::min(version, kCompositorVersion);
    way.compositor = Bind<wl_compositor>(name, &wl_compositor_interface, version, kCompositorVersion);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    way.layerShellVersion = std::min(version, kLayerShellVersion);
    way.layerShell = Bind<zwlr_layer_shell_v1>(name, &zwlr_layer_shell_v1_interface, version,
                                           kLayerShellVersion);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto output = std::make_unique<Output>();
    output->output = Bind<wl_output>(name, &wl_output_interface, version, kOutputVersion);
    output->global = name;
    // Before version 2 no `done` ends the description, and nothing more comes.
    output->described = version < WL_OUTPUT_DONE_SINCE_VERSION;
    wl_output_add_listener(output->output, &outputListener, output.get());
    way.outputs.push_back(std::move(output));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && way.takesInput && !way.seat) {
    way.seat = Bind<wl_seat>(name, &wl_seat_interface, version, kSeatVersion);
    wl_seat_add_listener(way.seat, &seatListener, nullptr);
  }
}
// An output unplugged or turned off: forgotten, and with it whatever
// pointed at it.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t name) {
  const auto gone = std::find_if(way.outputs.begin(), way.outputs.end(),
                                 [&](const std::unique_ptr<Output>& output) { return output->global == name; });
  if (gone == way.outputs.end()) return;
  if (way.shownOn == gone->get()) way.shownOn = nullptr;
  if (way.placedOn == gone->get()) way.placedOn = nullptr;
  if (wl_output_get_version((*gone)->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release((*gone)->output);
  } else {
    wl_output_destroy((*gone)->output);
  }
  way.outputs.erase(gone);
}

const wl_registry_listener registryListener = {
    .global = RegistryGlobal,
    .global_remove = RegistryGlobalRemove,
};

// The output this drawing process was started for; 0 leaves the choice to
// the compositor. Should it have gone before this process could bind it,
// the process ends as its surface's `closed` would end it.
const Output* DrawnOutput() {
  const uint32_t global = DrawnOutputGlobal();
  if (global == 0) return nullptr;
  for (const auto& output : way.outputs) {
    if (output->global == global) return output.get();
  }
  EndProcess(0);
}

// Where the compositor has but one output, the surface is shown on it.
const Output* OnlyOutput() { return way.outputs.size() == 1 ? way.outputs.front().get() : nullptr; }

// --- The layer surface -----------------------------------------------------

void SurfaceEnter(void*, wl_surface*, wl_output* entered) {
  way.shownOnCount += 1;
  for (const auto& output : way.outputs) {
    if (output->output == entered) way.shownOn = output.get();
  }
  FollowOutputScale();
}
void SurfaceLeave(void*, wl_surface*, wl_output*) {
  if (way.shownOnCount > 0) way.shownOnCount -= 1;
}

const wl_surface_listener surfaceListener = {.enter = SurfaceEnter, .leave = SurfaceLeave};

void LayerSurfaceConfigure(void*, zwlr_layer_surface_v1* s, uint32_t serial, uint32_t width,
                           uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(s, serial);
  way.configured = true;
  if (width == 0 || height == 0) return;
  if (width == way.configuredWidth && height == way.configuredHeight) return;
  way.configuredWidth = width;
  way.configuredHeight = height;
  FollowSurfaceSize(width, height);
  // A new size needs a new picture even where no frame callback is due.
  way.frameDue = true;
}
void LayerSurfaceClosed(void*, zwlr_layer_surface_v1*) { way.surfaceClosed = true; }

const zwlr_layer_surface_v1_listener layerSurfaceListener = {
    .configure = LayerSurfaceConfigure,
    .closed = LayerSurfaceClosed,
};

void FrameDone(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  way.frameCallback = nullptr;
  way.frameDue = true;
}

const wl_callback_listener frameListener = {.done = FrameDone};

// --- The connection --------------------------------------------------------

void NoteConnectionEnd() {
  const int error = wl_display_get_error(way.display);
  if (error == 0) return;
  way.compositorGone = true;
  // A protocol error is this program's fault, not the compositor's end.
  if (error == EPROTO) fprintf(stderr, "gravimorph: the Wayland compositor reported a protocol error\n");
}

// How long a wait for the compositor may sleep: until the first answers'
// time limit while they are awaited, or the held key's next repeat, else
// until something comes.
int WaitLimitMs() {
  const int64_t deadline = way.answerDeadline != 0 ? way.answerDeadline : RepeatDeadline();
  if (deadline == 0) return -1;
  const int64_t left = deadline - ReadCounter();
  if (left <= 0) return 0;
  // Rounded up, so that the wait does not wake just short of the limit.
  return static_cast<int>((left * 1000 + ReadCounterFrequency() - 1) / ReadCounterFrequency());
}

// Reads and handles what the compositor sent. With `block`, waits for it,
// unless a stop signal comes first or the first answers' time runs out.
void HandleEvents(bool block) {
  if (stopRequested) return;
  while (wl_display_prepare_read(way.display) != 0) {
    if (wl_display_dispatch_pending(way.display) < 0) return NoteConnectionEnd();
  }
  // A broken pipe is the compositor's end; libwayland leaves it for the
  // reading to find, which would never come when we stop here.
  if (wl_display_flush(way.display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(way.display);
    way.compositorGone = true;
    return NoteConnectionEnd();
  }
  if (block) WaitForInputOrStop(wl_display_get_fd(way.display), WaitLimitMs());
  pollfd ready = {wl_display_get_fd(way.display), POLLIN, 0};
  const int count = poll(&ready, 1, 0);
  if (count > 0 && (ready.revents & POLLIN)) {
    if (wl_display_read_events(way.display) < 0) return NoteConnectionEnd();
  } else {
    wl_display_cancel_read(way.display);
    if (count > 0) {
      // Hung up or broken without anything left to read.
      way.compositorGone = true;
      return;
    }
  }
  if (wl_display_dispatch_pending(way.display) < 0) NoteConnectionEnd();
}

// --- The first answers -----------------------------------------------------

void StopAnswerTimer() { way.answerDeadline = 0; }

// A compositor that hangs, or one that never took the connection, would keep
// the start waiting for ever: the waits until the first answers sleep no
// longer than this limit, which a stop also cuts short.
void StartAnswerTimer() {
  way.answerDeadline = ReadCounter() + kAnswerLimitSeconds * ReadCounterFrequency();
}

bool AnswerTimeRanOut() { return way.answerDeadline != 0 && ReadCounter() >= way.answerDeadline; }

std::string UnansweredMessage() {
  return "the Wayland compositor '" + DisplayName() + "' did not answer within " +
         std::to_string(kAnswerLimitSeconds) + " seconds";
}

// Handles the compositor's events until `answered` is set, or the surface or
// the connection has ended. A stop that comes meanwhile ends the program as
// it would later on; before the context exists nothing needs releasing. Past
// the time limit the layer surface fails, and the window stops waiting, to
// give way to X11.
void AwaitFirstAnswer(const bool& answered) {
  while (!answered && !way.surfaceClosed && !way.compositorGone && !way.unanswered) {
    if (stopRequested) EndProcess(0);
    if (AnswerTimeRanOut()) {
      if (!way.window.wanted) Fail(UnansweredMessage());
      way.unanswered = true;
      return;
    }
    HandleEvents(true);
  }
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
  wl_callback_add_listener(wl_display_sync(way.display), &syncListener, &answered);
  AwaitFirstAnswer(answered);
}

// Connects to the compositor: empty, or why there is none to talk to.
std::string OpenConnection() {
  // libwayland would add a complaint of its own to the one line.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (DisplayName()[0] != '/' && (!runtime || !*runtime)) {
    return "cannot connect to the Wayland display '" + DisplayName() + "': XDG_RUNTIME_DIR is not set";
  }
  way.display = wl_display_connect(nullptr);
  if (!way.display) return "cannot connect to the Wayland display '" + DisplayName() + "'";
  return "";
}

// Lists the compositor's globals and outputs, and fails without those the
// surface needs.
void ListGlobalsOrFail() {
  way.registry = wl_display_get_registry(way.display);
  wl_registry_add_listener(way.registry, &registryListener, nullptr);
  StartAnswerTimer();
  // The first round trip lists the globals, the second the outputs' names.
  RoundTrip();
  RoundTrip();
  if (way.unanswered) return;
  if (way.compositorGone) Fail("lost the Wayland display '" + DisplayName() + "' while starting");
  if (!way.compositor) Fail("the Wayland display '" + DisplayName() + "' offers no wl_compositor");
  if (way.window.wanted && !way.window.wmBase) {
    Fail("the Wayland compositor does not offer the xdg-shell protocol (xdg_wm_base)");
  }
  if (!way.window.wanted && !way.layerShell) {
    Fail("the Wayland compositor does not offer the layer-shell protocol (zwlr_layer_shell_v1)");
  }
}

void ConnectOrFail() {
  const std::string failure = OpenConnection();
  if (!failure.empty()) Fail(failure);
  ListGlobalsOrFail();
}

void MakeLayerSurface(const CommandLine& commandLine) {
  const Output* named = DrawnOutput();
  way.placedOn = named ? named : OnlyOutput();
  way.surface = wl_compositor_create_surface(way.compositor);
  wl_surface_add_listener(way.surface, &surfaceListener, nullptr);
  const uint32_t layer = commandLine.overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                             : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
  wl_output* output = named ? named->output : nullptr;
  way.layerSurface = zwlr_layer_shell_v1_get_layer_surface(way.layerShell, way.surface, output, layer,
                                                       kSurfaceNamespace);
  zwlr_layer_surface_v1_add_listener(way.layerSurface, &layerSurfaceListener, nullptr);
  zwlr_layer_surface_v1_set_size(way.layerSurface, 0, 0);
  zwlr_layer_surface_v1_set_anchor(way.layerSurface, kAllEdges);
  zwlr_layer_surface_v1_set_exclusive_zone(way.layerSurface, kCoverWholeOutput);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      way.layerSurface, commandLine.overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                        : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  // Where the output is known, not even the first picture is blown up.
  FollowOutputScale();
  // The first commit carries no picture: it asks the compositor for a size.
  wl_surface_commit(way.surface);
  AwaitFirstAnswer(way.configured);
}

// --- The window ------------------------------------------------------------

void ToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
  way.window.proposedWidth = width;
  way.window.proposedHeight = height;
  way.window.proposedFullScreen = false;
  way.window.proposedFixedSize = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof *state; ++i) {
    const bool tiled = state[i] >= XDG_TOPLEVEL_STATE_TILED_LEFT && state[i] <= XDG_TOPLEVEL_STATE_TILED_BOTTOM;
    if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) way.window.proposedFullScreen = true;
    if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED || tiled) way.window.proposedFixedSize = true;
  }
}
// The window's close button ends the program as Escape does, with the fade.
void ToplevelClose(void*, xdg_toplevel*) {
  if (way.window.controlsInstalled) {
    KeyCallback(kEscapeKey, way.window.pointerX, way.window.pointerY);
  } else {
    way.window.closePending = true;
  }
}
void ToplevelConfigureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelWmCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener toplevelListener = {
    .configure = ToplevelConfigure,
    .close = ToplevelClose,
    .configure_bounds = ToplevelConfigureBounds,
    .wm_capabilities = ToplevelWmCapabilities,
};

// The size the compositor proposed where it is the compositor's to choose:
// full screen, tiled or maximised. Otherwise, as the GLUT window does, the
// 512 x 512 window on leaving full screen, and the size the user gives it
// later; a proposal of 0 leaves the size to the program.
void ChooseWindowSize(uint32_t& width, uint32_t& height) {
  const Toplevel& t = way.window;
  const bool proposed = t.proposedWidth > 0 && t.proposedHeight > 0;
  const bool compositorChooses = t.proposedFullScreen || t.proposedFixedSize;
  if (proposed && (compositorChooses || !t.windowedSizeDue)) {
    width = static_cast<uint32_t>(t.proposedWidth);
    height = static_cast<uint32_t>(t.proposedHeight);
  } else if (!compositorChooses || way.configuredWidth == 0) {
    width = kWindowedSize;
    height = kWindowedSize;
  }
  if (!t.proposedFullScreen) way.window.windowedSizeDue = false;
}

// A compositor may change the mode on its own (its own key for full screen,
// another window made full screen): the controls then take its mode, so
// that the next `f` switches from the mode the user sees.
void FollowCompositorsMode() {
  Toplevel& t = way.window;
  if (t.modeAsked) {
    if (t.proposedFullScreen == t.askedFullScreen) t.modeAsked = false;
    return;
  }
  if (t.proposedFullScreen == t.askedFullScreen) return;
  t.askedFullScreen = t.proposedFullScreen;
  if (t.controlsInstalled) fullScreen = t.askedFullScreen ? 1 : 0;
}

void XdgSurfaceConfigure(void*, xdg_surface* s, uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  way.configured = true;
  FollowCompositorsMode();
  uint32_t width = way.configuredWidth;
  uint32_t height = way.configuredHeight;
  ChooseWindowSize(width, height);
  if (width == way.configuredWidth && height == way.configuredHeight) return;
  way.configuredWidth = width;
  way.configuredHeight = height;
  FollowSurfaceSize(width, height);
  way.frameDue = true;
}

const xdg_surface_listener xdgSurfaceListener = {.configure = XdgSurfaceConfigure};

void DecorationConfigure(void*, zxdg_toplevel_decoration_v1*, uint32_t) {}

const zxdg_toplevel_decoration_v1_listener decorationListener = {.configure = DecorationConfigure};

// A frame drawn by the compositor where it offers one; without the
// protocol the window has none, which a full-screen picture does not need.
void AskForServerDecoration() {
  if (!way.window.decorationManager) return;
  way.window.decoration =
      zxdg_decoration_manager_v1_get_toplevel_decoration(way.window.decorationManager, way.window.toplevel);
  zxdg_toplevel_decoration_v1_add_listener(way.window.decoration, &decorationListener, nullptr);
  zxdg_toplevel_decoration_v1_set_mode(way.window.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
}

void AskForFullScreen(bool full) {
  way.window.askedFullScreen = full;
  way.window.modeAsked = true;
  if (full) {
    xdg_toplevel_set_fullscreen(way.window.toplevel, nullptr);
  } else {
    xdg_toplevel_unset_fullscreen(way.window.toplevel);
    way.window.windowedSizeDue = true;
  }
}

void MakeToplevel(const CommandLine& commandLine) {
  way.placedOn = OnlyOutput();
  way.surface = wl_compositor_create_surface(way.compositor);
  wl_surface_add_listener(way.surface, &surfaceListener, nullptr);
  way.window.xdgSurface = xdg_wm_base_get_xdg_surface(way.window.wmBase, way.surface);
  xdg_surface_add_listener(way.window.xdgSurface, &xdgSurfaceListener, nullptr);
  way.window.toplevel = xdg_surface_get_toplevel(way.window.xdgSurface);
  xdg_toplevel_add_listener(way.window.toplevel, &toplevelListener, nullptr);
  xdg_toplevel_set_title(way.window.toplevel, GetAppTitle());
  xdg_toplevel_set_app_id(way.window.toplevel, kAppId);
  AskForServerDecoration();
  // Asked before the first commit, so that a compositor that can make the
  // window full screen at once (weston does) draws no picture in another size.
  if (commandLine.windowed) {
    way.window.windowedSizeDue = true;
  } else {
    AskForFullScreen(true);
  }
  FollowOutputScale();
  wl_surface_commit(way.surface);
  AwaitFirstAnswer(way.configured);
}

// The window's own objects, in the order the protocol wants them gone: the
// toplevel's before its xdg_surface, which goes before the wl_surface.
void ReleaseToplevel() {
  Toplevel& t = way.window;
  if (t.decoration) zxdg_toplevel_decoration_v1_destroy(t.decoration);
  if (t.toplevel) xdg_toplevel_destroy(t.toplevel);
  if (t.xdgSurface) xdg_surface_destroy(t.xdgSurface);
  if (t.decorationManager) zxdg_decoration_manager_v1_destroy(t.decorationManager);
  if (t.wmBase) xdg_wm_base_destroy(t.wmBase);
  ReleaseKeymap();
  xkb_context_unref(t.xkb);
}

// Brings the window in step with the controls' `fullScreen`, as the GLUT
// shell does on every idle pass.
void FollowFullScreenFlag() {
  if (!way.window.controlsInstalled || (fullScreen != 0) == way.window.askedFullScreen) return;
  AskForFullScreen(fullScreen != 0);
}

// An opaque picture: without alpha bits the translucent drawing cannot let
// what lies behind the surface show through. No multisampling, as in the
// saver's window, which keeps an all-day wallpaper cheap.
// The window asks for multisampling as the GLUT window does, and does
// without it where EGL offers none.
EGLConfig ChooseConfigOrFail() {
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_ALPHA_SIZE, 0, EGL_DEPTH_SIZE, way.depthSize,
                           EGL_SAMPLE_BUFFERS, way.samples > 0 ? 1 : 0, EGL_SAMPLES, way.samples, EGL_NONE};
  EGLint count = 0;
  if ((!eglChooseConfig(way.eglDisplay, wanted, nullptr, 0, &count) || count == 0) && way.samples > 0) {
    way.samples = 0;
    return ChooseConfigOrFail();
  }
  if (count == 0) Fail("EGL offers no configuration for desktop OpenGL on Wayland");
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  eglChooseConfig(way.eglDisplay, wanted, configs.data(), count, &count);
  for (EGLConfig config : configs) {
    EGLint alpha = 0;
    eglGetConfigAttrib(way.eglDisplay, config, EGL_ALPHA_SIZE, &alpha);
    if (alpha == 0) return config;
  }
  return configs.front();
}

// A desktop OpenGL context in the compatibility profile, where the fixed
// function pipeline that the drawing code uses lives.
void CreateContextOrFail() {
  way.eglDisplay = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, way.display, nullptr);
  if (way.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(way.eglDisplay, nullptr, nullptr)) {
    Fail("cannot start EGL on the Wayland display");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) Fail("EGL offers no desktop OpenGL");
  const EGLConfig config = ChooseConfigOrFail();
  way.eglContext = eglCreateContext(way.eglDisplay, config, EGL_NO_CONTEXT, nullptr);
  if (way.eglContext == EGL_NO_CONTEXT) Fail("cannot make an OpenGL context with EGL");
  way.eglWindow = wl_egl_window_create(way.surface, InPixels(way.configuredWidth), InPixels(way.configuredHeight));
  way.eglSurface = eglCreateWindowSurface(way.eglDisplay, config,
                                      reinterpret_cast<EGLNativeWindowType>(way.eglWindow), nullptr);
  if (way.eglSurface == EGL_NO_SURFACE || !eglMakeCurrent(way.eglDisplay, way.eglSurface, way.eglSurface, way.eglContext)) {
    Fail("cannot draw with OpenGL on the Wayland surface");
  }
  // The frame callbacks pace the drawing; EGL's own waiting for them would
  // block where a stop signal could not end it.
  eglSwapInterval(way.eglDisplay, 0);
  FollowWindowSize(InPixels(way.configuredWidth), InPixels(way.configuredHeight));
}

// A protocol error is this program's fault, a failure; the compositor's end
// is not. Read before the connection is freed.
bool ProtocolErrorSeen() {
  return way.compositorGone && wl_display_get_error(way.display) == EPROTO;
}

bool TakeWaylandEvents(bool wait) {
  HandleEvents(wait);
  if (SupervisorAskedForExitFade() && fadeLevel >= 1.0f) StartExitFade();
  return !way.surfaceClosed && !way.compositorGone;
}

// The compositor says where the surface is shown, not who covers it; a
// surface it has taken off every output is seen by no one.
WindowSight WaylandSight() {
  if (way.shownOnCount == 0 && way.shownOn) return WindowSight::kUnseen;
  return way.frameDue ? WindowSight::kReady : WindowSight::kPacing;
}

void ShowWaylandFrame() {
  way.frameDue = false;
  way.frameCallback = wl_surface_frame(way.surface);
  wl_callback_add_listener(way.frameCallback, &frameListener, nullptr);
  // Commits the picture together with the request for the next callback.
  eglSwapBuffers(way.eglDisplay, way.eglSurface);
}

int ReleaseConnection(int status);

int ReleaseWaylandSurface(int status) {
  eglMakeCurrent(way.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(way.eglDisplay, way.eglSurface);
  eglDestroyContext(way.eglDisplay, way.eglContext);
  eglTerminate(way.eglDisplay);
  wl_egl_window_destroy(way.eglWindow);
  if (way.frameCallback) wl_callback_destroy(way.frameCallback);
  if (way.layerSurface) zwlr_layer_surface_v1_destroy(way.layerSurface);
  ReleaseToplevel();
  wl_surface_destroy(way.surface);
  return ReleaseConnection(status);
}

// The globals bound and the connection, once the surface has gone or where
// there never was one.
int ReleaseConnection(int status) {
  if (way.keyboard) wl_keyboard_destroy(way.keyboard);
  if (way.pointer) wl_pointer_destroy(way.pointer);
  if (way.seat) wl_seat_destroy(way.seat);
  for (const auto& output : way.outputs) wl_output_destroy(output->output);
  if (way.layerShellVersion >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
    zwlr_layer_shell_v1_destroy(way.layerShell);
  }
  if (way.compositor) wl_compositor_destroy(way.compositor);
  wl_registry_destroy(way.registry);
  const bool protocolError = ProtocolErrorSeen();
  wl_display_flush(way.display);
  wl_display_disconnect(way.display);
  return protocolError ? kFailureStatus : status;
}

// The compositor delivers the overlay's input through the seat, so Init has
// no controls to install; the wallpaper takes no input at all.
const WindowShell waylandWindowShell = {
    .installControlsAndEnterStartMode = DoNothing,
    .hideCursor = DoNothing,
    .currentWidth = RecordedWindowWidth,
    .currentHeight = RecordedWindowHeight,
    .greetsWithHelpHint = false,
    .takeEvents = TakeWaylandEvents,
    .sight = WaylandSight,
    .showFrame = ShowWaylandFrame,
    .release = ReleaseWaylandSurface,
};
void InstallWindowControls() {
  way.window.controlsInstalled = true;
  fullScreen = way.window.askedFullScreen ? 1 : 0;
  if (way.window.closePending) KeyCallback(kEscapeKey, 0, 0);
}

// Besides the compositor's events: the held key's repeats, and the
// full-screen switch of the keys just handled.
bool TakeWindowEvents(bool wait) {
  FollowFullScreenFlag();
  DeliverDueRepeat();
  HandleEvents(wait);
  DeliverDueRepeat();
  return !way.compositorGone;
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
    .sight = WaylandSight,
    .showFrame = ShowWaylandFrame,
    .release = ReleaseWaylandSurface,
};

// What was asked of a compositor that took the connection and then said
// nothing in time, let go, so that an X11 window can open in its place.
NoWaylandWindow LetGoOfSilentCompositor() {
  ReleaseToplevel();
  if (way.surface) wl_surface_destroy(way.surface);
  ReleaseConnection(0);
  return {UnansweredMessage(), true};
}
}  // namespace

NoWaylandWindow RunWaylandWindow(const CommandLine& commandLine) {
  way.window.wanted = true;
  way.takesInput = true;
  const std::string failure = OpenConnection();
  if (!failure.empty()) return {failure};
  BeginRun();
  ListGlobalsOrFail();
  if (!way.unanswered) MakeToplevel(commandLine);
  if (way.unanswered) return LetGoOfSilentCompositor();
  StopAnswerTimer();
  if (!way.configured) EndProcess(ProtocolErrorSeen() ? kFailureStatus : 0);
  // As the GLUT window: multisampled unless asked otherwise, and depth of
  // the precision X visuals have.
  way.samples = commandLine.noMultisample ? 0 : kWindowSamples;
  way.depthSize = kWindowDepthSize;
  CreateContextOrFail();
  windowShell = &waylandToplevelShell;
  StartRun(commandLine, 0);
  RunFrameLoop();
}

void RunWaylandShell(const CommandLine& commandLine) {
  BeginRun();
  way.takesInput = commandLine.overlay;
  ConnectOrFail();
  MakeLayerSurface(commandLine);
  // The first answers have come; later ones take as long as they take.
  StopAnswerTimer();
  // Nothing is drawn yet, so nothing needs releasing.
  if (!way.configured) EndProcess(ProtocolErrorSeen() ? kFailureStatus : 0);
  CreateContextOrFail();
  windowShell = &waylandWindowShell;
  StartRun(commandLine, kHostModeDefaultMaxFps);
  RunFrameLoop();
}

// --- The supervisor's view of the outputs ---------------------------------

void WatchWaylandOutputs() {
  ConnectOrFail();
  StopAnswerTimer();
}

std::vector<WaylandOutputSeen> DescribedWaylandOutputs() {
  std::vector<WaylandOutputSeen> seen;
  for (const auto& output : way.outputs) {
    if (output->described) seen.push_back({output->global, output->name});
  }
  return seen;
}

bool TakeOutputEvents() {
  HandleEvents(false);
  return !way.compositorGone;
}

int FlushedWaylandFd() {
  wl_display_flush(way.display);
  return wl_display_get_fd(way.display);
}

void AskForWaylandAnswer(bool& answered) {
  wl_callback_add_listener(wl_display_sync(way.display), &syncListener, &answered);
}

int ReleaseOutputWatch(int status) { return ReleaseConnection(status); }
