#!/bin/sh
# The man page renders without a single warning and documents every option
# that the program's own --help lists.
# usage: man_page_test.sh MAN_PAGE PROGRAM
set -u
page=$1
program=$2
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "FAIL: man reports:"; echo "$warnings"; exit 1; }
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
missing=0
for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  printf '%s\n' "$rendered" | grep -q -- "$option" || {
    echo "FAIL: $option is in --help but not in the man page"
    missing=1
  }
done
[ "$missing" -eq 0 ] || exit 1
echo "man page renders cleanly and names every option of --help"
