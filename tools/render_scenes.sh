#!/bin/bash
# Renders every scene of tests/golden/scenes.txt as NAME.png in a folder, at
# one size. Needs an X server in DISPLAY (the build's targets start Xvfb).
# usage: tools/render_scenes.sh RENDER_FRAMES OUTPUT_DIR WIDTH HEIGHT [SCENES]
set -euo pipefail
renderer=$1
output=$2
width=$3
height=$4
scenes=${5:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/golden/scenes.txt"}

mkdir -p "$output"
# The events hold ? and < and must reach the renderer as they are.
set -f
while read -r name events; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  # shellcheck disable=SC2086  # one argument per event
  "$renderer" --width "$width" --height "$height" --out "$output/$name.png" $events
  echo "render_scenes: $output/$name.png"
done <"$scenes"
