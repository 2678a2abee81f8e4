#!/usr/bin/env bash
# Installs what is needed, builds, generates the data tree when it is missing and plays
# the show in it. Without a display the engine runs under its own Xvfb with SDL's dummy
# audio driver, and a picture of the screen is saved every few seconds into a folder
# named on the console. Extra words go to the engine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"

tree=$here/run
if [ ! -d "$tree/DATA" ] || [ -z "$(ls -A "$tree/DATA")" ]; then
  # The data tree is ours, made by tools/make_data_tree; it is written aside and moved
  # in whole, so an interrupted run leaves no half tree behind.
  rm -rf "$tree/.data-new"
  "$here/build/tools/make_data_tree" "$tree/.data-new"
  mkdir -p "$tree/INFO"
  rm -rf "$tree/DATA"
  mv "$tree/.data-new/DATA" "$tree/DATA"
  [ -f "$tree/INFO/config.nfo" ] || cp "$tree/.data-new/INFO/config.nfo" "$tree/INFO/config.nfo"
  rm -rf "$tree/.data-new"
fi
mkdir -p "$tree/bin" "$tree/INFO"
if [ ! -f "$tree/INFO/config.nfo" ]; then
  # OpenGL, preset 3 (1024x768 with screen effects), music on, no refresh rate.
  printf '1\n3\n1\n0\n' > "$tree/INFO/config.nfo"
fi

cd "$tree/bin"
if [ -n "${DISPLAY:-}" ]; then
  exec "$here/build/engine" "$@"
fi

shots=$tree/screenshots-$(date +%Y%m%d-%H%M%S)
mkdir -p "$shots"
echo "Pictures of the show go to $shots (one every ${SHOT_SECONDS:-5} seconds)."
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
exec "$here/tests/xvfb_run.sh" bash -c '
  "$1" "${@:4}" &
  engine=$!
  "$2" "$3" "${SHOT_SECONDS:-5}" "$engine" &
  wait "$engine"
  status=$?
  wait
  exit $status
' run-show "$here/build/engine" "$here/build/tools/screen_grab" "$shots" "$@"
