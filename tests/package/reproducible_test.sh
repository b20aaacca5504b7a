#!/bin/bash
# Two Debian packages from the same sources must be the same bytes: built at
# once from two copies in folders of different names and depths, the second
# copy's files dated a year earlier and its build started later, under
# different umasks, time zones and locales. On a difference, diffoscope shows
# it where it is installed; else the differing members are named.
# usage: reproducible_test.sh CMAKE CPACK SOURCE_DIR PROJECT_VERSION
set -u
cmake=$1
cpack=$2
source=$3
version=$4
timeout_s=60
# What one build of the package may take on a slow machine.
build_limit=1500
year_seconds=$((365 * 24 * 3600))

work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-reproducible.XXXXXX") || exit 1
. "$source/tests/support/x_session.sh"
builds=
# timeout gives each build a process group of its own, ended with it.
end_builds() {
  for pid in $builds; do kill -9 -- "-$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap end_builds EXIT
trap 'exit 1' INT TERM

first=$work/one/gravimorph
second=$work/another-folder/at/a-greater-depth/src
for copy in "$first" "$second"; do
  mkdir -p "$copy" || exit 1
  tar -C "$source" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
    tar -C "$copy" -xf - || fail "could not copy the source"
done
find "$second" -exec touch -h -d "@$(($(date +%s) - year_seconds))" {} + ||
  fail "could not date the second copy"

jobs=$((($(nproc) + 1) / 2))
# usage: build_package SOURCE UMASK TZ LOCALE: the tree is SOURCE/tree.
build_package() {
  (
    umask "$2"
    cd "$1" || exit 1
    export TZ="$3" LC_ALL="$4"
    unset SOURCE_DATE_EPOCH
    exec timeout "$build_limit" sh -e -c '
      "$0" -S . -B tree -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_BINDIR=games
      "$0" --build tree -j"$2"
      cd tree && "$1" -G DEB' "$cmake" "$cpack" "$jobs"
  ) >"$1.log" 2>&1
}
build_package "$first" 022 UTC0 C &
builds=$!
first_build=$!
# The second starts once the first has configured, and in a later second, so
# no moment of the two builds is the same.
configured() { [ -f "$first/tree/Makefile" ] || ! kill -0 "$first_build" 2>/dev/null; }
timeout_s=$build_limit wait_for configured
configured_at=$(date +%s)
clock_moved_on() { [ "$(date +%s)" -gt "$configured_at" ]; }
wait_for clock_moved_on
build_package "$second" 077 XYZ-14 C.UTF-8 &
second_build=$!
builds="$builds $!"
wait "$first_build" || { mv "$first.log" "$work/first.log"; fail "the first build failed"; }
wait "$second_build" || { mv "$second.log" "$work/second.log"; fail "the second build failed"; }
builds=

deb=gravimorph_${version}_$(dpkg --print-architecture).deb
for copy in "$first" "$second"; do
  [ -f "$copy/tree/$deb" ] || fail "no $deb made in $copy/tree"
done
echo "checksums:"
sha256sum "$first/tree/$deb" "$second/tree/$deb"
first_sum=$(sha256sum <"$first/tree/$deb")
second_sum=$(sha256sum <"$second/tree/$deb")
if [ "$first_sum" = "$second_sum" ]; then
  echo "the two packages are the same bytes"
  exit 0
fi

echo "FAIL: the two packages differ" >&2
if command -v diffoscope >/dev/null; then
  timeout 600 diffoscope "$first/tree/$deb" "$second/tree/$deb" >&2
  exit 1
fi
# Without diffoscope: the archive's member headers, each member, then the
# tar members' headers and each file inside them, where they are not the same.
for copy in "$first" "$second"; do
  mkdir -p "$copy/unpacked/members" "$copy/unpacked/files"
  TZ=UTC0 ar tv "$copy/tree/$deb" >"$copy/unpacked/ar.listing"
  (cd "$copy/unpacked/members" && ar x "$copy/tree/$deb")
  for member in "$copy"/unpacked/members/*.tar.*; do
    name=$(basename "$member")
    mkdir -p "$copy/unpacked/files/$name"
    tar -C "$copy/unpacked/files/$name" -xf "$member"
    TZ=UTC0 tar -tvf "$member" >"$copy/unpacked/$name.listing"
  done
done
for member in "$first"/unpacked/members/*; do
  name=$(basename "$member")
  cmp -s "$member" "$second/unpacked/members/$name" || echo "member $name differs" >&2
done
for listing in "$first"/unpacked/*.listing; do
  diff -u "$listing" "$second/unpacked/$(basename "$listing")" >&2
done
diff -rq "$first/unpacked/files" "$second/unpacked/files" >&2
exit 1
