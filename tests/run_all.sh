#!/bin/bash
# The whole test suite from a clean checkout: the Debian packages it needs,
# a Release build with the tests, every CTest test under a virtual X server,
# then the sanitizer builds when they are present. Runs from any folder.
# Each stage prints one line, with its count and time, and what shows why it
# failed; the whole output of each is kept in build-tests/logs/.
set -euo pipefail

started=$(date +%s)
report_time() {
  local spent=$(( $(date +%s) - started ))
  printf 'run_all: total time %dm %02ds\n' $((spent / 60)) $((spent % 60))
}
trap report_time EXIT

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
stage_prefix=run_all
. tests/support/stages.sh
. tests/support/package_install.sh
logs=$root/build-tests/logs
mkdir -p "$logs"
rm -f "$logs"/*.log

# Prints the FAILED line for a stage the others cannot go on without.
give_up() {
  echo "run_all: FAILED: $1" >&2
  exit 1
}

# Build tools and libraries, then what the GL and end-to-end tests drive the
# program with, then what judges the package (devscripts: hardening-check).
packages=(
  g++ make cmake freeglut3-dev libglu1-mesa-dev googletest libgtest-dev libfreetype-dev
  fonts-dejavu-core libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick openbox
  libx11-dev libxdamage-dev libxtst-dev libpng-dev python3 man-db groff-base webp
  libwayland-dev libwayland-bin libegl-dev libxkbcommon-dev wayland-protocols sway swayidle grim wtype weston xwayland
  xscreensaver lintian appstream desktop-file-utils dpkg-dev file devscripts
  mate-screensaver dbus-daemon libglib2.0-bin dconf-gsettings-backend
  g++-mingw-w64-x86-64-posix wine wine64 xserver-xephyr nsis icoutils
)
stage_started=$(date +%s)
missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done
if (( ${#missing[@]} > 0 )); then
  if [[ "$(id -u)" -eq 0 ]]; then
    echo "run_all: packages: installing the ${#missing[@]} missing: ${missing[*]}"
    if ! run_logged "$logs/packages.log" apt-get update ||
        ! run_logged "$logs/packages.log" \
          env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"; then
      cat "$logs/packages.log"
      give_up "installing the packages the tests need"
    fi
    stage_line packages "${#packages[@]} needed, ${#missing[@]} installed now" \
      "$stage_started" "$logs/packages.log"
  else
    echo "run_all: these Debian packages are missing: ${missing[*]}" >&2
    echo "run_all: install them with this line, then run the tests again:" >&2
    echo "sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
else
  echo "run_all: packages: all ${#packages[@]} the tests need are installed ($(elapsed_since "$stage_started"))"
fi

# Said before the tests run: whether they will install gravimorph on this
# machine and remove it again (tests/support/package_install.sh decides).
refusal=$(package_install_refusal)
if [[ -z "$refusal" ]]; then
  echo "run_all: package install: the package tests install gravimorph with apt and remove it again"
else
  echo "run_all: package install: skipped ($refusal); the package is checked unpacked"
fi

stage_started=$(date +%s)
if ! run_logged "$logs/configure.log" \
    cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON; then
  cat "$logs/configure.log"
  give_up "configuring build-tests"
fi
stage_line configure "build-tests, Release with the tests" "$stage_started" "$logs/configure.log"

stage_started=$(date +%s)
if ! run_logged "$logs/build.log" cmake --build build-tests -j"$(nproc)"; then
  stage_line build "FAILED, $(targets_built "$logs/build.log") targets built" \
    "$stage_started" "$logs/build.log"
  build_messages "$logs/build.log"
  give_up "the build"
fi
stage_line build "$(targets_built "$logs/build.log") targets, $(warning_count "$logs/build.log") warnings" \
  "$stage_started" "$logs/build.log"
# A warning is worth reading even when the build goes on.
(( $(warning_count "$logs/build.log") == 0 )) || build_messages "$logs/build.log"

failed=()
# Two at a time: the end-to-end tests each start their own X server and the
# program, which draws as fast as the CPU allows. Without the session's
# WAYLAND_DISPLAY, so that the program started on the X server draws there.
stage_started=$(date +%s)
if ! run_logged "$logs/ctest.log" env -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-tests --output-on-failure -j2; then
  failed+=("ctest")
fi
stage_line ctest "$(ctest_counts "$logs/ctest.log")" "$stage_started" "$logs/ctest.log"
ctest_report "$logs/ctest.log" "$root/build-tests"

if [[ -f tests/run_sanitizers.sh ]]; then
  if ! GRAVIMORPH_LOG_DIR=$logs bash tests/run_sanitizers.sh; then
    failed+=("tests/run_sanitizers.sh")
  fi
fi

if (( ${#failed[@]} > 0 )); then
  echo "run_all: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "run_all: all tests passed"
