#!/bin/sh
# Retakes docs/xscreensaver-settings.png: Gravimorph's page in xscreensaver-settings
# (6.06) on a private 1280 x 1024 Xvfb, with no window manager, cropped to the dialog.
# Needs root to put the settings file in xscreensaver's folder for the picture; it is
# removed again afterwards if it was not there before.
# usage: tools/settings_screenshot.sh [OUTPUT [DISPLAY_NUMBER]]
set -eu
repo=$(cd -- "$(dirname -- "$0")/.." && pwd)
output=${1:-$repo/docs/xscreensaver-settings.png}
number=${2:-147}
config=/usr/share/xscreensaver/config/gravimorph.xml
if [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; then
  echo "settings_screenshot: display :$number is in use" >&2; exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-settings.XXXXXX")
xvfb_pid='' settings_pid='' installed=''
cleanup() {
  [ -n "$settings_pid" ] && kill "$settings_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  [ -n "$installed" ] && rm -f "$config"
  rm -rf "$work"
}
trap cleanup EXIT
[ -e "$config" ] || { cp "$repo/install/gravimorph.xml" "$config"; installed=1; }

# A version in the header keeps the dialog from treating the file as one to upgrade.
mkdir "$work/home"
printf '# XScreenSaver Preferences File\n# Written by xscreensaver-settings 6.06\n\nmode:\t\tone\nselected:\t0\n\nprograms:\t\t\t\t\t\t      \\\n  GL: gravimorph --root \\n\\\n\n' \
  >"$work/home/.xscreensaver"

export DISPLAY=":$number"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & xvfb_pid=$!
wait_for() {  # a visible window whose name matches $1
  tries=100
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || { echo "settings_screenshot: no $1" >&2; exit 1; }
    sleep 0.2
  done
}
(cd "$work" && HOME=$work/home exec xscreensaver-settings) >/dev/null 2>&1 & settings_pid=$!
wait_for 'Gravimorph Settings'
sleep 2
xdotool mousemove 982 630 click 1      # "Settings..." in the 1280-wide main window
wait_for '^Warning$'                   # "daemon isn't running": answer Cancel
sleep 1
xdotool mousemove 837 420 click 1
sleep 1
dialog=$(xdotool search --onlyvisible --name 'Gravimorph Settings' | tail -n 1)
xdotool windowmove "$dialog" 300 250 mousemove 1279 1023
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+300+250" +repage -strip "png:$output"
echo "wrote $output (${WIDTH}x${HEIGHT})"
