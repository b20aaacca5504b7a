#!/bin/sh
# The Debian package end to end: build it with CPack from a Release tree of
# its own, check its files and control fields, let lintian, appstreamcli and
# desktop-file-validate judge it, then unpack it into a temporary folder (the
# machine stays as it was) and run the unpacked launcher on a private X
# server until Escape ends it.
# usage: package_test.sh CMAKE CPACK SOURCE_DIR WORK_DIR PROJECT_VERSION
set -u
cmake=$1
cpack=$2
source=$3
work_dir=$4
version=$5
timeout_s=60
# Kept between runs, so a second run builds only what changed.
tree=$work_dir/tree

mkdir -p "$work_dir" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/gravimorph-package.XXXXXX") || exit 1
. "$source/tests/support/x_session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

# 1. The package, from a Release tree laid out as Debian wants a game.
"$cmake" -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_BINDIR=games >"$work/configure.log" 2>&1 || fail "configure failed"
"$cmake" --build "$tree" -j"$(nproc)" >"$work/build.log" 2>&1 || fail "build failed"
rm -f "$tree"/gravimorph_*.deb
(cd "$tree" && "$cpack" -G DEB) >"$work/cpack.log" 2>&1 || fail "cpack failed"
deb=$tree/gravimorph_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") made; made: $(ls "$tree"/*.deb 2>/dev/null)"
rm -f "$work"/*.log

# 2. Every file the package must ship, with its mode; everything owned by root.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$work/contents" || fail "dpkg-deb -c failed"
echo "contents of $(basename "$deb"):"
cat "$work/contents"
while read -r mode path; do
  grep -qxF -- "$mode root/root ./$path" "$work/contents" || fail "no $mode ./$path in the package"
done <<EOF
-rwxr-xr-x usr/games/gravimorph
-rwxr-xr-x usr/libexec/gravimorph/gravimorph
-rw-r--r-- usr/share/gravimorph/font.bmp
-rw-r--r-- usr/share/gravimorph/smoke128.bmp
-rw-r--r-- usr/share/gravimorph/aurora2128.bmp
-rw-r--r-- usr/share/gravimorph/cloud2128.bmp
-rw-r--r-- usr/share/gravimorph/cloudbw2128.bmp
-rw-r--r-- usr/share/applications/gravimorph.desktop
-rw-r--r-- usr/share/icons/hicolor/48x48/apps/gravimorph.png
-rw-r--r-- usr/share/icons/hicolor/128x128/apps/gravimorph.png
-rw-r--r-- usr/share/icons/hicolor/256x256/apps/gravimorph.png
-rw-r--r-- usr/share/man/man6/gravimorph.6.gz
-rw-r--r-- usr/share/xscreensaver/config/gravimorph.xml
-rw-r--r-- usr/share/doc/gravimorph/copyright
-rw-r--r-- usr/share/doc/gravimorph/changelog.gz
-rw-r--r-- usr/share/metainfo/org.example.gravimorph.metainfo.xml
EOF
odd=$(grep -v -e '^drwxr-xr-x root/root ' -e '^-rw-r--r-- root/root ' \
  -e '^-rwxr-xr-x root/root ./usr/games/gravimorph$' \
  -e '^-rwxr-xr-x root/root ./usr/libexec/gravimorph/gravimorph$' "$work/contents")
[ -z "$odd" ] || fail "entries with another owner or mode: $odd"

# 3. Control fields: the project's version, and Depends as dpkg-shlibdeps
# found it from the program's libraries.
field() { dpkg-deb -f "$deb" "$1"; }
echo "control fields:"
dpkg-deb -f "$deb"
[ "$(field Package)" = gravimorph ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), the project is $version"
[ "$(field Section)" = games ] || fail "Section is $(field Section)"
depends=$(field Depends)
for library in 'libgl1|libopengl0|libglx0' 'libglu1-mesa|libglu1' 'libglut[0-9.]*' 'libx11-6'; do
  printf '%s\n' "$depends" | grep -Eq "(^|[,|] *)($library)( |,|$)" ||
    fail "Depends names none of $library: $depends"
done
printf '%s\n' "$(field Suggests)" | grep -Eq '(^|, )xscreensaver( |,|$)' ||
  fail "Suggests lacks xscreensaver: $(field Suggests)"
printf '%s %s\n' "$depends" "$(field Recommends)" | grep -q xscreensaver &&
  fail "xscreensaver must be suggested, not required or recommended"
for name in Maintainer Homepage Description; do
  [ -n "$(field "$name")" ] || fail "no $name field"
done

# 4. Debian's own judge: informational tags are shown, only errors fail.
lintian --display-info "$deb" >"$work/lintian.log" 2>&1
echo "lintian (exit $?):"
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"
rm -f "$work/lintian.log"

# 5. Unpacked as dpkg would, the AppStream data and the desktop entry are
# checked in place, the AppStream data also against the tree (its launchable).
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
metainfo=$root/usr/share/metainfo/org.example.gravimorph.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1
appstreamcli validate-tree --no-net "$root" >>"$work/appstream.log" 2>&1
echo "appstreamcli:"
cat "$work/appstream.log"
grep -q '^ *E: ' "$work/appstream.log" && fail "appstreamcli reports errors"
desktop-file-validate "$root/usr/share/applications/gravimorph.desktop" >"$work/desktop.log" 2>&1
echo "desktop-file-validate (exit $?):"
cat "$work/desktop.log"
grep -q 'error:' "$work/desktop.log" && fail "desktop-file-validate reports errors"
rm -f "$work/appstream.log" "$work/desktop.log"

launcher=$root/usr/games/gravimorph
[ "$("$launcher" --version)" = "gravimorph $version" ] ||
  fail "the unpacked program says $("$launcher" --version), not gravimorph $version"

# 6. The unpacked launcher, started from / on a private X server, must run
# the unpacked program with the unpacked images, and end with 0 on Escape.
start_private_xvfb || fail "Xvfb reported no display"
(cd / && exec "$launcher" -display "$display") >"$work/stdout.log" 2>"$work/stderr.log" &
program_pid=$!
wait_for window_shown || fail "no window named Gravimorph appeared"
[ "$(readlink -f "/proc/$program_pid/exe")" = "$(readlink -f "$root/usr/libexec/gravimorph/gravimorph")" ] ||
  fail "process $program_pid is $(readlink -f "/proc/$program_pid/exe"), not the unpacked program"
images=$(tr '\0' '\n' <"/proc/$program_pid/cmdline" | sed -n '/^--images$/{n;p;q}')
[ "$(readlink -f "$images")" = "$(readlink -f "$root/usr/share/gravimorph")" ] ||
  fail "the program reads its images from '$images', not from the unpacked tree"
quit_with_escape
code=$?
[ "$code" -ne 124 ] || fail "the program did not end after Escape"
[ "$code" -eq 0 ] || fail "exit code $code"
[ ! -s "$work/stdout.log" ] || fail "the program printed: $(cat "$work/stdout.log")"
echo "package $(basename "$deb") checked; its unpacked launcher ran and ended with code 0"
