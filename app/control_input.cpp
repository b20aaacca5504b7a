/*
 * Lets characters, special keys and mouse buttons through to the controls only after
 * OpenControlInput has run; earlier input is dropped, not queued.
 */
#include "app/control_input.h"

#include "app/lifecycle.h"
#include "app/run_state.h"
#include "sim/controls.h"

void OpenControlInput() { run.controlsInstalled = true; }
bool ControlInputOpen() { return run.controlsInstalled; }

void InputCharacter(unsigned char key, int x, int y) {
  if (run.controlsInstalled) KeyCallback(key, x, y);
}

void InputSpecialKey(int key, int x, int y) {
  // kNoSpecialKey is dropped even once the controls are open.
  if (run.controlsInstalled && key != kNoSpecialKey) SpecialKeyCallback(key, x, y);
}

void InputButton(int button, int state, int x, int y) {
  if (run.controlsInstalled) HandleMouse(button, state, x, y);
}
