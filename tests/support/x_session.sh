# shellcheck shell=sh disable=SC2154
# Shell helpers for tests that run the real program on a private X server.
# Source it after setting work (a folder for logs) and timeout_s (seconds),
# and call stop_x_session when the test ends.

xvfb_pid=
program_pid=

# Reports a failure with the end of every log the test kept, and ends it.
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}
# Ends what the test started: the program at once, then the X server.
stop_x_session() {
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}

# Polls a command every 0.1 s until it succeeds or timeout_s runs out.
wait_for() {
  tries=$((timeout_s * 10))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Starts Xvfb on a display number it chooses itself, so tests running at the
# same time never share one; sets xvfb_pid and display. With -noreset, since
# the server would otherwise reset each time its last client leaves, as every
# xdotool poll does, and refuse a program that connects during the reset.
start_private_xvfb() {
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for display_known || return 1
  display=:$(cat "$work/display")
}
display_known() { [ -s "$work/display" ]; }

# Succeeds once a visible window named Gravimorph is on the display; sets wid.
window_shown() {
  wid=$(DISPLAY=$display xdotool search --onlyvisible --name '^Gravimorph$' 2>/dev/null | head -n 1)
  [ -n "$wid" ]
}

# Escape starts the exit fade and the program ends by itself. Should a key
# land before the window has the focus, it is sent again. Returns the
# program's exit status, or 124 when it never ended.
quit_with_escape() {
  attempts=4
  while program_running && [ "$attempts" -gt 0 ]; do
    DISPLAY=$display xdotool windowfocus "$wid" key Escape >/dev/null 2>&1
    attempts=$((attempts - 1))
    tries=150
    while program_running && [ "$tries" -gt 0 ]; do
      sleep 0.1
      tries=$((tries - 1))
    done
  done
  program_running && return 124
  wait "$program_pid"
  status=$?
  program_pid=
  return "$status"
}
program_running() { kill -0 "$program_pid" 2>/dev/null; }
