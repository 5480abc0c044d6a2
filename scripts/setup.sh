#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run
# again; run as root (or through sudo).
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev libbenchmark-dev pkgconf
  binutils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
