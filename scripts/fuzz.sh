#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/) and runs each for SECONDS
# (default 60) from its seed corpus in fuzz/corpus/. New inputs found are kept in
# build-fuzz/corpus/, crashes in build-fuzz/crashes/; the script fails on the first crash.
# Without clang it says so and does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]  (a whole number of seconds for each target)" >&2
  exit 2
fi
cxx=$(command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ is not installed (Debian packages clang and libclang-rt-dev); skipped"
  exit 0
fi
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DPC_BUILD_FUZZ=ON -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF >/dev/null
targets=(terminal_input script psf_font dos_path qview_snapshot png_picture line_deflater)
cmake --build build-fuzz -j"$jobs" --target "${targets[@]/#/fuzz_}"
mkdir -p build-fuzz/crashes
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  echo "== $t: ${seconds}s"
  # The seeds are read, never written: new inputs go to the build folder's corpus.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t-" "$corpus" "fuzz/corpus/$t" \
    2>&1 | grep -E "^(#[0-9]+ +DONE|Done|==[0-9]+==ERROR|SUMMARY|stat::number_of_executed_units|artifact_prefix|Test unit written)" || true
  if ls build-fuzz/crashes/"$t"-* >/dev/null 2>&1; then
    echo "fuzz.sh: $t crashed; the inputs are in build-fuzz/crashes/" >&2
    exit 1
  fi
done
echo "fuzz.sh: every target ran ${seconds}s clean"
