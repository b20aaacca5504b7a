#!/bin/sh
# The installed tree, end to end: install the built program into a fresh
# prefix, move the prefix elsewhere, start the launcher from / on a private
# X server and quit the program with Escape.
# usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake=$1
build=$2
source=$3
timeout_s=60

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-install.XXXXXX") || exit 1
. "$source/tests/support/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

# 1. Install, then move: nothing may depend on the prefix given at install time.
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed"
mv "$work/prefix" "$work/moved"
prefix=$work/moved

[ -x "$prefix/bin/gravimorph" ] || fail "no launcher bin/gravimorph"
program=
for candidate in "$prefix/libexec/gravimorph/gravimorph" "$prefix/lib/gravimorph/gravimorph"; do
  [ -x "$candidate" ] && program=$candidate
done
[ -n "$program" ] || fail "no program in libexec/gravimorph or lib/gravimorph"
images=$prefix/share/gravimorph
for image in font.bmp smoke128.bmp aurora2128.bmp cloud2128.bmp cloudbw2128.bmp; do
  cmp -s "$images/$image" "$source/data/$image" || fail "share/gravimorph/$image missing or different"
done
desktop=$prefix/share/applications/gravimorph.desktop
[ -f "$desktop" ] || fail "no share/applications/gravimorph.desktop"
[ "$(head -n 1 "$desktop")" = "[Desktop Entry]" ] || fail "desktop entry lacks its group header"
for line in 'Name=Gravimorph' 'Exec=gravimorph' 'Type=Application'; do
  grep -qx "$line" "$desktop" || fail "desktop entry lacks $line"
done
grep -q '^Categories=..*;$' "$desktop" || fail "desktop entry lacks Categories"
grep -qx 'Icon=gravimorph' "$desktop" || fail "desktop entry lacks Icon=gravimorph"
for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/gravimorph.png
  [ "$(file -b "$icon" 2>/dev/null | cut -d, -f1-2)" = "PNG image data, $size x $size" ] ||
    fail "no ${size}x${size} PNG icon at $icon"
done

# xscreensaver's folder of programs holds a relative link to the launcher,
# which still starts the program after the move.
saver_link=$prefix/libexec/xscreensaver/gravimorph
[ -L "$saver_link" ] || fail "no link libexec/xscreensaver/gravimorph"
[ "$(readlink -f "$saver_link")" = "$(readlink -f "$prefix/bin/gravimorph")" ] ||
  fail "libexec/xscreensaver/gravimorph leads to $(readlink -f "$saver_link"), not the launcher"
case $(timeout "$timeout_s" "$saver_link" --version) in
  "gravimorph "*) ;;
  *) fail "libexec/xscreensaver/gravimorph --version does not start the program" ;;
esac

# 2. A private X server on a display number of its own choosing.
start_private_xvfb || fail "Xvfb reported no display"

# 3. Start from / with DISPLAY unset: the display only reaches the program if
# the launcher hands its arguments on unchanged, so GLUT's -display proves it
# (the two odd arguments after it are left to GLUT, which ignores them).
(cd / && exec env -u DISPLAY "$prefix/bin/gravimorph" -display "$display" "two words" "") \
  >"$work/stdout.log" 2>"$work/stderr.log" &
program_pid=$!

wait_for window_shown || fail "no window named Gravimorph appeared"

# The launcher must have exec'd the program: same process, the caller's
# working directory, the images' folder named first and the arguments passed
# through as they were.
[ "$(readlink -f "/proc/$program_pid/exe")" = "$(readlink -f "$program")" ] ||
  fail "process $program_pid is $(readlink -f "/proc/$program_pid/exe"), not the program"
[ "$(readlink -f "/proc/$program_pid/cwd")" = / ] ||
  fail "working directory is $(readlink -f "/proc/$program_pid/cwd"), not /"
expected=$(printf '%s\n' --images "$(readlink -f "$prefix/bin")/../share/gravimorph" \
  -display "$display" "two words" "")
actual=$(tr '\0' '\n' <"/proc/$program_pid/cmdline" | tail -n +2)
[ "$actual" = "$expected" ] || fail "arguments arrived as: $actual"

# 4. Escape starts the exit fade; the program ends by itself with code 0.
quit_with_escape
code=$?
[ "$code" -ne 124 ] || fail "the program did not end after Escape"
[ "$code" -eq 0 ] || fail "exit code $code"
[ ! -s "$work/stdout.log" ] || fail "the program printed: $(cat "$work/stdout.log")"
echo "installed tree ran from / and ended with code 0"

# 5. The program itself, without the launcher's --images, started from a
# folder that holds none of the images: it finds those installed beside it
# and warns of none.
mkdir "$work/empty" || fail "could not make an empty folder"
(cd "$work/empty" && exec "$program" -display "$display") >"$work/alone.out.log" 2>"$work/alone.err.log" &
program_pid=$!
wait_for window_shown || fail "the program started without the launcher showed no window"
quit_with_escape
code=$?
[ "$code" -eq 0 ] || fail "the program started without the launcher ended with code $code"
[ ! -s "$work/alone.err.log" ] || fail "the program started without the launcher warned: $(cat "$work/alone.err.log")"
echo "the program found its installed images from an empty folder"
