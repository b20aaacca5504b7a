#!/bin/sh
# Photographs the real program for the documentation: it runs full screen on a
# private 1280 x 720 Xvfb, and after a few seconds the screen is read with xwd
# and written as PNG with ImageMagick's convert.
# usage: tools/take_screenshot.sh [PROGRAM [OUTPUT [SECONDS]]]
#   PROGRAM  the built gravimorph binary (default: build/gravimorph)
#   OUTPUT   the PNG to write (default: docs/screenshot.png)
#   SECONDS  how long the program runs before the picture (default: 4, while
#            the title is still fading out)
set -eu
repo=$(cd -- "$(dirname -- "$0")/.." && pwd)
program=$(readlink -f -- "${1:-$repo/build/gravimorph}")
output=${2:-$repo/docs/screenshot.png}
seconds=${3:-4}
[ -x "$program" ] || { echo "take_screenshot: no program at $program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-shot.XXXXXX")
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 9 -screen 0 1280x720x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb_pid=$!
tries=600
while [ ! -s "$work/display" ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || { echo "take_screenshot: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
display=:$(cat "$work/display")

# The program reads its images from the working directory.
(cd "$repo/data" && DISPLAY=$display exec "$program") &
program_pid=$!
tries=600
until DISPLAY=$display xdotool search --onlyvisible --name '^Gravimorph$' >/dev/null 2>&1; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || { echo "take_screenshot: no Gravimorph window" >&2; exit 1; }
  sleep 0.1
done
sleep "$seconds"
xwd -root -silent -display "$display" >"$work/screen.xwd"
mkdir -p "$(dirname -- "$output")"
convert "xwd:$work/screen.xwd" "png:$output"
echo "wrote $output"
