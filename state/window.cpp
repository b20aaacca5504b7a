/*
 * Defines the window's size and the shell pointer, null until set.
 */
#include "state/window.h"

uint32_t windowWidth = 640;
uint32_t windowHeight = 480;

const WindowShell* windowShell = nullptr;
