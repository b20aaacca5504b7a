#pragma once
#include <windows.h>

#include "app/command_line.h"

// The saver's settings dialog, and the saved values /s and /p start from.
void ApplySavedSaverSettings(CommandLine& commandLine);   // HKCU\Software\Gravimorph; a value outside its bounds is taken as the default
int RunSaverSettingsDialog(HWND parent);                  // the /c dialog; OK stores, Cancel changes nothing; returns the exit status
