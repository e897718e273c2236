#!/usr/bin/env bash
# scripts/run.sh starts the program only where its window can open: a display for the chosen
# platform, or a platform that needs none. Elsewhere it prints how to start the program and ends
# with success, without starting it. Each case runs the script in an environment of its own, with
# the install and build steps left out and a stand-in program that says it was started.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/program" <<'PROGRAM'
#!/usr/bin/env bash
printf 'started with:'
printf ' [%s]' "$@"
printf '\n'
exit 3
PROGRAM
chmod +x "$work/program"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# check started|hint VAR=value...: runs the script with only these variables set (and PATH, HOME).
check() {
  local want="$1" out status
  shift
  out="$(env -i PATH="$PATH" HOME="$work" OSTREL_RUN_SKIP_BUILD=1 OSTREL_RUN_PROGRAM="$work/program" "$@" \
    bash "$root/scripts/run.sh" one "two words" 2>&1)"
  status=$?
  local where="[${*:-no display, no platform}]"
  case "$want" in
    started)
      [ "$out" = "started with: [one] [two words]" ] || fail "$where: the program with its arguments was not started alone: $out"
      [ "$status" -eq 3 ] || fail "$where: the exit code is $status, not the program's (3)"
      ;;
    hint)
      grep -qF "xvfb-run -a ./build/ostrel" <<<"$out" || fail "$where: no hint: $out"
      grep -qF "started with:" <<<"$out" && fail "$where: the program was started: $out"
      [ "$status" -eq 0 ] || fail "$where: the exit code is $status, not 0"
      ;;
  esac
}

check hint
check hint DISPLAY=
check hint QT_QPA_PLATFORM=xcb
check hint QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0
check hint QT_QPA_PLATFORM=wayland
check hint QT_QPA_PLATFORM=wayland DISPLAY=:0
check hint QT_QPA_PLATFORM=wayland-egl DISPLAY=:0
check hint QT_QPA_PLATFORM="wayland;xcb"
check hint QT_QPA_PLATFORM=xcb:nomitshm

check started DISPLAY=:0
check started WAYLAND_DISPLAY=wayland-0
check started QT_QPA_PLATFORM=xcb DISPLAY=:0
check started QT_QPA_PLATFORM=XCB DISPLAY=:0
check started QT_QPA_PLATFORM=xcb:nomitshm DISPLAY=:0
check started QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-0
check started QT_QPA_PLATFORM="wayland;xcb" DISPLAY=:0
check started QT_QPA_PLATFORM=offscreen
check started QT_QPA_PLATFORM=offscreen:fontengine=freetype
check started QT_QPA_PLATFORM=minimal
check started QT_QPA_PLATFORM=vnc:size=800x600

if [ "$failures" -gt 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "run.sh starts the program only where its window can open"
