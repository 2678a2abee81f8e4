#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: in the normal build and in
# the AddressSanitizer + UndefinedBehaviorSanitizer build, with the command-file request
# reader under libFuzzer for a bounded time in between.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$here/scripts/setup.sh" "$here/build"
(cd "$here/build" && ctest -j"$jobs" --output-on-failure)

mkdir -p "$here/build"
if ! "$here/scripts/fuzz.sh" 90 >"$here/build/fuzz.log" 2>&1; then
  tail -n 60 "$here/build/fuzz.log"
  echo "fuzzing failed"
  exit 1
fi
grep -E '^fuzz_' "$here/build/fuzz.log" || true

"$here/scripts/setup.sh" "$here/build-asan" -DENGINE_SANITIZE=ON -DENGINE_BUILD_SSE=OFF -DENGINE_BUILD_BENCHMARKS=OFF
(cd "$here/build-asan" && ctest -j"$jobs" --output-on-failure)
