#!/usr/bin/env bash
# Takes the README's picture of a program caught while it computes: COMPUTE.COM (built from
# dosprogs/) run from drive C:, QUILL's Ctrl-Tab one and a half seconds into its run (half
# way through its second pass over the picture) and the name SHOT; the program then
# finishes undisturbed, and the snapshot becomes docs/compute-com.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp "$build"/dosprogs/COMPUTE.COM "$drive"/
"$build"/pc --headless --drive C="$drive" --script - >/dev/null <<'SCRIPT'
wait-for "C:\>" 20s
type "Z:QUILL\r"
wait-for "Ctrl-Tab to activate"
type "COMPUTE\r"
wait-for "Step 0"
wait 1500ms
key ctrl+tab
wait-for "FILENAME: "
type "C:\\SHOT\r"
wait-for "COMPUTE.COM: undisturbed" 60s
wait-for "C:\>"
SCRIPT
"$build"/qview --png docs/compute-com.png "$drive"/SHOT.KVR
