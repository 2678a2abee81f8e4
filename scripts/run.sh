#!/usr/bin/env bash
# Installs what is needed, builds, lays out the data tree and starts the engine in it.
# Without a display the engine runs under its own Xvfb. Extra words go to the engine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"

tree=$here/run
mkdir -p "$tree/bin" "$tree/DATA" "$tree/INFO"
if [ ! -f "$tree/INFO/config.nfo" ]; then
  # OpenGL, preset 3 (1024x768 with screen effects), music on, no refresh rate.
  printf '1\n3\n1\n0\n' > "$tree/INFO/config.nfo"
fi

cd "$tree/bin"
if [ -z "${DISPLAY:-}" ]; then
  exec "$here/tests/xvfb_run.sh" "$here/build/engine" "$@"
fi
exec "$here/build/engine" "$@"
