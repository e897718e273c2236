#!/usr/bin/env bash
# Installs what the build needs, then runs every check headless; fails if any of them finds a
# fault:
#   1. every test, built with AddressSanitizer and UndefinedBehaviorSanitizer, leaks detected
#      (LeakSanitizer), each fuzz target replaying its seed corpus among them; run as root, the
#      tests of refused file permissions again as an unprivileged user (root may do what they refuse);
#   2. the engine tests and the GUI tests that run queries and loads, built with ThreadSanitizer
#      (a build directory of its own);
#   3. each fuzz target for a few seconds on its seed corpus under clang's libFuzzer.
# OSTREL_JOBS sets the parallel jobs (all processors by default); OSTREL_FUZZ_SECONDS the time of
# each fuzz target (10 seconds).
# Usage: bash scripts/test.sh [--help]
set -euo pipefail
# The run takes no arguments: --help (or -h) prints the lines above and ends, and anything else is
# refused, before anything is installed or built.
if [ $# -gt 0 ]; then
  case "$1" in
    -h | --help)
      if [ $# -eq 1 ]; then
        sed -n '2,/^# Usage:/s/^# \{0,1\}//p' "$0"
        exit 0
      fi
      ;;
  esac
  echo "Usage: bash scripts/test.sh [--help]  (the run takes no other arguments)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs="${OSTREL_JOBS:-$(nproc)}"
export OSTREL_JOBS="$jobs"
export QT_QPA_PLATFORM=offscreen
supp="$PWD/scripts/sanitizers"
failed=()

# A test's time limit only ends a test that hangs: a test that takes 20 s on a quiet machine may take
# several times that on a busy one, and must still pass there.
limit=600

# 1. AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON
cmake --build build-test --parallel "$jobs"
ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir build-test --output-on-failure --parallel "$jobs" --timeout "$limit" || failed+=("address/leak sanitizer tests")

# 1b. The tests of refused file permissions (a read-only query file, a folder the user may not
# write, a data file the user may not read) skip for root, who may do all of that. Run as root,
# they run again here as an unprivileged user, from a copy of the test programs in a folder of that
# user's own (the checkout may lie where that user cannot go), with its own home, runtime and
# temporary folders; a skip counts as a failure.
permission_tests() {
  local build="$1" user=nobody group dir status=0 out name
  group="$(id -gn "$user")"
  dir="$(mktemp -d)"
  cp "$build/engine_tests" "$build/gui_tests" "$supp/lsan.supp" "$dir/"
  mkdir -p "$dir/home" "$dir/run" "$dir/tmp"
  chmod 700 "$dir/run"
  chown -R "$user:$group" "$dir"
  # Another user's files, which that user cannot make: root's, in a folder where only owners may
  # replace what is in it (writable by all, sticky), in a folder writable by all that is not
  # sticky (an empty file the test fills), and in a folder of that user's own.
  mkdir -p "$dir/others/shared" "$dir/others/open" "$dir/others/own"
  chown root:root "$dir/others" "$dir/others/shared" "$dir/others/open"
  chmod 755 "$dir/others"
  chmod 1777 "$dir/others/shared"
  chmod 777 "$dir/others/open"
  chown "$user:$group" "$dir/others/own"
  printf 'a database of another user\n' >"$dir/others/shared/T.sqlite"
  : >"$dir/others/open/T.sqlite"
  printf 'a database of another user\n' >"$dir/others/own/T.sqlite"
  chmod 666 "$dir/others/shared/T.sqlite" "$dir/others/open/T.sqlite"
  chmod 644 "$dir/others/own/T.sqlite"
  local -A filters=(
    [engine_tests]="BadFilesTest.UnreadableFileIsNotProcessedAndTheQueueGoesOn:DatabaseFilesTest.ALeftCopyOfAReadOnlyFileGoesUnlessAnotherCopyOfTheProgramWorksInIt:DatabaseInUseTest.ASaveOntoAReadOnlyFileIsRefusedBeforeAnythingChanges:SaveRefusalWordsTest.AnotherUsersFileIsRefusedSayingWhatTheSystemRefuses:SaveRefusalWordsTest.AnotherUsersWritableFileInAFolderThatIsNotStickyIsReplaced:FileWriteTest.AFolderThatCannotBeOpenedForItsSyncIsNothingToSync"
    [gui_tests]="QueryFilesTest.ReadOnlyFileIsNotReplaced:ShellTest.FolderCanBeMadeOnlyUnderAWriteableFolder"
  )
  for program in engine_tests gui_tests; do
    out="$(cd "$dir" && setpriv --reuid="$user" --regid="$group" --clear-groups \
      env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" TMPDIR="$dir/tmp" QT_QPA_PLATFORM=offscreen \
      OSTREL_OTHER_USERS_FILES="$dir/others" \
      ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$dir/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS="print_stacktrace=1" "$dir/$program" --gtest_filter="${filters[$program]}" 2>&1)" || status=1
    printf '%s\n' "$out"
    IFS=: read -ra names <<<"${filters[$program]}"
    for name in "${names[@]}"; do
      grep -qF "[       OK ] $name " <<<"$out" || { echo "not run and passed as $user: $name" >&2; status=1; }
    done
  done
  rm -rf "$dir"
  return "$status"
}
if [ "$(id -u)" -eq 0 ]; then
  permission_tests build-test || failed+=("permission tests as an unprivileged user")
fi

# 2. ThreadSanitizer: the engine tests, and the GUI tests that run queries and load files (the
# query runner, the workbench's drops and runs, the busy state, closing during a
# run). The workbench's query-file test is left out: it opens real file dialogs, whose Qt worker
# threads hand data over through locks ThreadSanitizer cannot see.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_TSAN=ON
cmake --build build-tsan --parallel "$jobs" --target engine_tests gui_tests
# die_after_fork=0: a test may start another program (the SQLite peer) while a save's worker thread
# runs; the child only executes the peer, which ThreadSanitizer would otherwise end at its start.
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout "$limit" -L engine \
  || failed+=("thread sanitizer engine tests")
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout "$limit" -L gui \
  -R '^(QueryRunTest|BothPaths/QueryRunPathTest|WorkbenchTest)\.|^ShellTest\.(ClosingDuringARun|DatabaseCommandsAreRefused|DroppedDataFiles|ARecordTheDelimitedWindow)|^EditorTest\.DroppedDataFiles' \
  -E '^WorkbenchTest\.SaveQueryAndLoadQuery' || failed+=("thread sanitizer query-run and loading tests")
unset TSAN_OPTIONS

# 3. Fuzz smoke runs.
bash scripts/fuzz.sh "${OSTREL_FUZZ_SECONDS:-10}" || failed+=("fuzz smoke runs")

if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "All checks passed."
