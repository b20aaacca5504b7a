#!/bin/bash
# Stops during the start of the Wayland wallpaper and overlay on three outputs
# of a headless sway: the end-to-end case that sends SIGTERM 2 to 15 ms after
# the start, or the moment the first drawing process is forked, STOPS times,
# half of each, and prints how many runs hung (did not end within 30 s), for
# the wallpaper and for the overlay.
# Usage: bench/early_stop.sh BUILD_DIR [STOPS]
# BUILD_DIR is a build with BUILD_TESTING=ON; STOPS defaults to 200.
set -euo pipefail

build="$(cd "${1:?usage: $0 BUILD_DIR [STOPS]}" && pwd)"
stops="${2:-200}"
env -u WAYLAND_DISPLAY GRAVIMORPH_EARLY_STOPS="$stops" \
  "$build/tests/e2e_every_output_test" --gtest_filter='*AStopAtAnyMomentOfTheStart*' |
  grep -E '^(stop |hangs:|\[ *(OK|FAILED|SKIPPED) *\])'
