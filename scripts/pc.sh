#!/usr/bin/env bash
# Starts the PC in this terminal: makes sure the build's packages are there, configures
# and builds build/ when needed, then runs build/pc with the arguments given here
# (see build/pc --help). PC_BUILD_DIR names another build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PC_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
log="$(mktemp)"
if ! cmake --build "$build" -j"$(nproc)" --target pc >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
exec "$build/pc" "$@"
