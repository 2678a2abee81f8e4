# The Wine environment the Windows program runs in; sourced by the scripts that run it.
# scripts/build-win32.sh installs Wine and GStreamer's base and good plugins, through
# which MCI plays mp3 and ogg.
#
#   win32_wine_prefix DIR [SOUND]
#                             makes a fresh prefix in DIR/prefix (no mono, no gecko) and
#                             exports WINEPREFIX, WINEDLLOVERRIDES and WINEDEBUG for it;
#                             SOUND "null" (the default) gives ALSA a null output device
#                             through DIR/home/.asoundrc, so music renders without a
#                             sound card; SOUND "host" keeps the user's own sound set-up
#   win32_wine_end            ends the prefix's wineserver
#   WINE64                    the 64-bit loader

WINE64=$(command -v wine64 || echo /usr/lib/wine/wine64)

win32_wine_prefix() {
  local dir=$1 sound=${2:-null}
  mkdir -p "$dir"
  rm -rf "$dir/prefix"
  export WINEPREFIX=$dir/prefix
  # Without mono and gecko the prefix is made in seconds and asks nothing.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG=${WINEDEBUG:--all}
  if [ "$sound" = null ]; then
    # ALSA reads ~/.asoundrc after its own configuration: a null default device takes
    # the place of the missing sound card (without one, MCI cannot open an mp3: 277).
    mkdir -p "$dir/home"
    cat >"$dir/home/.asoundrc" <<'EOF'
pcm.!default {
    type null
}
ctl.!default {
    type hw
    card 0
}
EOF
    export HOME=$dir/home
  fi
  # 32-bit Wine is not installed: wineboot's note about syswow64 is expected.
  "$WINE64" wineboot -i >/dev/null 2>&1
  wineserver -w
}

win32_wine_end() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  return 0
}

# Starts an Xvfb of SCREEN (WxH, depth 24) with its files in DIR: sets xvfb_pid and
# xvfb_display (":N") once it takes connections; 1, with its log shown, when it ended
# instead (Xvfb names its display then, or the pipe closes empty).
win32_xvfb_start() {
  local dir=$1 screen=$2 number=""
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset +extension GLX \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r number <"$dir/display" || true
  if [ -z "$number" ]; then
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  xvfb_display=":$number"
}
