#!/usr/bin/env bash
# The interpreter's figures bare and with a real DOS program: the medians over REPS runs
# of BM_MixedLoop (the loop called from the host) and BM_MixedLoopUnderDos (the same loop
# as MIXED.COM typed at the prompt, BIOS and DOS under it, the timer interrupting), in
# instructions per host second and virtual seconds per host second, and their ratio.
#
#   bench/cpu/real_program_figures.sh [BUILD_DIR] [REPS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
reps="${2:-9}"
[ -x "$build/pc_bench" ] || { echo "no $build/pc_bench: build the project first" >&2; exit 2; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/pc_bench" --benchmark_filter='^BM_MixedLoop(UnderDos)?(/real_time)?$' \
  --benchmark_repetitions="$reps" --benchmark_min_time=0.5 --benchmark_format=json 2> /dev/null |
  python3 -c '
import json, statistics, sys
runs = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") != "iteration" or "error_occurred" in b:
        continue
    runs.setdefault(b["run_name"].split("/")[0], []).append(b)
def median(name, counter):
    return statistics.median(b[counter] for b in runs[name])
rows = [("bare", "BM_MixedLoop"), ("under DOS", "BM_MixedLoopUnderDos")]
if any(name not in runs for _, name in rows):
    sys.exit("a benchmark did not run: " + ", ".join(sorted(runs)))
for label, name in rows:
    print("%-10s %7.1f M instructions/s  %6.1f virtual s/s  (%d runs)" %
          (label, median(name, "instructions") / 1e6, median(name, "virtual_s"), len(runs[name])))
print("under DOS / bare: %.2f" %
      (median("BM_MixedLoopUnderDos", "instructions") / median("BM_MixedLoop", "instructions")))
'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
