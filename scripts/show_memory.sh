#!/usr/bin/env bash
# Plays the whole show headless (its own Xvfb, SDL's dummy audio driver, its own copy of
# the data tree) and reports the engine's resident memory: the peak (VmHWM, read from
# /proc/PID/status every tenth of a second until the process is gone, so the last
# reading is the final one) and the resident size (VmRSS) at the end of each show phase,
# so that growth can be pinned to the phase that causes it.
# Usage: scripts/show_memory.sh [engine-program] [limit-MB]
#   engine-program  defaults to build/engine, built beforehand; make_data_tree is taken
#                   from the tools folder beside it
#   limit-MB        the peak allowed (default 300; 0 for none): above it the script fails
# The phase is the first field of the engine's show_state, read through /proc/PID/mem at
# the symbol's address. Where that cannot be read (no symbols, no permission), the
# resident size is reported every 10 seconds instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
engine=$(realpath "${1:-$here/build/engine}")
limit=${2:-300}
tools=$(dirname "$engine")/tools
[ -x "$engine" ] || { echo "show_memory: no engine program at $engine" >&2; exit 2; }
[ -x "$tools/make_data_tree" ] || { echo "show_memory: no $tools/make_data_tree" >&2; exit 2; }

tree=$(mktemp -d "${TMPDIR:-/tmp}/show-memory.XXXXXX")
trap 'rm -rf "$tree"' EXIT
"$tools/make_data_tree" "$tree" >/dev/null
mkdir -p "$tree/bin"

# Offset of show_state in the program file; the load address is added once it runs.
state_offset=$(nm "$engine" 2>/dev/null | awk '$3 == "show_state" {print $1; exit}') || true

echo "Playing the show with $engine (a few minutes)..."
export SDL_AUDIODRIVER=dummy
cd "$tree/bin"
status=0
# Each sample: whole seconds since start, VmRSS and VmHWM in kB, phase (-1 when unknown).
"$here/tests/xvfb_run.sh" bash -c '
  engine=$1 state_offset=$2 samples=$3
  "$engine" >"$samples.console" 2>&1 &
  pid=$!
  address=""
  : >"$samples"
  while status=$(cat "/proc/$pid/status" 2>/dev/null); do
    rss=$(awk "/^VmRSS:/ {print \$2}" <<<"$status")
    hwm=$(awk "/^VmHWM:/ {print \$2}" <<<"$status")
    [ -n "$hwm" ] || break  # exited: only the zombie is left
    if [ -z "$address" ] && [ -n "$state_offset" ]; then
      base=$(awk -v f="$engine" "\$6 == f {split(\$1, a, \"-\"); print a[1]; exit}" "/proc/$pid/maps" 2>/dev/null) || true
      [ -z "$base" ] || address=$(( 16#$base + 16#$state_offset ))
    fi
    phase=-1
    if [ -n "$address" ]; then
      phase=$(dd if="/proc/$pid/mem" iflag=skip_bytes,count_bytes skip="$address" count=4 bs=4 2>/dev/null |
              od -An -td4 | tr -d " ") || phase=-1
      [ -n "$phase" ] || phase=-1
    fi
    echo "$SECONDS $rss $hwm $phase" >>"$samples"
    sleep 0.1
  done
  wait "$pid"
' show-memory "$engine" "$state_offset" "$tree/samples" || status=$?

if [ ! -s "$tree/samples" ]; then
  echo "show_memory: no readings of the engine" >&2
  exit 1
fi
if awk '$4 >= 0 {found = 1} END {exit !found}' "$tree/samples"; then
  echo "Resident memory (VmRSS) at the end of each phase, MB:"
  awk '$4 >= 0 {if ($4 != phase && phase != "") printf "  phase %2d  %6.1f\n", phase, last / 1024; phase = $4; last = $2}
       END {printf "  phase %2d  %6.1f\n", phase, last / 1024}' "$tree/samples"
else
  echo "Resident memory (VmRSS) every 10 seconds, MB:"
  awk '{b = int($1 / 10); if (b != bucket && bucket != "") printf "  %4d s  %6.1f\n", 10 * bucket, last / 1024; bucket = b; last = $2}
       END {printf "  %4d s  %6.1f\n", 10 * bucket, last / 1024}' "$tree/samples"
fi
peak_kb=$(tail -n 1 "$tree/samples" | awk '{print $3}')
peak_mb=$(( (peak_kb + 1023) / 1024 ))
echo "Peak resident memory (VmHWM): $peak_mb MB; engine exit status $status"
if [ "$status" -ne 0 ]; then
  tail -n 20 "$tree/samples.console" >&2
  exit 1
fi
if [ "$limit" -gt 0 ] && [ "$peak_mb" -gt "$limit" ]; then
  echo "show_memory: the peak is above $limit MB" >&2
  exit 1
fi
