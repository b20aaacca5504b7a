#!/bin/bash
# CPU time of the Wayland wallpaper on a headless sway (pixman renderer,
# Mesa's software GL): visible, behind a tiled window, and behind a
# full-screen one, then on two and three outputs and with one of three
# covered, each over the same number of seconds, from the utime + stime in
# /proc of the process and its drawing processes, one per output.
# Usage: bench/wayland_cpu.sh BUILD_DIR [SECONDS]
# Runs sway as the unprivileged user gravimorph-e2e when started as root
# (sway refuses root); needs sway, swaymsg and weston-simple-egl.
set -euo pipefail

build="$(cd "${1:?usage: $0 BUILD_DIR [SECONDS]}" && pwd)"
seconds="${2:-5}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d /tmp/gravimorph-wayland-bench.XXXXXX)"
chmod 755 "$work"
runtime="$work/runtime"
mkdir -m 700 "$runtime"
as_user=()
if [[ "$(id -u)" -eq 0 ]]; then
  id gravimorph-e2e >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin gravimorph-e2e
  chown gravimorph-e2e: "$runtime"
  as_user=(setpriv --reuid="$(id -u gravimorph-e2e)" --regid="$(id -g gravimorph-e2e)" --clear-groups --)
fi
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf 'output HEADLESS-1 resolution 1280x1024\nxwayland disable\n' > "$work/sway.conf"
chmod 644 "$work/sway.conf"
"${as_user[@]}" env -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$runtime" HOME="$work" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 600); do
  socket="$(find "$runtime" -name 'wayland-*' ! -name '*.lock' | head -1)"
  ipc="$(find "$runtime" -name 'sway-ipc.*' | head -1)"
  [[ -n "$socket" && -n "$ipc" ]] && SWAYSOCK="$ipc" swaymsg -t get_outputs >/dev/null 2>&1 && break
  sleep 0.1
done
export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"

own_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The process's own and its children's, which draw one output each.
ticks() {
  local total child
  total="$(own_ticks "$1")"
  for child in $(pgrep -P "$1" || true); do total=$((total + $(own_ticks "$child"))); done
  echo "$total"
}
percent() {
  awk -v t="$1" -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}
# Percent of one core that the process and its drawing processes used over
# the given seconds, and in parentheses each drawing process's own share.
measure() {
  local before after child each=()
  local children
  mapfile -t children < <(pgrep -P "$1" || true)
  local -A first
  for child in "${children[@]}"; do first[$child]="$(own_ticks "$child")"; done
  before="$(ticks "$1")"
  sleep "$seconds"
  after="$(ticks "$1")"
  for child in "${children[@]}"; do each+=("$(percent $(($(own_ticks "$child") - first[$child])))"); done
  echo "$(percent $((after - before))) (each output: ${each[*]})"
}

(cd "$root/data" && exec "$build/gravimorph" --wallpaper) &
wallpaper=$!
pids+=($wallpaper)
sleep 2
echo "wallpaper visible:               $(measure "$wallpaper") % of a core"
weston-simple-egl -o >/dev/null 2>&1 &
window=$!
pids+=("$window")
sleep 1
echo "behind a tiled window:           $(measure "$wallpaper") % of a core"
swaymsg fullscreen enable >/dev/null
sleep 1
echo "behind a full-screen window:     $(measure "$wallpaper") % of a core"
kill "$window"
# Outputs of the first one's size, so that each costs the same.
swaymsg create_output >/dev/null
swaymsg output HEADLESS-2 resolution 1280x1024 >/dev/null
sleep 2
echo "two outputs visible:             $(measure "$wallpaper") % of a core"
swaymsg create_output >/dev/null
swaymsg output HEADLESS-3 resolution 1280x1024 >/dev/null
sleep 2
echo "three outputs visible:           $(measure "$wallpaper") % of a core"
swaymsg focus output HEADLESS-2 >/dev/null
weston-simple-egl -f -o >/dev/null 2>&1 &
pids+=($!)
sleep 2
echo "three, one behind a full screen: $(measure "$wallpaper") % of a core"
