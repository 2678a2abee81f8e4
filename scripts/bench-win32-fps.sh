#!/usr/bin/env bash
# Measures the frame rate of the Windows program under Wine against the Linux program,
# one after the other on one Xvfb server of its own (Mesa's llvmpipe), each playing the
# show from the start of the same generated data tree for SECONDS seconds. The screen is
# 800x600 (SCREEN changes that), the size of the Linux program's window, which it always
# gets under Xvfb: the Windows program's game mode cannot be larger than the screen, so
# both programs draw the same number of pixels. Each program's drawn size is read from
# the X server while it plays and printed beside its figures.
# Mesa itself counts the frames: its HUD writes the frames per second of every second
# into a file (GALLIUM_HUD_DUMP_DIR), so neither program is changed for the measure.
# Prints, per program, the video mode it got, the size of its largest window, and the
# mean and median of the samples after the first WARMUP seconds (the loading screen),
# then the ratio of the two. Nothing is asserted.
# Usage: [SCREEN=WxH] scripts/bench-win32-fps.sh [SECONDS (60)] [PRESET (3)] [WARMUP (10)]
#   PRESET is the video preset of the settings file: 3 is 1024x768 with screen
#   effects, 1 is 800x600 without them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
preset=${2:-3}
warmup=${3:-10}
screen=${SCREEN:-800x600}

"$here/scripts/setup.sh" "$here/build" >/dev/null
"$here/scripts/build-win32.sh" >/dev/null

work=$(mktemp -d)
server=""
# shellcheck source=scripts/win32-env.sh
source "$here/scripts/win32-env.sh"
cleanup() {
  win32_wine_end
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$here/build/tools/make_data_tree" --gzip-exe "$here/build-win32/tools/gzip.exe" "$work/tree" >/dev/null
mkdir -p "$work/tree/bin" "$work/linux" "$work/win32"
# OpenGL, the preset, music on, no refresh rate.
printf '1\n%s\n1\n0\n' "$preset" >"$work/tree/INFO/config.nfo"
win32_wine_prefix "$work/wine" null

# The X server.
started=0
win32_xvfb_start "$work" "$screen" && started=1
server=$xvfb_pid
if [ "$started" = 0 ]; then
  echo "bench-win32-fps: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY="$xvfb_display" LIBGL_ALWAYS_SOFTWARE=1

# The largest window on the screen but the root, as WxH: the area the program draws into.
drawn_size() {
  local root id best="" best_area=0 w h
  root=$(xdotool search --maxdepth 0 --name '' 2>/dev/null)
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    [ "$id" = "$root" ] && continue
    read -r w h < <(xdotool getwindowgeometry "$id" 2>/dev/null |
      sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p') || continue
    [ -n "${w:-}" ] && [ $((w * h)) -gt "$best_area" ] && best_area=$((w * h)) && best="${w}x${h}"
  done
  echo "${best:-unknown}"
}

# play DIR PROGRAM...: runs the program in the tree for the given seconds with Mesa's
# HUD counting its frames into DIR/fps, notes the size it draws once the warm-up is
# over, then ends it through LA.
play() {
  local dir=$1 engine
  shift
  (
    cd "$work/tree/bin"
    rm -f engine.in engine.out
    GALLIUM_HUD=simple,fps GALLIUM_HUD_PERIOD=1 GALLIUM_HUD_DUMP_DIR=$dir SDL_AUDIODRIVER=dummy \
      exec "$@" >"$dir/console" 2>/dev/null
  ) &
  engine=$!
  sleep "$warmup"
  drawn_size >"$dir/size"
  sleep $((seconds > warmup ? seconds - warmup : 0))
  printf 'LA\n' >"$work/tree/bin/engine.in.tmp"
  mv "$work/tree/bin/engine.in.tmp" "$work/tree/bin/engine.in"
  wait "$engine" || true
  rm -f "$work/tree/bin/engine.in"
}
play "$work/linux" "$here/build/engine"
play "$work/win32" "$WINE64" "$here/build-win32/engine-win32.exe"

# report NAME DIR: one line of figures; the mean goes to DIR/mean for the ratio.
report() {
  local name=$1 dir=$2
  local mode tried
  # The start-up names each mode it tries ("...: 1024x768:32") and then "...RGBA&32b/p"
  # for a game mode or "...RGBA" for the 800 x 600 window at the end of the fallbacks.
  tried=$(tr -d '\r' <"$dir/console" | grep -ao 's: [0-9]*x[0-9]*[:0-9@]*' | tail -n 1 | cut -c4- || true)
  mode=$(tr -d '\r' <"$dir/console" | grep -ao '\.\.\.RGBA[^ ]*' | head -n 1 || true)
  [ "$mode" = "...RGBA" ] && mode="window" || mode="game mode $tried"
  mode="$mode, draws $(cat "$dir/size")"
  if [ ! -s "$dir/fps" ]; then
    printf '%-24s %-34s no samples\n' "$name" "$mode"
    return
  fi
  tail -n +"$((warmup + 1))" "$dir/fps" | sort -g | awk -v name="$name" -v mode="$mode" -v out="$dir/mean" '
    { v[NR] = $1; sum += $1 }
    END {
      if (NR == 0) { printf "%-24s %-34s no samples after the warm-up\n", name, mode; exit }
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-24s %-34s %4d samples  mean %7.2f fps  median %7.2f fps\n", name, mode, NR, sum / NR, median
      printf "%f\n", sum / NR > out
    }'
}
echo "Frame rate on Xvfb ${screen}x24 (llvmpipe), preset $preset, ${seconds} s each, first ${warmup} s left out:"
report "Linux engine" "$work/linux"
report "engine-win32.exe (Wine)" "$work/win32"
if [ "$(cat "$work/linux/size")" != "$(cat "$work/win32/size")" ]; then
  echo "The two programs draw different sizes: the ratio below compares unlike work."
fi
if [ -s "$work/linux/mean" ] && [ -s "$work/win32/mean" ]; then
  awk -v linux="$(cat "$work/linux/mean")" -v win32="$(cat "$work/win32/mean")" 'BEGIN {
    if (linux > 0) printf "Windows program / Linux program (means): %.2f\n", win32 / linux }'
fi
