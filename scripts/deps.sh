#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present: installs them when run as
# root, otherwise prints the exact line that would.
set -euo pipefail
packages=(cmake g++ lld make libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libdeflate-dev zlib1g-dev
          libcli11-dev libfmt-dev libncurses-dev console-data nlohmann-json3-dev clang
          libclang-rt-dev nasm bcc bin86 elks-libc)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
