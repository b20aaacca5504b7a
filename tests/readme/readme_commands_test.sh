#!/bin/bash
# The commands the README and docs/packaging.md give for building, installing
# and packaging, run as they are written, in a fresh copy of the source with
# a fresh HOME, each checked for what its text promises. The blocks are found
# by the heading they stand under, so an edit to them is an edit to this test.
# usage: readme_commands_test.sh SOURCE_DIR PROJECT_VERSION
set -u
source=$1
version=$2
timeout_s=60
# What one block may take, its builds included, on a slow machine.
block_limit=1500

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-readme.XXXXXX") || exit 1
. "$source/tests/support/x_session.sh"
. "$source/tests/support/markdown.sh"
. "$source/tests/support/package_install.sh"
installed_by_test=
# timeout puts what it runs in a process group of its own: ending the group
# ends a block's builds and program with it.
end_everything() {
  [ -n "$program_pid" ] && kill -9 -- "-$program_pid" 2>/dev/null
  program_pid=
  [ -n "$installed_by_test" ] && timeout 300 dpkg -r gravimorph >/dev/null 2>&1
  stop_x_session
  rm -rf "$work"
}
trap end_everything EXIT
trap 'exit 1' INT TERM

copy=$work/source
mkdir "$copy" "$work/home" || exit 1
tar -C "$source" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
  tar -C "$copy" -xf - || fail "could not copy the source"
export HOME=$work/home
cd "$copy" || exit 1

# The block under HEADING in FILE, or the test fails naming it.
block() {
  markdown_block "$1" "$2" "${3:-1}" || fail "$1 has no sh block ${3:-1} under '$2'"
}
# Runs a block through sh -e, as a reader pastes it, with its own time limit.
run_block() {
  echo "--- $1, $2:"
  printf '%s\n' "$3"
  timeout "$block_limit" sh -e -c "$3" >"$work/block.log" 2>&1 ||
    fail "$1, '$2' failed (exit $?)"
  rm -f "$work/block.log"
}

# Every file of the install table in docs/packaging.md must be under PREFIX;
# a row may name several with {a,b} and *.
table_heading='What `cmake --install` installs'
check_install_table() {
  rows=$(awk -v heading="$table_heading" '
      /^#+ / { text = $0; sub(/^#+ +/, "", text); under = (text == heading); next }
      under && /^\| `<prefix>\// { print }' docs/packaging.md |
    sed 's/^| `<prefix>\/\([^`]*\)`.*/\1/')
  [ -n "$rows" ] || fail "docs/packaging.md: no rows of <prefix>/ paths under '$table_heading'"
  while read -r pattern; do
    case $pattern in
      *[!A-Za-z0-9_./{},*+-]*) fail "install table: '$pattern' is not a plain path pattern" ;;
    esac
    matches=$(cd "$1" && eval "printf '%s\n' $pattern")
    while read -r path; do
      [ -f "$1/$path" ] || fail "install table: no $path under $1"
    done <<<"$matches"
  done <<<"$rows"
  echo "every file of the install table is under $1"
}

start_private_xvfb || fail "Xvfb reported no display"

# 1. Build and run: the program's window appears, and Escape ends it with 0.
heading="Build and run"
commands=$(block README.md "$heading") || exit 1
echo "--- README.md, $heading:"
printf '%s\n' "$commands"
(exec env DISPLAY="$display" timeout "$block_limit" sh -e -c "$commands") \
  >"$work/build-and-run.log" 2>&1 &
program_pid=$!
window_shown_or_ended() { window_shown || ! program_running; }
timeout_s=$block_limit wait_for window_shown_or_ended
window_shown || fail "README.md, '$heading': no window named Gravimorph appeared"
quit_with_escape
code=$?
[ "$code" -ne 124 ] || fail "README.md, '$heading': the program did not end after Escape"
[ "$code" -eq 0 ] || fail "README.md, '$heading': exit code $code"
rm -f "$work/build-and-run.log"
echo "the program started, showed its window and ended with 0 on Escape"

# 2. Install, after the build above, into the prefix the block names.
heading="Install"
commands=$(block README.md "$heading") || exit 1
run_block README.md "$heading" "$commands"
prefix=$(printf '%s\n' "$commands" | sed -n 's/.*--prefix[ =]\([^ ]*\).*/\1/p' | head -n 1)
case $prefix in
  "~"/*) prefix=$HOME/${prefix#"~/"} ;;
  /*) ;;
  *) prefix=$copy/$prefix ;;
esac
check_install_table "$prefix"
said=$(timeout "$timeout_s" "$prefix/bin/gravimorph" --version)
[ "$said" = "gravimorph $version" ] || fail "the installed launcher says '$said'"

# 3. The Debian package: the file its comment names.
heading="Debian package"
commands=$(block README.md "$heading" 1) || exit 1
run_block README.md "$heading" "$commands"
deb=$(printf '%s\n' "$commands" | sed -n 's/.*# makes \([^ ]*\.deb\).*/\1/p' | head -n 1)
[ -n "$deb" ] || fail "README.md, '$heading': no '# makes FILE.deb' comment says what it makes"
[ "$(dpkg-deb -f "$deb" Package 2>/dev/null)" = gravimorph ] || fail "no package $deb was made"
echo "$deb made"

# 4. Installing and removing it changes the machine: only where
# tests/support/package_install.sh allows it.
commands=$(block README.md "$heading" 2) || exit 1
skipped=$(package_install_refusal)
if [ -n "$skipped" ]; then
  echo "SKIPPED: installing the package on this machine, README.md, '$heading', block 2 ($skipped):"
  printf '%s\n' "$commands"
else
  command -v sudo >/dev/null || commands=$(printf '%s\n' "$commands" | sed 's/^sudo //')
  install_line=$(printf '%s\n' "$commands" | sed -n 1p)
  remove_line=$(printf '%s\n' "$commands" | sed -n 2p)
  [ -n "$remove_line" ] || fail "README.md, '$heading', block 2: no second line to remove it"
  installed_by_test=yes
  # apt asks before it removes anything: the answer a reader gives it.
  run_block README.md "$heading (install)" "$install_line" </dev/null
  [ "$(timeout "$timeout_s" /usr/games/gravimorph --version)" = "gravimorph $version" ] ||
    fail "the installed package's /usr/games/gravimorph does not run"
  run_block README.md "$heading (remove)" "$remove_line" <<<y
  gravimorph_installed && fail "gravimorph is still installed after '$remove_line'"
  [ ! -e /usr/games/gravimorph ] || fail "/usr/games/gravimorph is left after '$remove_line'"
  installed_by_test=
  echo "the package installed, ran and was removed"
fi

# 5. A distribution's staged install: the same files under the folder its
# comment names.
heading="For distributions"
commands=$(block docs/packaging.md "$heading") || exit 1
run_block docs/packaging.md "$heading" "$commands"
staging=$(printf '%s\n' "$commands" | sed -n 's/.*# installs the tree under \([^ ]*\).*/\1/p' | head -n 1)
[ -n "$staging" ] || fail "docs/packaging.md, '$heading': no '# installs the tree under DIR' comment"
check_install_table "$copy/$staging"

echo "the commands of README.md and docs/packaging.md did what they say"
