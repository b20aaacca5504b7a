#pragma once
// Where every shell hands the user's input to the controls: a character, a
// special key or a mouse button, in the codes of sim/controls.h, whatever
// the window system delivered it as (GLUT's callbacks, WM_CHAR and
// WM_KEYDOWN, wl_keyboard through xkbcommon). Until Init has installed the
// controls, input goes nowhere, so no shell needs a gate of its own.

// The shell's part of Init, when the controls take over the input.
void OpenControlInput();
bool ControlInputOpen();

// Each reaches the controls only once they are installed; a control's
// confirmation goes on the message line at once, in the same call.
void InputCharacter(unsigned char key, int x, int y);
void InputSpecialKey(int key, int x, int y);
void InputButton(int button, int state, int x, int y);
