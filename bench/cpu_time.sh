#!/bin/bash
# The CPU time the real stand-alone program uses over a few seconds with its
# window on the screen, then with the window unmapped (as a window manager
# iconifies it), as a share of one core: user and system time of all its
# threads from /proc/PID/stat. Run it on an X server, e.g.
#   xvfb-run -a -s "-screen 0 1280x720x24" bench/cpu_time.sh build/gravimorph --max-fps 60
# usage: cpu_time.sh PROGRAM [OPTION]...   (the options go to the program)
# SECONDS_MEASURED (default 5) is the length of each measurement in seconds.
set -euo pipefail
program=$(realpath "$1")
shift
seconds=${SECONDS_MEASURED:-5}
data="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../data"
ticks_per_second=$(getconf CLK_TCK)

cd "$data"
"$program" "$@" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true' EXIT

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Gravimorph$' | head -n 1)
# The first seconds load the images and settle the window; they are not counted.
sleep 2

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" -v what="$1" \
    'BEGIN { printf "%-10s %6.1f %% of a core (%.2f s of CPU in %d s)\n", what, 100 * t / hz / s, t / hz, s }'
}

echo "program: $program $*"
measure "visible:"
xdotool windowunmap "$window"
sleep 1
measure "hidden:"
xdotool windowmap "$window"
kill -TERM "$pid"
wait "$pid"
trap - EXIT
