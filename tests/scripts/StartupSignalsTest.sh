#!/usr/bin/env bash
# The program, as built and started, ignores SIGXFSZ: a save past the process's file-size limit
# (ulimit -f) then fails with its reason instead of ending the program with its tables in memory.
# The program is started offscreen with every standard location in a folder of its own, and the
# signal dispositions the system keeps for it (SigIgn in /proc/PID/status) are read until main()
# has set them, or the wait runs out. An ignored signal stays ignored across exec, so the program
# is started with SIGXFSZ at its default whatever this script's runner does with it: only the
# program's own start-up can make it ignored.
# Usage: StartupSignalsTest.sh PROGRAM
set -uo pipefail
program="$1"
if [[ ! -r /proc/self/status ]]; then
  echo "no /proc here: nothing to read the dispositions from"
  exit 0
fi
work="$(mktemp -d)"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! env --default-signal=XFSZ true 2>/dev/null; then
  echo "FAILED: env cannot start the program with SIGXFSZ at its default (--default-signal, coreutils 8.31+)" >&2
  exit 1
fi

mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
env -i --default-signal=XFSZ PATH="$PATH" HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
  "$program" >"$work/out" 2>&1 &
pid=$!

# SIGXFSZ is signal 25 on Linux: bit 24 of the mask.
xfsz=$((1 << ($(kill -l XFSZ) - 1)))
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAILED: the program ended before it could be looked at:" >&2
    cat "$work/out" >&2
    exit 1
  fi
  ignored="$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
  if [[ -n "$ignored" ]] && (( (16#$ignored & xfsz) != 0 )); then
    echo "the started program ignores SIGXFSZ (SigIgn $ignored)"
    exit 0
  fi
  sleep 0.1
done
echo "FAILED: the started program does not ignore SIGXFSZ (SigIgn ${ignored:-unknown})" >&2
exit 1
