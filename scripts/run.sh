#!/usr/bin/env bash
# Installs what is needed, builds, generates the data tree when it is missing and plays
# the show in it. Without a display the engine runs under its own Xvfb with SDL's dummy
# audio driver, and a picture of the screen is saved every few seconds into a folder
# named on the console. Extra words go to the engine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"

tree=$here/run
# shellcheck source=scripts/show-tree.sh
source "$here/scripts/show-tree.sh"
# The data tree is ours, made by tools/make_data_tree.
show_tree_ensure "$here/build/tools/make_data_tree" "$tree"

cd "$tree/bin"
if [ -n "${DISPLAY:-}" ]; then
  exec "$here/build/engine" "$@"
fi

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
exec "$here/tests/xvfb_run.sh" "$here/scripts/play-with-shots.sh" "$here/build/tools/screen_grab" \
  "$tree/screenshots-$(date +%Y%m%d-%H%M%S)" "$here/build/engine" "$@"
