// The settings dialog's resource and control numbers, shared by the dialog's
// resource script and the code that runs it.
#pragma once

#define IDD_SAVER_SETTINGS 100

#define IDC_SAVER_TEXTURE 1001
#define IDC_SAVER_SIZE 1002
#define IDC_SAVER_SPEED 1003
#define IDC_SAVER_PARTICLES 1004
#define IDC_SAVER_TESSELLATION 1005
#define IDC_SAVER_MAX_FPS 1006
#define IDC_SAVER_STARS 1007
#define IDC_SAVER_TRAILS 1008
#define IDC_SAVER_FPS_CLOCK 1009
#define IDC_SAVER_DEFAULTS 1010
