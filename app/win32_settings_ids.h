// The settings dialog's resource and control numbers, shared by the dialog's
// resource script and the code that runs it. Each slider's value is shown
// in the text numbered 100 above the slider's own.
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
#define IDC_SAVER_STAR_SPEED 1011
#define IDC_SAVER_DRIFT 1012
#define IDC_SAVER_VERSION 1013

#define IDC_SAVER_VALUE_OFFSET 100
#define IDC_SAVER_SIZE_VALUE 1102
#define IDC_SAVER_SPEED_VALUE 1103
#define IDC_SAVER_PARTICLES_VALUE 1104
#define IDC_SAVER_TESSELLATION_VALUE 1105
#define IDC_SAVER_MAX_FPS_VALUE 1106
#define IDC_SAVER_STAR_SPEED_VALUE 1111
#define IDC_SAVER_DRIFT_VALUE 1112
