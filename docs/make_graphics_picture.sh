#!/usr/bin/env bash
# Takes the README's picture of a graphics mode in the terminal: the shell's GRAPH program
# in mode 04h, as `screen ansi` prints it (80 cells wide, half blocks, the terminal's 16
# colours), drawn into docs/graph-mode-04h.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
"$build"/pc --headless --drive C="$drive" --script - >"$drive"/picture.txt <<'SCRIPT'
wait-for "C:\>" 20s
type "GRAPH 4\r"
wait 1s
screen ansi
SCRIPT
python3 docs/half_blocks_to_png.py "$drive"/picture.txt docs/graph-mode-04h.png
