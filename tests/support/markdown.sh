# shellcheck shell=sh
# Reading the README and the pages of docs/ as a reader does: the command
# blocks under a heading, and the files the links lead to.

# Prints the Nth (default first) fenced ```sh block of FILE that stands under
# the heading HEADING (its text exactly, at any level) before the next
# heading; fails when there is none.
# usage: markdown_block FILE HEADING [N]
markdown_block() {
  awk -v heading="$2" -v wanted="${3:-1}" '
    fence {
      if ($0 ~ /^```/) { fence = 0; if (taking) { found = 1; exit } next }
      if (taking) print
      next
    }
    /^```/ {
      fence = 1
      taking = 0
      if (under && $0 ~ /^```sh *$/ && ++count == wanted) taking = 1
      next
    }
    /^#+ / {
      text = $0
      sub(/^#+ +/, "", text)
      under = (text == heading)
      count = 0
    }
    END { exit !found }
  ' "$1"
}

# Prints the target of every relative link and picture of FILE, one a line,
# without its #fragment: what must exist beside the file for it to read well.
# usage: markdown_links FILE
markdown_links() {
  grep -o '](\([^)]*\))' "$1" | sed -e 's/^](//' -e 's/)$//' -e 's/ .*//' -e 's/#.*//' |
    grep -v -e '^$' -e '^[a-z][a-z]*:'
}
