#!/usr/bin/env bash
# Plays the show with the Windows program under Wine: builds it (scripts/build-win32.sh,
# which installs MinGW-w64 and Wine), generates the Windows data tree into run-win32/
# when it is missing (the Linux data generator, with the music as mp3 and our gzip.exe
# in DATA/engine) and runs build-win32/engine-win32.exe in run-win32/bin in a fresh Wine
# prefix. Without a display (no DISPLAY) it plays under an Xvfb server of its own with
# ALSA's null device for the music, and saves a PNG picture of the screen every 5
# seconds (SHOT_SECONDS changes that) into run-win32/screenshots-DATE-TIME.
# Extra words go to the engine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build-win32.sh" >/dev/null
exe=$here/build-win32/engine-win32.exe
gzip_exe=$here/build-win32/tools/gzip.exe

tree=$here/run-win32
if [ ! -d "$tree/DATA" ] || [ -z "$(ls -A "$tree/DATA")" ] || [ -z "${DISPLAY:-}" ]; then
  # The generator and the screen-picture tool are Linux programs of build/.
  "$here/scripts/setup.sh" "$here/build"
fi
if [ ! -d "$tree/DATA" ] || [ -z "$(ls -A "$tree/DATA")" ]; then
  # Written aside and moved in whole, so an interrupted run leaves no half tree behind.
  rm -rf "$tree/.data-new"
  "$here/build/tools/make_data_tree" --gzip-exe "$gzip_exe" "$tree/.data-new"
  mkdir -p "$tree/INFO"
  rm -rf "$tree/DATA"
  mv "$tree/.data-new/DATA" "$tree/DATA"
  [ -f "$tree/INFO/config.nfo" ] || cp "$tree/.data-new/INFO/config.nfo" "$tree/INFO/config.nfo"
  rm -rf "$tree/.data-new"
fi
# A newer gzip.exe replaces the one of an older tree.
cp "$gzip_exe" "$tree/DATA/engine/gzip.exe"
mkdir -p "$tree/bin" "$tree/INFO"
if [ ! -f "$tree/INFO/config.nfo" ]; then
  # OpenGL, preset 3 (1024x768 with screen effects), music on, no refresh rate.
  printf '1\n3\n1\n0\n' > "$tree/INFO/config.nfo"
fi

# shellcheck source=scripts/win32-env.sh
source "$here/scripts/win32-env.sh"
wine_dir=$(mktemp -d)
cleanup() {
  win32_wine_end
  rm -rf "$wine_dir"
}
trap cleanup EXIT

cd "$tree/bin"
if [ -n "${DISPLAY:-}" ]; then
  win32_wine_prefix "$wine_dir" host
  status=0
  "$WINE64" "$exe" "$@" || status=$?
  exit $status
fi

win32_wine_prefix "$wine_dir" null
shots=$tree/screenshots-$(date +%Y%m%d-%H%M%S)
mkdir -p "$shots"
echo "Pictures of the show go to $shots (one every ${SHOT_SECONDS:-5} seconds)."
status=0
"$here/tests/xvfb_run.sh" bash -c '
  "$1" "$2" "${@:5}" &
  engine=$!
  "$3" "$4" "${SHOT_SECONDS:-5}" "$engine" &
  wait "$engine"
  status=$?
  wait
  exit $status
' run-show "$WINE64" "$exe" "$here/build/tools/screen_grab" "$shots" "$@" || status=$?
exit $status
