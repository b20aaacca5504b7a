#!/bin/bash
# The whole test suite from a clean checkout: the Debian packages it needs,
# a Release build with the tests, every CTest test under a virtual X server,
# then the sanitizer builds when they are present. Runs from any folder.
set -euo pipefail

started=$(date +%s)
report_time() {
  local spent=$(( $(date +%s) - started ))
  printf 'run_all: total time %dm %02ds\n' $((spent / 60)) $((spent % 60))
}
trap report_time EXIT

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Build tools and libraries, then what the GL and end-to-end tests drive the
# program with, then what judges the package (devscripts: hardening-check).
packages=(
  g++ make cmake freeglut3-dev libglu1-mesa-dev googletest libgtest-dev libfreetype-dev
  fonts-dejavu-core libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick openbox
  libx11-dev libxdamage-dev libxtst-dev libpng-dev python3 man-db groff-base webp
  libwayland-dev libwayland-bin libegl-dev sway grim wtype weston
  xscreensaver lintian appstream desktop-file-utils dpkg-dev file devscripts
)
missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done
if (( ${#missing[@]} > 0 )); then
  if [[ "$(id -u)" -eq 0 ]]; then
    echo "run_all: installing missing packages: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  else
    echo "run_all: these Debian packages are missing: ${missing[*]}" >&2
    echo "run_all: install them with this line, then run the tests again:" >&2
    echo "sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build-tests -j"$(nproc)"

failed=()
# Two at a time: the end-to-end tests each start their own X server and the
# program, which draws as fast as the CPU allows.
if ! xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-tests --output-on-failure -j2; then
  failed+=("ctest")
fi

if [[ -f tests/run_sanitizers.sh ]]; then
  if ! bash tests/run_sanitizers.sh; then
    failed+=("tests/run_sanitizers.sh")
  fi
fi

if (( ${#failed[@]} > 0 )); then
  echo "run_all: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "run_all: all tests passed"
