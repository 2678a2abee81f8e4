#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: in the normal build and in
# the AddressSanitizer + UndefinedBehaviorSanitizer build, with the request and data
# readers under libFuzzer for a bounded time in between. The Windows program is built
# too (scripts/build-win32.sh, which installs MinGW-w64 and Wine), and the normal build's
# tests include its smoke test under Wine (test_win32_e2e), which must not be skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
stage() { echo "== test.sh: $* ($(date +%H:%M:%S))"; }

stage "build: packages and build/"
"$here/scripts/setup.sh" "$here/build"

stage "Windows build: build-win32/"
# Quiet when it works; its output (the end of it) when it does not.
win32_log=$here/build/build-win32.log
if ! "$here/scripts/build-win32.sh" >"$win32_log" 2>&1; then
  tail -n 80 "$win32_log"
  echo "the Windows build failed (all of its output: $win32_log)"
  exit 1
fi

stage "tests in build/"
(cd "$here/build" && ENGINE_WIN32_REQUIRED=1 ctest -j"$jobs" --output-on-failure)

stage "fuzzing: the libFuzzer targets for 90 s each, side by side, in build-fuzz/"
if ! "$here/scripts/fuzz.sh" 90 >"$here/build/fuzz.log" 2>&1; then
  tail -n 60 "$here/build/fuzz.log"
  echo "fuzzing failed"
  exit 1
fi
grep -E '^fuzz_' "$here/build/fuzz.log" || true

stage "sanitizer build: build-asan/"
"$here/scripts/setup.sh" "$here/build-asan" -DENGINE_SANITIZE=ON -DENGINE_BUILD_SSE=OFF -DENGINE_BUILD_BENCHMARKS=OFF

stage "tests in build-asan/"
(cd "$here/build-asan" && ctest -j"$jobs" --output-on-failure)
