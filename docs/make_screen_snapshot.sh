#!/usr/bin/env bash
# Takes the README's picture of a real program: SCREEN.COM (built from dosprogs/) run from
# drive C:, QUILL's Ctrl-Tab at its key wait and the name SHOT; the snapshot becomes
# docs/screen-com.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp "$build"/dosprogs/SCREEN.COM "$drive"/
"$build"/pc --headless --drive C="$drive" --script - >/dev/null <<'SCRIPT'
wait-for "C:\>" 20s
type "Z:QUILL\r"
wait-for "Ctrl-Tab to activate"
type "SCREEN\r"
wait-for "Any key ends SCREEN.COM"
wait 100ms
key ctrl+tab
wait-for "FILENAME: "
type "C:\\SHOT\r"
wait 1s
key enter
wait-for "C:\>"
SCRIPT
"$build"/qview --png docs/screen-com.png "$drive"/SHOT.KVR
