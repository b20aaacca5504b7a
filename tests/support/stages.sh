# shellcheck shell=bash disable=SC2154
# Helpers for tests/run_all.sh and tests/run_sanitizers.sh: each stage's whole
# output goes to a log file, and the terminal gets one line per stage, and the
# part of a log that shows why a stage failed. Source it after setting
# stage_prefix (the name the lines start with) and root (the source folder,
# which the paths it prints are relative to, as the README names them).

# Minutes and seconds since SECONDS_AT (a date +%s).
elapsed_since() {
  local spent=$(( $(date +%s) - $1 ))
  if (( spent >= 60 )); then
    printf '%dm %02ds' $((spent / 60)) $((spent % 60))
  else
    printf '%ds' "$spent"
  fi
}

# A path under the source folder as the docs name it, relative to it.
shown_path() {
  case $1 in
    "$root"/*) printf '%s' "${1#"$root"/}" ;;
    *) printf '%s' "$1" ;;
  esac
}

# usage: run_logged LOG COMMAND...: runs COMMAND with its output in LOG
# (appended, so one log can hold several steps) and returns its status.
run_logged() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1
}

# One stage's line: PREFIX: STAGE: WHAT (TIME), log LOG.
stage_line() {
  printf '%s: %s: %s (%s), log %s\n' "$stage_prefix" "$1" "$2" "$(elapsed_since "$3")" "$(shown_path "$4")"
}

# A build log without its progress lines and CMake's configure messages:
# what the compiler and make said, errors and warnings in full.
build_messages() {
  grep -Ev '^\[ *[0-9]+%\] |^(-- |Consolidate compiler generated dependencies|Scanning dependencies|Dependee .* is newer)' "$1" || true
}
# How many targets a make log says were built.
targets_built() {
  grep -c '\] Built target \|^Built target ' "$1" || true
}
# How many compiler warnings a make log holds.
warning_count() {
  grep -c ': warning: ' "$1" || true
}

# The summary ctest wrote at the end of LOG: "N tests: N passed, N failed,
# N skipped", skipped being those that skipped themselves (ctest counts them
# as passed).
ctest_counts() {
  awk '
    /% tests passed, [0-9]+ tests? failed out of [0-9]+/ {
      for (i = 1; i <= NF; i++) {
        if ($i == "out" && $(i + 1) == "of") total = $(i + 2)
        if ($(i + 1) ~ /^tests?$/ && $(i + 2) == "failed") failed = $i
      }
    }
    /^The following tests did not run:/ { listing = 1; next }
    listing && /\(Skipped\)$/ { skipped++ }
    listing && !/^[ \t]+[0-9]+ - / { listing = 0 }
    END {
      if (total == "") { print "no summary"; exit }
      printf "%d tests: %d passed, %d failed, %d skipped\n",
        total, total - failed - skipped, failed, skipped
    }' "$1"
}

# What ctest printed for each test that did not pass (its status line and,
# with --output-on-failure, its whole output), then its list of failures.
ctest_failures() {
  awk '
    # A status line: "12/40 Test  #7: name ....   Passed    0.1 sec".
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      showing = ($0 !~ /  +Passed +[0-9.]+ sec$/ && $0 !~ /\*\*\*Skipped/)
      if (showing) print ""
    }
    # Printed as ctest starts the test, before the status line of it.
    /^Could not find executable / { print }
    /^ +Start +[0-9]+: / { next }
    /^[0-9]+% tests passed/ { showing = 0; summary = 1 }
    summary && /^The following tests FAILED:/ { failed_list = 1 }
    failed_list { print; next }
    showing { print }
  ' "$1"
}

# After a ctest stage with LOG, run in the build folder TREE: the tests that
# skipped themselves, then all that ctest printed for those that failed, or
# its whole log where it never came to its summary.
ctest_report() {
  local log=$1 tree=$2 skipped
  skipped=$(sed -n 's/^[ \t]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
  if [[ -n "$skipped" ]]; then
    printf '%s\n' "$skipped" | head -n 10 | sed "s/^/$stage_prefix: skipped: /"
    local more=$(( $(printf '%s\n' "$skipped" | wc -l) - 10 ))
    (( more <= 0 )) || echo "$stage_prefix: skipped: $more more, named at the end of $(shown_path "$log")"
  fi
  if ! grep -q '^[0-9]*% tests passed' "$log"; then
    cat "$log"
  elif ! grep -q '^100% tests passed' "$log"; then
    ctest_failures "$log"
    echo "$stage_prefix: the output of every test, passed or not: $(shown_path "$tree/Testing/Temporary/LastTest.log")"
  fi
}
