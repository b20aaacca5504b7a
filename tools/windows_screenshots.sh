#!/bin/sh
# Retakes docs/windows-settings.png and docs/windows-saver.png: the screen saver's settings
# dialog with values typed into it (framed by openbox), and the saver started from those
# values, both under Wine on a private 1024 x 768 Xvfb. They are the pictures the Wine test
# wine.SaverSettingsTest.WhatIsTypedIsStoredAndTheNextSaverStartsFromIt takes; this runs it
# (and the cross-build it needs) in a configured build tree and copies them.
# usage: tools/windows_screenshots.sh [BUILD_DIR]   (default: build-tests)
set -eu
repo=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$repo/build-tests}
test_name=SaverSettingsTest.WhatIsTypedIsStoredAndTheNextSaverStartsFromIt

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-windows-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target wine_saver_settings_test
GRAVIMORPH_E2E_ARTIFACTS=$work ctest --test-dir "$build" -R "^wine\\.$test_name\$" --output-on-failure
# Recompressed, and without the time stamps that would change the files on every run.
convert "$work/$test_name/settings-dialog-typed.png" -strip "$repo/docs/windows-settings.png"
convert "$work/$test_name/saver-with-settings.png" -strip "$repo/docs/windows-saver.png"
echo "wrote $repo/docs/windows-settings.png and $repo/docs/windows-saver.png"
