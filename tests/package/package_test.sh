#!/bin/sh
# The Debian package end to end: build it with CPack from a Release tree of
# its own, check its files and control fields, let lintian, appstreamcli and
# desktop-file-validate judge it and hardening-check its program, then unpack
# it into a temporary folder (the machine stays as it was), follow the links
# of its README and run the unpacked launcher on a private X server until
# Escape ends it.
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
. "$source/tests/support/markdown.sh"
. "$source/tests/support/package_install.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

# 1. The package, from a Release tree laid out as Debian wants a game.
"$cmake" -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_BINDIR=games >"$work/configure.log" 2>&1 || fail "configure failed"
"$cmake" --build "$tree" -j"$(nproc)" >"$work/build.log" 2>&1 || fail "build failed"
rm -f "$tree"/gravimorph_*.deb
# Without a SOURCE_DATE_EPOCH of the caller's, the package is dated at the
# changelog's newest entry, which step 2 checks.
(cd "$tree" && env -u SOURCE_DATE_EPOCH "$cpack" -G DEB) >"$work/cpack.log" 2>&1 ||
  fail "cpack failed"
deb=$tree/gravimorph_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") made; made: $(ls "$tree"/*.deb 2>/dev/null)"
rm -f "$work"/*.log

# 2. Every file the package must ship, with its mode; everything owned by
# root and dated at the release, the newest entry of the changelog.
TZ=UTC0 dpkg-deb -c "$deb" >"$work/listing" || fail "dpkg-deb -c failed"
awk '{ print $1, $2, $6 }' "$work/listing" >"$work/contents"
echo "contents of $(basename "$deb"):"
cat "$work/listing"
release=$(sed -n 's/^ -- .*>  //p' "$source/install/changelog" | head -n 1)
release_time=$(TZ=UTC0 date -d "$release" '+%Y-%m-%d %H:%M') || fail "no date in '$release'"
undated=$(awk -v want="$release_time" '$4 " " $5 != want' "$work/listing")
[ -z "$undated" ] || fail "entries not dated $release_time (UTC), the changelog's release: $undated"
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
-rw-r--r-- usr/share/doc/gravimorph/README.md
-rw-r--r-- usr/share/doc/gravimorph/docs/reference.md
-rw-r--r-- usr/share/doc/gravimorph/docs/desktops.md
-rw-r--r-- usr/share/doc/gravimorph/docs/screenshot.png
-rw-r--r-- usr/share/doc/gravimorph/docs/gallery/animation.webp
-rw-r--r-- usr/share/applications/screensavers/gravimorph.desktop
-rw-r--r-- usr/share/metainfo/org.example.gravimorph.metainfo.xml
lrwxrwxrwx usr/libexec/xscreensaver/gravimorph
EOF
# A user's package: the developers' pages stay in the source tree.
developer_pages="hacking testing benchmarks packaging windows"
for page in $developer_pages; do
  [ -f "$source/docs/$page.md" ] || fail "docs/$page.md, a developers' page, is not in the source tree"
  grep -q "\./usr/share/doc/gravimorph/docs/$page\.md$" "$work/contents" &&
    fail "the package ships docs/$page.md, a page for those who work on Gravimorph"
done
odd=$(grep -v -e '^drwxr-xr-x root/root ' -e '^-rw-r--r-- root/root ' \
  -e '^-rwxr-xr-x root/root ./usr/games/gravimorph$' \
  -e '^-rwxr-xr-x root/root ./usr/libexec/gravimorph/gravimorph$' \
  -e '^lrwxrwxrwx root/root ./usr/libexec/xscreensaver/gravimorph$' "$work/contents")
[ -z "$odd" ] || fail "entries with another owner or mode: $odd"
# xscreensaver's folder of programs, on the PATH of what it runs, leads to the launcher.
grep -q ' \./usr/libexec/xscreensaver/gravimorph -> \.\./\.\./games/gravimorph$' "$work/listing" ||
  fail "usr/libexec/xscreensaver/gravimorph is not a link to ../../games/gravimorph"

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
grep -q ' hardening-' "$work/lintian.log" && fail "lintian finds the program not hardened"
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
desktop-file-validate "$root/usr/share/applications/gravimorph.desktop" \
  "$root/usr/share/applications/screensavers/gravimorph.desktop" >"$work/desktop.log" 2>&1
echo "desktop-file-validate (exit $?):"
cat "$work/desktop.log"
grep -q 'error:' "$work/desktop.log" && fail "desktop-file-validate reports errors"
rm -f "$work/appstream.log" "$work/desktop.log"

# Every line of hardening-check says yes, but two that cannot: no stack probe
# where no function has a frame larger than a page, and no control-flow mark
# where the C library's start files, linked into every program, have none.
program=$root/usr/libexec/gravimorph/gravimorph
command -v hardening-check >/dev/null || fail "hardening-check (Debian's devscripts) is not installed"
timeout "$timeout_s" hardening-check "$program" >"$work/hardening.log" 2>&1
echo "hardening-check (exit $?):"
cat "$work/hardening.log"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$tree/CMakeCache.txt")
start_files_marked=no
readelf -n "$("$compiler" -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK' &&
  start_files_marked=yes
sed -n '2,$p' "$work/hardening.log" | while IFS= read -r line; do
  case $line in
    *": yes"*) ;;
    *"Stack clash protection: unknown, no -fstack-clash-protection instructions found") ;;
    *"Control flow integrity: no, not found!")
      [ "$start_files_marked" = no ] || { echo "$line"; exit 1; } ;;
    *) echo "$line"; exit 1 ;;
  esac
done >"$work/unhardened" || fail "hardening-check: $(cat "$work/unhardened")"
[ "$start_files_marked" = yes ] ||
  echo "(the C library's start files carry no control-flow mark, so no program here can)"
rm -f "$work/hardening.log" "$work/unhardened"

# The installed README and its pages read well offline: every relative link
# and picture is in the package beside them, but for the developers' pages,
# which are in the source tree.
docs=$root/usr/share/doc/gravimorph
for page in "$docs/README.md" "$docs"/docs/*.md; do
  [ -f "$page" ] || fail "no ${page#"$root"/} in the package"
  markdown_links "$page" | while read -r target; do
    [ -e "$(dirname "$page")/$target" ] && continue
    shipped_as=${page#"$docs"/}
    in_source=$source/$(dirname "$shipped_as")/$target
    case " $developer_pages " in
      *" $(basename "$target" .md) "*) [ -f "$in_source" ] && continue ;;
    esac
    echo "$shipped_as links $target"
    exit 1
  done >"$work/broken" || fail "a link leads nowhere in the installed doc folder: $(cat "$work/broken")"
done
echo "every link of the installed README and its pages leads to a file of the package or a developers' page"

launcher=$root/usr/games/gravimorph
said=$(timeout "$timeout_s" "$launcher" --version)
[ "$said" = "gravimorph $version" ] ||
  fail "the unpacked program says '$said', not gravimorph $version"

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

# This test never installs the package; readme_commands runs the README's
# install and remove lines, where the machine may be changed.
refusal=$(package_install_refusal)
if [ -n "$refusal" ]; then
  echo "SKIPPED: installing the package on this machine ($refusal); it was checked unpacked only"
else
  echo "readme_commands installs the package on this machine with apt and removes it again"
fi
