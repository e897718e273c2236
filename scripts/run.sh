#!/usr/bin/env bash
# Installs what the program needs, builds it (release) and starts it. Without a display (no
# DISPLAY or WAYLAND_DISPLAY, and no QT_QPA_PLATFORM chosen) the window cannot open: the script
# then says how to start it under Xvfb and ends without starting the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
cmake --build build --parallel "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat <<'HINT'
No display found, so the program was built but not started (its window needs one).
Start it from a desktop session, or under a virtual display:

    xvfb-run -a ./build/ostrel

and look at it through a screenshot or a VNC viewer.
HINT
  exit 0
fi
exec ./build/ostrel "$@"
