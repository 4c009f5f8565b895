#!/usr/bin/env bash
# Takes the README's QUILL picture on a real PC: QUILL and POPDEMO resident, VIEW showing
# docs/quill-demo/NOTES.TXT, POPDEMO's box up (Alt-P), then Ctrl-Tab and the name NOTES.
# The snapshot lands in docs/quill-demo/NOTES.KVR and becomes docs/quill-snapshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rm -f docs/quill-demo/NOTES.KVR
"$build"/pc --headless --drive C=docs/quill-demo --script - >/dev/null <<'SCRIPT'
wait-for "C:\>" 20s
type "QUILL\r"
wait-for "Ctrl-Tab to activate"
type "POPDEMO\r"
wait-for "Alt-P to activate"
type "VIEW NOTES.TXT\r"
wait 1s
key alt+p
wait-for "Press any key"
key ctrl+tab
wait-for "FILENAME" 5s
type "NOTES\r"
wait 1s
SCRIPT
"$build"/qview --png docs/quill-snapshot.png docs/quill-demo/NOTES.KVR
