#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need (run as root); clang
# with its runtime libraries (libFuzzer and the sanitizers) and llvm (the symbolizer) build and
# run the fuzz targets; xvfb (with xvfb-run) and xauth start the window on a machine without a
# display; python3 reads an export back with its csv module in a test.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
      libsqlite3-dev sqlite3 libgtest-dev googletest libxkbcommon-x11-0 libxcb-cursor0 fonts-dejavu-core
      clang libclang-rt-14-dev llvm xvfb xauth python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
fi
