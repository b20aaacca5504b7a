#!/bin/bash
# The unit and GL tests built with AddressSanitizer and UndefinedBehavior-
# Sanitizer and run under a virtual X server, then the BMP decoder fuzzed with
# libFuzzer for a bounded time. Any report from our code fails the run.
# Each stage prints one line, with its count and time, and what shows why it
# failed; its whole output goes to a log file.
# GRAVIMORPH_ASAN_DIR, GRAVIMORPH_FUZZ_DIR, GRAVIMORPH_FUZZ_SECONDS and
# GRAVIMORPH_JOBS override the build folders, the fuzzing time and the build jobs;
# GRAVIMORPH_LOG_DIR the folder of the logs (build-asan/logs).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

asan_dir="${GRAVIMORPH_ASAN_DIR:-$root/build-asan}"
fuzz_dir="${GRAVIMORPH_FUZZ_DIR:-$root/build-fuzz}"
fuzz_seconds="${GRAVIMORPH_FUZZ_SECONDS:-60}"
jobs="${GRAVIMORPH_JOBS:-2}"
logs="${GRAVIMORPH_LOG_DIR:-$asan_dir/logs}"
stage_prefix=run_sanitizers
. tests/support/stages.sh
mkdir -p "$logs"
build_log=$logs/sanitizers-build.log
ctest_log=$logs/sanitizers-ctest.log
fuzz_log=$logs/fuzz.log
rm -f "$build_log" "$ctest_log" "$fuzz_log"

# Every sanitizer report ends the process with an error; leaks are looked for
# at exit, except inside the GL and window libraries (see the file).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

# Every program of this build keeps its libraries loaded until it has exited,
# so that the leak check can still name Mesa's own leaks (see the file).
stage_started=$(date +%s)
mkdir -p "$asan_dir"
keep_loaded="$asan_dir/keep_libraries_loaded.o"
if ! run_logged "$build_log" gcc -c -O1 -fPIC tests/sanitizers/keep_libraries_loaded.c -o "$keep_loaded" ||
    ! run_logged "$build_log" cmake -S "$root" -B "$asan_dir" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
      -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags $keep_loaded -Wl,--export-dynamic-symbol=dlclose" \
      -DCMAKE_SHARED_LINKER_FLAGS="$flags"; then
  cat "$build_log"
  echo "run_sanitizers: FAILED: configuring the sanitizer build in $(shown_path "$asan_dir")" >&2
  exit 1
fi
# A target that fails to build (a unit test's listing that a sanitizer stops,
# say) must not keep the others from being built and run.
failed=()
if ! run_logged "$build_log" cmake --build "$asan_dir" -j"$jobs" -- -k; then
  failed+=("the sanitizer build")
  outcome="FAILED, $(targets_built "$build_log") targets built"
else
  outcome="$(targets_built "$build_log") targets, $(warning_count "$build_log") warnings"
fi
stage_line "sanitizer build" "$(shown_path "$asan_dir"), $outcome" "$stage_started" "$build_log"
# The errors in full; a warning is worth reading even when the build goes on.
if (( ${#failed[@]} > 0 || $(warning_count "$build_log") > 0 )); then
  build_messages "$build_log"
fi

# The allocation-counting test replaces malloc itself, which the sanitizer
# owns in this build, so it runs in the ordinary build only.
stage_started=$(date +%s)
if ! run_logged "$ctest_log" xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$asan_dir" -L '^(unit|gl)$' -E '^alloc_gl_test$' \
      --output-on-failure -j"$jobs"; then
  failed+=("the unit and GL tests under the sanitizers")
fi
stage_line "sanitizer ctest" "unit and GL, $(ctest_counts "$ctest_log")" "$stage_started" "$ctest_log"
ctest_report "$ctest_log" "$asan_dir"

stage_started=$(date +%s)
mkdir -p "$fuzz_dir/corpus"
if ! run_logged "$fuzz_log" clang++-14 -std=c++20 -g -O1 -Wall -Wextra -I"$root" \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    tests/fuzz/bmp_fuzzer.cpp resources/bmp.cpp resources/file_check_posix.cpp -lGL \
    -o "$fuzz_dir/bmp_fuzzer"; then
  cat "$fuzz_log"
  failed+=("building the BMP decoder fuzzer")
  stage_line fuzz "the BMP decoder fuzzer FAILED to build" "$stage_started" "$fuzz_log"
else
  # The compiler's warnings, when it has any, are all the log holds yet.
  [[ ! -s "$fuzz_log" ]] || cat "$fuzz_log"
  # New inputs go to the build folder's corpus; the committed seeds are only read.
  # Lengths up to just past a whole 49,206-byte file are tried from the start.
  if run_logged "$fuzz_log" "$fuzz_dir/bmp_fuzzer" -max_total_time="$fuzz_seconds" -max_len=50000 \
      -len_control=0 -timeout=10 -print_final_stats=1 -artifact_prefix="$fuzz_dir/" \
      "$fuzz_dir/corpus" "$root/tests/fuzz/corpus"; then
    outcome="no crash"
  else
    failed+=("the BMP decoder fuzzer (its crashing input is in $(shown_path "$fuzz_dir"))")
    outcome="FAILED"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz_log" | tail -n 1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$fuzz_log" | tail -n 1)
  stage_line fuzz "the BMP decoder for ${fuzz_seconds} s, ${runs:-?} inputs, ${added:-?} new in the corpus, $outcome" \
    "$stage_started" "$fuzz_log"
  # The crash report in full, without the lines of progress and the
  # dictionary libFuzzer recommends.
  if [[ $outcome != "no crash" ]]; then
    awk '/^###### Recommended dictionary/ { skip = 1 }
         !skip && !/^#[0-9]+\t/ { print }
         /^###### End of recommended dictionary/ { skip = 0 }' "$fuzz_log"
  fi
fi

if (( ${#failed[@]} > 0 )); then
  printf 'run_sanitizers: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "run_sanitizers: no sanitizer or fuzzer reports"
