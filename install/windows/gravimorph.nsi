; The Windows installer: gravimorph.exe in Program Files with a Start-menu
; entry, gravimorph.scr in the system folder, where the Screen Saver Settings
; list looks, and an uninstaller that takes all of it away again. The build
; runs makensis with the paths and the version defined:
;   makensis -V2 -DVERSION=1.0 "-DCOPYRIGHT=Copyright (c) 2026 The Gravimorph developers"
;            -DPROGRAM=gravimorph.exe -DSAVER=gravimorph.scr -DOUTFILE=gravimorph-setup.exe
;            gravimorph.nsi
; /S installs and uninstalls without a question. Run by hand, it shows the
; Modern UI's pages: welcome, the folder, the files, and the finish page,
; whose box opens Windows' Screen Saver Settings with Gravimorph chosen.

Unicode true
; A 64-bit installer: the default 32-bit one would need the 32-bit half of
; Windows (or of Wine) only to copy 64-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

!macro RequireDefine name
  !ifndef ${name}
    !error "makensis needs -D${name}=... (see the top of this file)"
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine COPYRIGHT
!insertmacro RequireDefine PROGRAM
!insertmacro RequireDefine SAVER
!insertmacro RequireDefine OUTFILE

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gravimorph"
!define MENU_FOLDER "$SMPROGRAMS\Gravimorph"

Name "Gravimorph ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Gravimorph"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
; The system folder and the machine's Start menu need an administrator.
RequestExecutionLevel admin
ShowInstDetails nevershow
BrandingText "Gravimorph ${VERSION}"
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Gravimorph"
VIAddVersionKey "FileDescription" "Gravimorph installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

; The program's own icon, and the funnel beside the welcome and finish pages
; (both made by tools/make_windows_images.sh).
!define MUI_ICON "${__FILEDIR__}\gravimorph.ico"
!define MUI_UNICON "${__FILEDIR__}\gravimorph.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\wizard.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\wizard.bmp"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "This will install Gravimorph ${VERSION}: a black hole, full \
  screen, as a program of its own and as a screen saver.$\r$\n$\r$\nThe program goes to the \
  folder you choose next, with an entry in the Start menu; the screen saver goes to Windows' \
  system folder, where the Screen Saver Settings find it.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
; The files' page stays until Next, so that what was done can be read.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Gravimorph is installed. Start it from the Start menu, or choose \
  it as your screen saver in Windows' Screen Saver Settings.$\r$\n$\r$\n$_CLICK"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Windows' own way to make a saver the chosen one: its Screen Saver Settings,
; opened with Gravimorph selected.
Function OpenScreenSaverSettings
  Exec '"$SYSDIR\rundll32.exe" desk.cpl,InstallScreenSaver "$SYSDIR\gravimorph.scr"'
FunctionEnd

Section "Gravimorph"
  SetOutPath "$INSTDIR"
  File "/oname=gravimorph.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The screen saver goes to the real system32, which a 32-bit view of the
  ; file system would turn into SysWOW64.
  ${DisableX64FSRedirection}
  SetOutPath "$SYSDIR"
  File "/oname=gravimorph.scr" "${SAVER}"
  ${EnableX64FSRedirection}

  ; Shortcuts start in the program's folder.
  SetOutPath "$INSTDIR"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\Gravimorph.lnk" "$INSTDIR\gravimorph.exe" "" \
    "$INSTDIR\gravimorph.exe" 0 SW_SHOWNORMAL "" "A black hole, full screen"
  CreateShortcut "${MENU_FOLDER}\Uninstall Gravimorph.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Gravimorph"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Gravimorph developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\gravimorph.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\gravimorph.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ${DisableX64FSRedirection}
  ; The screen saver setting may name the saver by its long or its short
  ; path; either would name nothing once it is gone.
  GetFullPathName /SHORT $1 "$SYSDIR\gravimorph.scr"
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  StrCmp $0 "$SYSDIR\gravimorph.scr" forget_saver
  StrCmp $0 "$1" forget_saver keep_saver
  forget_saver:
    DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  keep_saver:
  Delete "$SYSDIR\gravimorph.scr"
  ${EnableX64FSRedirection}

  Delete "${MENU_FOLDER}\Gravimorph.lnk"
  Delete "${MENU_FOLDER}\Uninstall Gravimorph.lnk"
  RMDir "${MENU_FOLDER}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
