#!/usr/bin/env bash
# Runs the CPU benchmark's program (bench/cpu/mixed_loop.asm) on this project's PC and on
# Debian's DOSBox (normal core, cycles=max), and prints both times and their ratio.
#
#   bench/cpu/compare_dosbox.sh [BUILD_DIR] [REPEAT]
#
# DOSBox runs the .COM program with the work done REPEAT times (default 50), headless; its
# start-up and exit are measured with an empty program and taken off. Our PC's time is
# REPEAT times the per-call time of pc_bench's BM_MixedLoop.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
repeat="${2:-50}"
command -v dosbox > /dev/null || { echo "dosbox is not installed (apt-get install dosbox)" >&2; exit 2; }
command -v nasm > /dev/null || { echo "nasm is not installed" >&2; exit 2; }
[ -x "$build/pc_bench" ] || { echo "no $build/pc_bench: build the project first" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
nasm -f bin -DREPEAT="$repeat" -o "$work/MIXED.COM" "$here/mixed_loop.asm"
printf '\xcd\x20' > "$work/EMPTY.COM"  # INT 20h

run_dosbox() {  # program name; prints seconds
  cat > "$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
core=normal
cycles=max
[autoexec]
mount c $work
c:
$1
exit
CONF
  local start end
  start=$(date +%s.%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -noconsole \
    > "$work/dosbox.log" 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

empty=$(run_dosbox EMPTY.COM)
full=$(run_dosbox MIXED.COM)
dosbox_s=$(echo "$full - $empty" | bc -l)

ours_ms=$("$build/pc_bench" --benchmark_filter='^BM_MixedLoop$' --benchmark_format=json \
            --benchmark_min_time=1 2> /dev/null |
          python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"])')
ours_s=$(echo "$ours_ms * $repeat / 1000" | bc -l)

printf 'workload: %d x mixed_loop (%s instructions each)\n' "$repeat" \
  "$("$build/pc_bench" --benchmark_filter='^BM_MixedLoop$' --benchmark_format=json \
       --benchmark_min_time=0.1 2> /dev/null |
     python3 -c 'import json,sys; print(int(json.load(sys.stdin)["benchmarks"][0]["per_call"]))')"
printf 'this PC:  %.3f s\n' "$ours_s"
printf 'DOSBox:   %.3f s (normal core, cycles=max; %.3f s start-up taken off)\n' "$dosbox_s" "$empty"
printf 'DOSBox / this PC: %.2f\n' "$(echo "$dosbox_s / $ours_s" | bc -l)"
