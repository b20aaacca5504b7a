#!/bin/bash
# The unit and GL tests built with AddressSanitizer and UndefinedBehavior-
# Sanitizer and run under a virtual X server, then the BMP decoder fuzzed with
# libFuzzer for a bounded time. Any report from our code fails the run.
# GRAVIMORPH_ASAN_DIR, GRAVIMORPH_FUZZ_DIR, GRAVIMORPH_FUZZ_SECONDS and
# GRAVIMORPH_JOBS override the build folders, the fuzzing time and the build jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

asan_dir="${GRAVIMORPH_ASAN_DIR:-$root/build-asan}"
fuzz_dir="${GRAVIMORPH_FUZZ_DIR:-$root/build-fuzz}"
fuzz_seconds="${GRAVIMORPH_FUZZ_SECONDS:-60}"
jobs="${GRAVIMORPH_JOBS:-2}"

# Every sanitizer report ends the process with an error; leaks are looked for
# at exit, except inside the GL and window libraries (see the file).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

echo "run_sanitizers: building the tests with AddressSanitizer and UBSan in $asan_dir"
# Every program of this build keeps its libraries loaded until it has exited,
# so that the leak check can still name Mesa's own leaks (see the file).
mkdir -p "$asan_dir"
keep_loaded="$asan_dir/keep_libraries_loaded.o"
gcc -c -O1 -fPIC tests/sanitizers/keep_libraries_loaded.c -o "$keep_loaded"
cmake -S "$root" -B "$asan_dir" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags $keep_loaded -Wl,--export-dynamic-symbol=dlclose" \
  -DCMAKE_SHARED_LINKER_FLAGS="$flags"
# A target that fails to build (a unit test's listing that a sanitizer stops,
# say) must not keep the others from being built and run.
failed=()
if ! cmake --build "$asan_dir" -j"$jobs" -- -k; then
  failed+=("the sanitizer build")
fi

# The allocation-counting test replaces malloc itself, which the sanitizer
# owns in this build, so it runs in the ordinary build only.
echo "run_sanitizers: unit and GL tests under the sanitizers"
if ! xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$asan_dir" -L '^(unit|gl)$' -E '^alloc_gl_test$' \
      --output-on-failure -j"$jobs"; then
  failed+=("the unit and GL tests under the sanitizers")
fi

echo "run_sanitizers: building the BMP decoder fuzzer in $fuzz_dir"
mkdir -p "$fuzz_dir/corpus"
clang++-14 -std=c++20 -g -O1 -Wall -Wextra -I"$root" \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  tests/fuzz/bmp_fuzzer.cpp resources/bmp.cpp resources/file_check_posix.cpp -lGL -o "$fuzz_dir/bmp_fuzzer"

# New inputs go to the build folder's corpus; the committed seeds are only read.
# Lengths up to just past a whole 49,206-byte file are tried from the start.
echo "run_sanitizers: fuzzing the BMP decoder for ${fuzz_seconds} s"
if ! "$fuzz_dir/bmp_fuzzer" -max_total_time="$fuzz_seconds" -max_len=50000 -len_control=0 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$fuzz_dir/" \
    "$fuzz_dir/corpus" "$root/tests/fuzz/corpus"; then
  failed+=("the BMP decoder fuzzer (its crashing input is in $fuzz_dir)")
fi

if (( ${#failed[@]} > 0 )); then
  printf 'run_sanitizers: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "run_sanitizers: no sanitizer or fuzzer reports"
