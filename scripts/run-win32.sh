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
# shellcheck source=scripts/show-tree.sh
source "$here/scripts/show-tree.sh"
show_tree_ensure "$here/build/tools/make_data_tree" "$tree" --gzip-exe "$gzip_exe"
# A newer gzip.exe replaces the one of an older tree.
cp "$gzip_exe" "$tree/DATA/engine/gzip.exe"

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
status=0
"$here/tests/xvfb_run.sh" "$here/scripts/play-with-shots.sh" "$here/build/tools/screen_grab" \
  "$tree/screenshots-$(date +%Y%m%d-%H%M%S)" "$WINE64" "$exe" "$@" || status=$?
exit $status
