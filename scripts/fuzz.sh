#!/usr/bin/env bash
# Builds the libFuzzer target of the command-file request reader with clang in
# build-fuzz/ (AddressSanitizer and UndefinedBehaviorSanitizer on) and runs it for a
# bounded time. Usage: scripts/fuzz.sh [seconds, default 60]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=$here/build-fuzz
jobs=${JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends clang
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DENGINE_SANITIZE=ON -DENGINE_BUILD_SSE=OFF -DENGINE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_command_file

# Seeds: the line ends, the code-line forms and the numbers the reader must take.
corpus=$build/fuzz-corpus/command_file
mkdir -p "$corpus"
printf 'MA\n1\n2.5\n-3e2\n' >"$corpus/lf"
printf 'MA\r\n1\r\n2\r\n' >"$corpus/crlf"
printf 'KA\0000\000' >"$corpus/nul"
printf 'MAX\n99999999999\ninf\nnan' >"$corpus/code3"
printf 'AA\nKA\n0\n' >"$corpus/two"
printf 'KA\n%0300d\n1\n' 7 >"$corpus/long"

cd "$build"
"$build/tests/fuzz_command_file" -max_total_time="$seconds" -max_len=12000 -timeout=10 \
  -artifact_prefix="$build/" "$corpus"
