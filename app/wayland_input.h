#pragma once
// The Wayland shell's input: the seat, with its keyboards and pointers as
// they come and go. The window's keyboard goes through xkbcommon to the
// user's layout and repeats as the compositor says; its pointer gives the
// left button. The overlay's first key, button, scroll or motion ends it;
// the wallpaper has no seat at all.

#include <cstdint>

struct wl_seat;

// Where the pointer is over the window, in the picture's pixels, as GLUT
// hands it to the keyboard and mouse callbacks.
struct PointerPosition {
  int x = 0;
  int y = 0;
};

// Listens to the seat bound (app/wayland_connection.h's seatBound hook),
// for the window or for the overlay as the connection's role says.
void ListenToSeat(wl_seat* seat);
PointerPosition WindowPointer();
// The held key repeats on the frame clock's counter, between frames or
// when the wait for the compositor runs out at its time; after a stall it
// goes on from now rather than making up the repeats it missed.
void DeliverDueRepeat();
// The counter reading at which a wait must end for the next repeat; 0: none.
int64_t RepeatDeadline();
// The keyboard and the pointer let go, before the seat.
void ReleaseInput();
