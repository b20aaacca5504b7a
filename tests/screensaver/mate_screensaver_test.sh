#!/bin/bash
# MATE's screen saver runs Gravimorph from the entry the package ships: this
# build installed into a folder of its own, the real mate-screensaver on a
# private X server and D-Bus session, Gravimorph chosen as its one theme.
# Activating it must start the program, which draws the whole screen, and
# deactivating it must end the program.
#
# mate-screensaver reads the entries of $XDG_DATA_DIRS/applications/screensavers,
# so the installed one is read where it lies; but it runs a program only
# from its own folders and xscreensaver's, /usr/libexec/xscreensaver among
# them. Without installing anything there, the test lays a folder holding
# the link the package installs over that one, in a mount namespace of its
# own (as root, or as the user mapped to root in a user namespace), which
# the rest of the machine never sees.
# usage: mate_screensaver_test.sh CMAKE SOURCE_DIR BUILD_DIR
set -u
skip=77
timeout_s=60
saver_folder=/usr/libexec/xscreensaver
theme=screensavers-gravimorph

# The steps inside the private mount namespace and the D-Bus session; the
# folders and the display come from the outer run through the environment.
if [ "${1:-}" = --in-session ]; then
  . "$source/tests/support/x_session.sh"
  mount --bind "$work/saver-folder" "$saver_folder" || fail "could not lay a folder over $saver_folder"
  export DISPLAY=$display XDG_DATA_DIRS=$prefix/share:/usr/share
  # One theme, run at once on activation, with no lock to unlock after.
  gsettings set org.mate.screensaver mode single &&
    gsettings set org.mate.screensaver themes "['$theme']" &&
    gsettings set org.mate.screensaver lock-enabled false || fail "gsettings could not choose $theme"
  mate-screensaver --no-daemon --debug >"$work/mate-screensaver.log" 2>&1 &
  saver_pid=$!
  trap 'kill "$saver_pid" 2>/dev/null; wait "$saver_pid" 2>/dev/null' EXIT
  saver_answers() { mate-screensaver-command --query >/dev/null 2>&1 || ! kill -0 "$saver_pid" 2>/dev/null; }
  wait_for saver_answers || fail "mate-screensaver never answered"
  kill -0 "$saver_pid" 2>/dev/null || fail "mate-screensaver ended"

  mate-screensaver-command --activate >/dev/null || fail "mate-screensaver-command --activate failed"
  # The program is the saver's child whose executable is the installed program.
  gravimorph_pid() {
    for child in $(pgrep -P "$saver_pid"); do
      [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$program" ] && { echo "$child"; return 0; }
    done
    return 1
  }
  program_started() { pid=$(gravimorph_pid); }
  wait_for program_started || fail "activating mate-screensaver started no Gravimorph (theme $theme)"
  arguments=$(tr '\0' ' ' <"/proc/$pid/cmdline")
  case " $arguments " in
    *" --root "*) ;;
    *) fail "mate-screensaver started '$arguments', without --root" ;;
  esac
  echo "activation started: $arguments"

  # It draws into the window the saver made, which covers the screen.
  window=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
  [ -n "$window" ] || fail "mate-screensaver gave the program no XSCREENSAVER_WINDOW"
  size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  screen=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  [ "$size" = "$screen" ] || fail "the saver's window $window is $size, the screen $screen"

  # The whole screen is drawn: stars of several shades in each quarter,
  # more shades over all than a blank or a single flat colour has, and the
  # picture moves. The motion starts at random, so the funnel may be out of
  # sight; the stars never are.
  least_shades=200
  least_quarter_shades=16
  shot=0
  screen_drawn_and_moving() {
    shot=$((shot + 1))
    xwd -root -silent | convert xwd:- "$work/shot-$shot.png" 2>/dev/null || return 1
    [ "$shot" -gt 1 ] || return 1
    shades=$(identify -format '%k' "$work/shot-$shot.png")
    [ "$shades" -ge "$least_shades" ] || return 1
    quarters=$(convert "$work/shot-$shot.png" -crop 2x2@ +repage -format '%k\n' info:)
    for quarter in $quarters; do
      [ "$quarter" -ge "$least_quarter_shades" ] || return 1
    done
    changed=$(compare -metric AE "$work/shot-$((shot - 1)).png" "$work/shot-$shot.png" null: 2>&1)
    [ "${changed%% *}" != 0 ]
  }
  wait_for screen_drawn_and_moving ||
    fail "the screen was not drawn all over and moving: $shades shades, by quarter $quarters"
  echo "the program draws the whole $screen screen: $shades shades, by quarter:" $quarters

  mate-screensaver-command --deactivate >/dev/null || fail "mate-screensaver-command --deactivate failed"
  program_ended() { ! kill -0 "$pid" 2>/dev/null || grep -q '^State:.Z' "/proc/$pid/status" 2>/dev/null; }
  wait_for program_ended || fail "Gravimorph (process $pid) was still running after deactivation"
  kill -0 "$saver_pid" 2>/dev/null || fail "mate-screensaver ended with the program"
  echo "deactivation ended the program"
  exit 0
fi

cmake=$1
source=$2
build=$3
for command in mate-screensaver mate-screensaver-command dbus-run-session gsettings unshare xwd xwininfo convert; do
  command -v "$command" >/dev/null ||
    { echo "SKIPPED: $command is not installed (tests/run_all.sh lists its package)"; exit "$skip"; }
done
if unshare --mount --propagation private true 2>/dev/null; then
  namespace=(unshare --mount --propagation private)
elif unshare --map-root-user --mount true 2>/dev/null; then
  namespace=(unshare --map-root-user --mount)
else
  echo "SKIPPED: no mount namespace can be made here, to lay the program over $saver_folder"
  exit "$skip"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-mate.XXXXXX") || exit 1
. "$source/tests/support/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"
rm -f "$work/install.log"
entry=$prefix/share/applications/screensavers/gravimorph.desktop
[ -f "$entry" ] || fail "no share/applications/screensavers/gravimorph.desktop installed"
program=$(readlink -f "$prefix/libexec/gravimorph/gravimorph")
# What the package puts in xscreensaver's folder: a link to the launcher.
mkdir "$work/saver-folder" && ln -s "$prefix/bin/gravimorph" "$work/saver-folder/gravimorph" || exit 1

start_private_xvfb || fail "Xvfb reported no display"
# The session's settings (dconf) and caches stay in the test's own home.
mkdir -m 700 "$work/home" "$work/runtime" || exit 1
export source work prefix program display
env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" GIO_USE_VFS=local NO_AT_BRIDGE=1 \
  "${namespace[@]}" dbus-run-session -- bash "$0" --in-session
