#!/usr/bin/env bash
# Installs what the program needs, builds it (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
cmake --build build --parallel "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: start it from a desktop session, or under Xvfb (xvfb-run ./build/ostrel)." >&2
fi
exec ./build/ostrel "$@"
