#!/bin/sh
# Retakes docs/windows-settings.png, docs/windows-saver.png and the installer's pages,
# docs/windows-installer-*.png: the screen saver's settings dialog with its sliders moved
# (framed by openbox), the saver started from those values, and each page of the installer
# run by hand, all under Wine on a private 1024 x 768 Xvfb. They are the pictures the Wine
# tests wine.SaverSettingsTest.WhatTheSlidersShowIsStoredAndTheNextSaverStartsFromIt and
# wine.WindowsInstaller.ItsPagesLeadThroughTheInstallAndTheFinishPageOpensScreenSaverSettings
# take; this runs them (and the cross-build they need) in a configured build tree and copies them.
# usage: tools/windows_screenshots.sh [BUILD_DIR]   (default: build-tests)
set -eu
repo=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$repo/build-tests}
settings_test=SaverSettingsTest.WhatTheSlidersShowIsStoredAndTheNextSaverStartsFromIt
installer_test=WindowsInstaller.ItsPagesLeadThroughTheInstallAndTheFinishPageOpensScreenSaverSettings

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-windows-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target wine_saver_settings_test wine_installer_test
GRAVIMORPH_E2E_ARTIFACTS=$work ctest --test-dir "$build" \
  -R "^wine\\.($settings_test|$installer_test)\$" --output-on-failure
# Recompressed, and without the time stamps that would change the files on every run.
convert "$work/$settings_test/settings-dialog-typed.png" -strip "$repo/docs/windows-settings.png"
convert "$work/$settings_test/saver-with-settings.png" -strip "$repo/docs/windows-saver.png"
# The installer's window alone, cut from the black screen around it.
for page in welcome folder files finish; do
  convert "$work/$installer_test/installer-$page.png" -trim +repage -strip \
    "$repo/docs/windows-installer-$page.png"
done
echo "wrote $repo/docs/windows-settings.png, windows-saver.png and windows-installer-*.png"
