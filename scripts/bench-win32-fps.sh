#!/usr/bin/env bash
# Measures the frame rate of the Windows program under Wine against the Linux program,
# one after the other on the same Xvfb server (1024x768x24, Mesa's llvmpipe), each
# playing the show from the start of the same generated data tree for SECONDS seconds.
# Mesa itself counts the frames: its HUD writes the frames per second of every second
# into a file (GALLIUM_HUD_DUMP_DIR), so neither program is changed for the measure.
# Prints, per program, the video mode it got and the mean and median of the samples
# after the first WARMUP seconds (the loading screen). Nothing is asserted.
# Usage: scripts/bench-win32-fps.sh [SECONDS (60)] [PRESET (3)] [WARMUP (10)]
#   PRESET is the video preset of the settings file: 3 is 1024x768 with screen
#   effects, 1 is 800x600 without them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
preset=${2:-3}
warmup=${3:-10}

"$here/scripts/setup.sh" "$here/build" >/dev/null
"$here/scripts/build-win32.sh" >/dev/null

work=$(mktemp -d)
# shellcheck source=scripts/win32-env.sh
source "$here/scripts/win32-env.sh"
cleanup() {
  win32_wine_end
  rm -rf "$work"
}
trap cleanup EXIT

"$here/build/tools/make_data_tree" --gzip-exe "$here/build-win32/tools/gzip.exe" "$work/tree" >/dev/null
mkdir -p "$work/tree/bin" "$work/linux" "$work/win32"
# OpenGL, the preset, music on, no refresh rate.
printf '1\n%s\n1\n0\n' "$preset" >"$work/tree/INFO/config.nfo"
win32_wine_prefix "$work/wine" null

# Runs one program in the tree for the given seconds, then ends it through LA.
cat >"$work/play.sh" <<'EOF'
#!/usr/bin/env bash
set -u
seconds=$1 hud=$2 out=$3
shift 3
cd "$(dirname "$out")/../tree/bin"
rm -f engine.in engine.out
GALLIUM_HUD=simple,fps GALLIUM_HUD_PERIOD=1 GALLIUM_HUD_DUMP_DIR=$hud SDL_AUDIODRIVER=dummy \
  "$@" >"$out" 2>/dev/null &
engine=$!
sleep "$seconds"
printf 'LA\n' >engine.in.tmp
mv engine.in.tmp engine.in
wait "$engine" || true
rm -f engine.in
EOF
chmod +x "$work/play.sh"

"$here/tests/xvfb_run.sh" bash -c '
  "$1" "$2" "$3/linux" "$3/linux/console" "$4"
  "$1" "$2" "$3/win32" "$3/win32/console" "$5" "$6"
' bench "$work/play.sh" "$seconds" "$work" "$here/build/engine" "$WINE64" "$here/build-win32/engine-win32.exe"

report() {
  local name=$1 dir=$2
  local mode tried
  # The start-up names each mode it tries ("...: 1024x768:32") and then "...RGBA&32b/p"
  # for a game mode or "...RGBA" for the 800 x 600 window at the end of the fallbacks.
  tried=$(tr -d '\r' <"$dir/console" | grep -ao 's: [0-9]*x[0-9]*[:0-9@]*' | tail -n 1 | cut -c4- || true)
  mode=$(tr -d '\r' <"$dir/console" | grep -ao '\.\.\.RGBA[^ ]*' | head -n 1 || true)
  [ "$mode" = "...RGBA" ] && mode="window 800x600" || mode="game mode $tried"
  if [ ! -s "$dir/fps" ]; then
    printf '%-26s %-22s no samples\n' "$name" "$mode"
    return
  fi
  tail -n +"$((warmup + 1))" "$dir/fps" | sort -g | awk -v name="$name" -v mode="$mode" '
    { v[NR] = $1; sum += $1 }
    END {
      if (NR == 0) { printf "%-26s %-22s no samples after the warm-up\n", name, mode; exit }
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-26s %-22s %4d samples  mean %7.2f fps  median %7.2f fps\n", name, mode, NR, sum / NR, median
    }'
}
echo "Frame rate on Xvfb 1024x768x24 (llvmpipe), preset $preset, ${seconds} s each, first ${warmup} s left out:"
report "Linux engine" "$work/linux"
report "engine-win32.exe (Wine)" "$work/win32"
