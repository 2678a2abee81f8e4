#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 into build-win32/engine-win32.exe,
# installing the Debian packages the build and the wine run need when they are missing.
# Usage: scripts/build-win32.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-win32}

packages=(
  cmake make g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine64 wine libwine gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
. "$here/scripts/packages.sh"
packages_install "${packages[@]}"

cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake --build "$build" -j"$jobs"
echo "$build/engine-win32.exe"
