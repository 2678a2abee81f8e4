#!/usr/bin/env bash
# Installs the Debian packages the engine, its tools and its tests need, then configures
# and builds one build folder. Usage: scripts/setup.sh [build-dir] [extra cmake options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true

packages=(
  g++ cmake make pkg-config gzip locales
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri freeglut3-dev libglew-dev
  libx11-dev libxtst-dev libsdl1.2-dev libsdl-mixer1.2-dev
  libvorbis-dev libogg-dev libpng-dev libmp3lame-dev zlib1g-dev
  xvfb xauth x11-xserver-utils xdotool
  libgtest-dev libgmock-dev libbenchmark-dev clang libtinyobjloader-dev
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fusefat dosfstools
)
. "$here/scripts/packages.sh"
packages_install "${packages[@]}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
