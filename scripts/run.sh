#!/usr/bin/env bash
# Installs what the program needs, builds it (release) and starts it. The window needs a display:
# the program is started only where the platform Qt is to use (QT_QPA_PLATFORM) has one (DISPLAY
# for xcb, WAYLAND_DISPLAY for wayland, either when no platform is chosen) or needs none
# (offscreen, minimal, vnc). Otherwise (a platform without its display, or one this script does
# not know) the script says how to start the program under Xvfb and ends without starting it.
#
# OSTREL_RUN_SKIP_BUILD=1 leaves out the install and build steps (the program is built already);
# OSTREL_RUN_PROGRAM names the program started in place of ./build/ostrel. Arguments go to the
# program.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${OSTREL_RUN_SKIP_BUILD:-}" != 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
  cmake --build build --parallel "$(nproc)"
fi
program="${OSTREL_RUN_PROGRAM:-./build/ostrel}"

# Succeeds when the window can open. QT_QPA_PLATFORM may name several platforms, separated by ";",
# which Qt tries in turn; each may carry options after a ":" ("offscreen:fontengine=freetype").
window_can_open() {
  local chosen="${QT_QPA_PLATFORM:-}" platform name
  if [ -z "$chosen" ]; then
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]
    return
  fi
  local -a platforms
  IFS=';' read -ra platforms <<<"$chosen"
  for platform in "${platforms[@]}"; do
    name="${platform%%:*}"
    case "${name,,}" in
      offscreen | minimal | vnc) return 0 ;;
      xcb) if [ -n "${DISPLAY:-}" ]; then return 0; fi ;;
      wayland | wayland-*) if [ -n "${WAYLAND_DISPLAY:-}" ]; then return 0; fi ;;
    esac
  done
  return 1
}

if ! window_can_open; then
  cat <<'HINT'
No display found, so the program was built but not started (its window needs one).
Start it from a desktop session, or under a virtual display:

    xvfb-run -a ./build/ostrel

and look at it through a screenshot or a VNC viewer.
HINT
  exit 0
fi
exec "$program" "$@"
