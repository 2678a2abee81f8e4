#!/usr/bin/env bash
# Measures how many requests a second two builds of the Windows program take under Wine,
# side by side in one run: BEFORE and AFTER are two engine-win32.exe files (or the
# build-win32 folders that hold them), for instance the program before and after a change
# of the command-file code.
#
# By default (ORDER=together) the two programs run at the same time, so that the
# machine's load, whatever else runs on it, weighs on both alike, and both are measured
# over the same seconds of about the same part of the show; each then also slows the
# other's drawing. ORDER=alternate runs them one after the other instead, each alone.
# Either way the order is turned about every round (BEFORE AFTER, AFTER BEFORE, ...), so
# an even number of rounds gives each program the first place as often: the one started
# first is up first and a little further into its show when the measure starts. Each program has what it
# would have alone: a data tree of its own (the generated show tree, with the gzip.exe
# that lies beside the program in tools/ when there is one, and its own working folder
# bin beside DATA and INFO), a fresh Wine prefix of its own, so that one wineserver does
# not pace both, and an Xvfb server of its own (800x600 by default, SCREEN=WxH changes
# it; the settings file's video preset is PRESET, 3 by default).
#
# A round starts each program fresh. Once it takes a first request (AA, up to
# START_DEADLINE seconds, 300 by default) its show is playing in poll mode, and
# build/tools/request_rate hands it WARMUP_REQUESTS (20) DB requests untimed and then,
# for SECONDS seconds, DB requests back to back, each renamed onto engine.in as soon as
# the one before is gone and its answer checked. Then KA 0 puts it into the request
# wait and the same is done again; LA ends it. Every wait of the driver ends after
# REQUEST_DEADLINE seconds (60) or when its program has ended, and a program that LA does
# not end within that time is killed: the round then counts as failed for both, the
# driver's and the program's last words are shown, and the rounds go on.
#
# Prints every round's requests per second and its ratio AFTER/BEFORE, then per mode
# the median rate of each program over the rounds, the ratio of the medians and the
# median of the rounds' ratios, and the load average before and after. Nothing is
# asserted.
#
# Usage: [ORDER=together|alternate] [SCREEN=WxH] [PRESET=N] scripts/bench-win32-requests.sh BEFORE AFTER [SECONDS (10)] [ROUNDS (6)]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  sed -n 's/^# Usage: /usage: /p' "$0" >&2
  exit 2
fi
seconds=${3:-10}
rounds=${4:-6}
screen=${SCREEN:-800x600}
preset=${PRESET:-3}
warmup=${WARMUP_REQUESTS:-20}
start_deadline=${START_DEADLINE:-300}
request_deadline=${REQUEST_DEADLINE:-60}
order=${ORDER:-together}
if [ "$order" != together ] && [ "$order" != alternate ]; then
  echo "bench-win32-requests: ORDER is together or alternate" >&2
  exit 2
fi

# exe_of PATH: the program, given itself or its build folder, as an absolute path.
exe_of() {
  local path=$1
  [ -d "$path" ] && path=$path/engine-win32.exe
  if [ ! -f "$path" ]; then
    echo "bench-win32-requests: no program at $1" >&2
    exit 2
  fi
  echo "$(cd "$(dirname "$path")" && pwd)/$(basename "$path")"
}
declare -A exe
exe[before]=$(exe_of "$1")
exe[after]=$(exe_of "$2")

# The data generator and the driver are Linux programs of build/; build-win32/ gives the
# gzip.exe for a program that has none beside it, and build-win32.sh installs Wine.
"$here/scripts/setup.sh" "$here/build" >/dev/null
"$here/scripts/build-win32.sh" >/dev/null
driver=$here/build/tools/request_rate

work=$(mktemp -d)
names=(before after)
running=""
declare -A program server
# shellcheck source=scripts/win32-env.sh
source "$here/scripts/win32-env.sh"
cleanup() {
  local name
  set +e
  for name in "${names[@]}"; do
    if [ -n "${program[$name]:-}" ]; then
      kill "${program[$name]}" 2>/dev/null
      wait "${program[$name]}" 2>/dev/null
    fi
    if [ -d "$work/$name/wine/prefix" ]; then
      WINEPREFIX=$work/$name/wine/prefix wineserver -k 2>/dev/null
    fi
    if [ -n "${server[$name]:-}" ]; then
      kill "${server[$name]}" 2>/dev/null
      wait "${server[$name]}" 2>/dev/null
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$here/build/tools/make_data_tree" --gzip-exe "$here/build-win32/tools/gzip.exe" "$work/tree" >/dev/null
# OpenGL, the preset, music on, no refresh rate.
printf '1\n%s\n1\n0\n' "$preset" >"$work/tree/INFO/config.nfo"
for name in "${names[@]}"; do
  mkdir -p "$work/$name/tree/bin" "$work/$name/runs"
  cp -a "$work/tree/DATA" "$work/tree/INFO" "$work/$name/tree/"
  gzip_exe=$(dirname "${exe[$name]}")/tools/gzip.exe
  if [ -f "$gzip_exe" ]; then cp "$gzip_exe" "$work/$name/tree/DATA/engine/gzip.exe"; fi
  # A prefix of its own, made in a subshell: the variables it sets are set again for
  # each start below.
  (win32_wine_prefix "$work/$name/wine" null)

  # The X server of its own.
  started=0
  win32_xvfb_start "$work/$name" "$screen" && started=1
  server[$name]=$xvfb_pid
  if [ "$started" = 0 ]; then
    echo "bench-win32-requests: Xvfb did not start" >&2
    exit 1
  fi
  echo "$xvfb_display" >"$work/$name/display-name"
done
rm -rf "$work/tree"

# start NAME ROUND: starts program NAME in its tree, prefix and X server.
start() {
  local name=$1 round=$2 dir=$work/$1
  rm -f "$dir/tree/bin/engine.in" "$dir/tree/bin/engine.in.tmp" "$dir/tree/bin/engine.out"
  (
    cd "$dir/tree/bin"
    export WINEPREFIX=$dir/wine/prefix HOME=$dir/wine/home WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
    export DISPLAY LIBGL_ALWAYS_SOFTWARE=1
    DISPLAY=$(cat "$dir/display-name")
    exec "$WINE64" "${exe[$name]}" >"$dir/runs/console-$round" 2>&1
  ) &
  program[$name]=$!
}

# drive ROUND OUT DEADLINE ACTION...: the driver's ACTION on the programs of $running
# at once, each one's output into runs/OUT-ROUND (OUT "-": none); false when it failed
# for any.
drive() {
  local round=$1 out=$2 deadline=$3 name status=0
  shift 3
  local -A driving
  for name in $running; do
    local to=/dev/null
    [ "$out" != - ] && to=$work/$name/runs/$out-$round
    "$driver" --pid "${program[$name]}" --deadline "$deadline" "$work/$name/tree/bin" "$@" \
      >"$to" 2>>"$work/$name/runs/driver-$round" &
    driving[$name]=$!
  done
  for name in $running; do
    wait "${driving[$name]}" || status=1
  done
  return $status
}

# end NAME ROUND: ends program NAME through LA, or kills it when it does not end in time;
# false when it had to be killed.
end() {
  local name=$1 round=$2 dir=$work/$1 waited=0 status=0
  "$driver" "$dir/tree/bin" put LA 2>>"$dir/runs/driver-$round" || true
  while kill -0 "${program[$name]}" 2>/dev/null && [ "$waited" -lt $((request_deadline * 10)) ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "${program[$name]}" 2>/dev/null; then
    echo "the program did not end within ${request_deadline} s of LA" >>"$dir/runs/driver-$round"
    status=1
    kill "${program[$name]}" 2>/dev/null || true
    WINEPREFIX=$dir/wine/prefix wineserver -k 2>/dev/null || true
  fi
  wait "${program[$name]}" 2>/dev/null || true
  program[$name]=""
  rm -f "$dir/tree/bin/engine.in" "$dir/tree/bin/engine.in.tmp"
  return $status
}

rate() { cut -d' ' -f3 "$work/$1/runs/$2-$3"; }

# session ROUND NAME...: the named programs from their start to their end, at once.
session() {
  local round=$1 ok=1 name
  shift
  running="$*"
  for name in $running; do start "$name" "$round"; done
  drive "$round" - "$start_deadline" send AA &&
    drive "$round" - "$request_deadline" db "$warmup" &&
    drive "$round" show "$request_deadline" db-for "$seconds" &&
    drive "$round" - "$request_deadline" send KA 0 &&
    drive "$round" - "$request_deadline" db "$warmup" &&
    drive "$round" wait "$request_deadline" db-for "$seconds" || ok=0
  for name in $running; do end "$name" "$round" || ok=0; done
  [ "$ok" = 1 ]
}

# round ROUND: both programs once, at once or one after the other.
round() {
  local round=$1 ok=1 name
  # The one started first gets up first and is that much further into its show when the
  # measure starts: the order is turned about every round in either way.
  if [ "$order" = together ] && [ $((round % 2)) = 1 ]; then
    session "$round" before after || ok=0
  elif [ "$order" = together ]; then
    session "$round" after before || ok=0
  elif [ $((round % 2)) = 1 ]; then
    session "$round" before && session "$round" after || ok=0
  else
    session "$round" after && session "$round" before || ok=0
  fi
  if [ "$ok" = 1 ]; then
    printf '  round %d' "$round"
    for mode in show wait; do
      printf '  %s %7.1f/s before %7.1f/s after (%s)' "$mode" "$(rate before "$mode" "$round")" \
        "$(rate after "$mode" "$round")" \
        "$(awk -v a="$(rate after "$mode" "$round")" -v b="$(rate before "$mode" "$round")" \
          'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    done
    echo
  else
    echo "  round $round failed:"
    for name in "${names[@]}"; do
      rm -f "$work/$name/runs/show-$round" "$work/$name/runs/wait-$round"
      [ -f "$work/$name/runs/console-$round" ] || continue
      echo "    $name:"
      sed 's/^/      /' "$work/$name/runs/driver-$round" 2>/dev/null
      tr -d '\r' <"$work/$name/runs/console-$round" | tail -n 15 | sed 's/^/      | /'
    done
  fi
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
echo "DB requests per second under Wine, each program on an Xvfb ${screen}x24 (llvmpipe) of its own, preset $preset, $(nproc) processors:"
echo "  before: ${exe[before]}"
echo "  after:  ${exe[after]}"
echo "  $order, $seconds s each in the show (poll mode) and in the request wait (KA 0) after $warmup untimed requests, $rounds rounds"
for r in $(seq 1 "$rounds"); do round "$r"; done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# median: the median of the numbers on standard input, one a line ("" for none).
median() {
  sort -g | awk '
    { v[NR] = $1 }
    END { if (NR) printf "%.2f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "Medians over the rounds (requests per second):"
for mode in show wait; do
  count=$(find "$work/after/runs" -name "$mode-*" | wc -l)
  b=$(find "$work/before/runs" -name "$mode-*" -exec cat {} + | cut -d' ' -f3 | median)
  a=$(find "$work/after/runs" -name "$mode-*" -exec cat {} + | cut -d' ' -f3 | median)
  ratios=$(for f in "$work/after/runs/$mode"-*; do
    [ -f "$f" ] || continue
    awk -v a="$(cut -d' ' -f3 "$f")" -v b="$(cut -d' ' -f3 "$work/before/runs/$(basename "$f")")" \
      'BEGIN { if (b > 0) print a / b }'
  done | median)
  label=$([ "$mode" = show ] && echo "show (poll mode)" || echo "request wait (KA 0)")
  printf '  %-20s before %8s  after %8s  after/before: of the medians %s, median of the rounds %s (%d rounds)\n' \
    "$label" "${b:--}" "${a:--}" \
    "$(awk -v a="${a:-0}" -v b="${b:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }')" \
    "${ratios:--}" "$count"
done
echo "Load average (1, 5, 15 min): $load_start at the start, $load_end at the end"
