#!/usr/bin/env bash
# scripts/test.sh takes no arguments: --help and -h print what the run does and the variables it
# reads, and end with success; anything else is refused with a usage line and exit code 2. Neither
# installs or builds anything. The script runs from a copy of it beside a stand-in for the install
# step that says it was started, so a run that went on would show, and install nothing.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$root/scripts/test.sh" "$work/scripts/test.sh"
cat >"$work/scripts/install-deps.sh" <<'INSTALL'
echo "the install was started"
exit 7
INSTALL

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# run ARGS...: the script's output (both streams) in $out, its exit code in $status.
run() {
  out="$(env -i PATH="$PATH" HOME="$work" bash "$work/scripts/test.sh" "$@" 2>&1)"
  status=$?
}

for help in --help -h; do
  run "$help"
  [ "$status" -eq 0 ] || fail "$help: the exit code is $status, not 0"
  grep -qF "the install was started" <<<"$out" && fail "$help: the install was started"
  for word in "Usage: bash scripts/test.sh" OSTREL_JOBS OSTREL_FUZZ_SECONDS ThreadSanitizer libFuzzer; do
    grep -qF "$word" <<<"$out" || fail "$help: no \"$word\" in: $out"
  done
  grep -q '^#' <<<"$out" && fail "$help: comment marks left in: $out"
done

for refused in --bogus -x build "--help extra" ""; do
  # shellcheck disable=SC2086
  if [ -z "$refused" ]; then run ""; else run $refused; fi
  [ "$status" -eq 2 ] || fail "[$refused]: the exit code is $status, not 2"
  grep -qF "the install was started" <<<"$out" && fail "[$refused]: the install was started"
  grep -qF "Usage: bash scripts/test.sh [--help]" <<<"$out" || fail "[$refused]: no usage line: $out"
done

# Without arguments the run goes on to the install step (here the stand-in, which stops it).
run
grep -qF "the install was started" <<<"$out" || fail "no arguments: the run did not begin: $out"
[ "$status" -eq 7 ] || fail "no arguments: the exit code is $status, not the install step's (7)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "test.sh arguments: all cases passed"
