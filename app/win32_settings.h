#pragma once
#include <windows.h>

#include "app/command_line.h"

// The saver's settings dialog, and the saved values /s and /p start from.
// HKCU\Software\Gravimorph; a value outside its bounds, or of a type or size
// no option reads, is taken as the default.
void ApplySavedSaverSettings(CommandLine& commandLine);
// The /c dialog, owned by `owner` while that window is there; OK stores,
// Cancel changes nothing; returns the exit status.
int RunSaverSettingsDialog(HWND owner);
