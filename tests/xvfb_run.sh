#!/usr/bin/env bash
# Runs one command against an X server of its own: Xvfb picks a free display number
# itself (-displayfd), so test programs can run in parallel without clashing.
# Screen 1024x768, depth 24.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Xvfb writes its display number into the pipe once it takes connections; should it end
# first, the pipe closes empty. Either way the read below returns, however long it takes.
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset +extension GLX \
  3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
number=""
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "xvfb_run: Xvfb did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
export DISPLAY=":$number"
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
