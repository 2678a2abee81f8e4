#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: in the normal build and in
# the AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$here/scripts/setup.sh" "$here/build"
(cd "$here/build" && ctest -j"$jobs" --output-on-failure)

"$here/scripts/setup.sh" "$here/build-asan" -DENGINE_SANITIZE=ON -DENGINE_BUILD_SSE=OFF -DENGINE_BUILD_BENCHMARKS=OFF
(cd "$here/build-asan" && ctest -j"$jobs" --output-on-failure)

# The command-file request reader under libFuzzer for a bounded time.
"$here/scripts/fuzz.sh" 60
