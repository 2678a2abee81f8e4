#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs them side by side for a bounded time each:
# the command-file request reader, the model reader with a frame file, the image
# readers with the texture preparation, and the map loader. The data readers start
# from seeds that our data generator's writers make (fuzz_seeds).
# Usage: scripts/fuzz.sh [seconds per target, default 90]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-90}
build=$here/build-fuzz
jobs=${JOBS:-$(nproc)}
targets=(fuzz_command_file fuzz_model_reader fuzz_image_readers fuzz_map_loader)

if ! command -v clang++ >/dev/null 2>&1; then
  # shellcheck source=scripts/packages.sh
  . "$here/scripts/packages.sh"
  packages_install clang
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DENGINE_SANITIZE=ON -DENGINE_BUILD_SSE=OFF -DENGINE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}" fuzz_seeds

# Seeds of the request reader: the line ends, the code-line forms and the numbers it
# must take.
corpus=$build/fuzz-corpus
rm -rf "$corpus"
mkdir -p "$corpus/command_file"
printf 'MA\n1\n2.5\n-3e2\n' >"$corpus/command_file/lf"
printf 'MA\r\n1\r\n2\r\n' >"$corpus/command_file/crlf"
printf 'KA\0000\000' >"$corpus/command_file/nul"
printf 'MAX\n99999999999\ninf\nnan' >"$corpus/command_file/code3"
printf 'AA\nKA\n0\n' >"$corpus/command_file/two"
printf 'KA\n%0300d\n1\n' 7 >"$corpus/command_file/long"
"$build/tests/fuzz_seeds" "$corpus"

# Each target in its own folder, so that what one writes cannot meet another.
cd "$build"
pids=()
for target in "${targets[@]}"; do
  seeds=$corpus/${target#fuzz_}
  mkdir -p "$build/$target-run"
  (cd "$build/$target-run" && exec "$build/tests/$target" -max_total_time="$seconds" \
    -max_len=70000 -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$build/$target-" \
    "$seeds" >"$build/$target.log" 2>&1) &
  pids+=($!)
done
failed=0
for k in "${!targets[@]}"; do
  if ! wait "${pids[$k]}"; then
    echo "== ${targets[$k]} failed:"
    tail -n 60 "$build/${targets[$k]}.log"
    failed=1
  else
    echo "${targets[$k]}: $(grep -E '^Done [0-9]+ runs' "$build/${targets[$k]}.log" || echo done)"
  fi
done
exit $failed
