#!/usr/bin/env bash
# Measures what the interactive `pc` costs the host while the PC idles at its prompt:
# runs the binary in a pseudo-terminal (util-linux `script`), lets it boot, then reads its
# CPU time from /proc over a measuring period and reports it as a share of one core.
#   scripts/pc_idle_cpu.sh [SECONDS] [PC-OPTIONS...]     (default 10 s; build/pc)
# PC_BIN=path/to/pc picks another binary.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
bin=${PC_BIN:-build/pc}
if [ ! -x "$bin" ]; then
  echo "no $bin: build first (scripts/pc.sh builds build/)" >&2
  exit 1
fi
boot_seconds=3
scratch=$(mktemp -d)
pc_pid=""
cleanup() {
  if [ -n "$pc_pid" ] && kill -0 "$pc_pid" 2>/dev/null; then kill -TERM "$pc_pid"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# `script` gives pc a terminal of its own; the sleep keeps that terminal's input open
# (and silent) for the whole run. `exec` makes pc the direct child of `script`.
mkdir -p "$scratch/c"
cmd="stty cols 100 rows 30; exec $(printf '%q' "$bin") --drive C=$(printf '%q' "$scratch/c") $*"
sleep $((boot_seconds + seconds + 5)) | script -qfec "$cmd" /dev/null >"$scratch/out" 2>&1 &
script_pid=$!
for _ in $(seq 50); do
  pc_pid=$(ps -o pid= --ppid "$script_pid" | tr -d ' ' | head -n1)
  [ -n "$pc_pid" ] && [ "$(readlink "/proc/$pc_pid/exe" 2>/dev/null)" = "$(readlink -f "$bin")" ] && break
  pc_pid=""
  sleep 0.1
done
if [ -z "$pc_pid" ]; then
  echo "pc did not start" >&2
  exit 1
fi

cpu_ticks() {  # utime + stime of the process, threads included, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
hz=$(getconf CLK_TCK)
sleep "$boot_seconds"
before=$(cpu_ticks "$pc_pid")
start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks "$pc_pid")
end=$(date +%s.%N)
awk -v b="$before" -v a="$after" -v hz="$hz" -v s="$start" -v e="$end" 'BEGIN {
  cpu = (a - b) / hz; wall = e - s;
  printf "pc at an idle prompt: %.2f s of CPU in %.2f s: %.2f %% of one core\n", cpu, wall, 100 * cpu / wall
}'
