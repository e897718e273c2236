#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a chosen time on its seed corpus.
#
#   bash scripts/fuzz.sh [seconds per target] [target ...]
#
# Every target by default (LineSplitterFuzz, TextLinesFuzz, ...), 60 seconds each, two at a time
# (OSTREL_JOBS). Inputs the fuzzer finds interesting are kept in build-fuzz/corpus/<target>; an
# input that breaks a property or crashes is kept in build-fuzz/findings/<target>/ and its log in
# build-fuzz/logs/<target>.log. Replay one with: build-fuzz/<target> <file>. Exits non-zero when
# any target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
[ $# -gt 0 ] && shift
jobs="${OSTREL_JOBS:-2}"
build=build-fuzz

if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing: run scripts/install-deps.sh" >&2
  exit 2
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DOSTREL_FUZZ=ON -DOSTREL_SANITIZE=ON -DOSTREL_TESTS=OFF >/dev/null
if ! grep -q '^OSTREL_HAS_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt"; then
  echo "the compiler in $build has no libFuzzer (libclang-rt-14-dev)" >&2
  exit 2
fi
cmake --build "$build" --parallel "$jobs" --target fuzz_targets

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in tests/fuzz/*Fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/logs"

run_target() {
  local target="$1" seconds="$2" build="$3"
  local seeds="tests/fuzz/corpus/$target" corpus="$build/corpus/$target" findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "FAIL $target: no seed corpus in $seeds"
    return 1
  fi
  # New inputs go into the first folder; the seeds stay as they are.
  if "$build/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$corpus" "$seeds" >"$build/logs/$target.log" 2>&1; then
    echo "ok   $target ($(grep -o 'Done [0-9]* runs' "$build/logs/$target.log" || echo 'no count'))"
  else
    echo "FAIL $target: see $build/logs/$target.log and $findings/"
    grep -m1 -E 'fuzz property failed|ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error' \
      "$build/logs/$target.log" || true
    return 1
  fi
}
export -f run_target

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "$build" || status=1
exit "$status"
