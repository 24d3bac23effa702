#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian; run as root).
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
# The genome input reads FASTA through htslib's faidx index; CMake finds htslib by pkg-config.
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
[ -f /usr/include/htslib/faidx.h ] || need+=(libhts-dev)
for extra in "$@"; do
  dpkg -s "$extra" >/dev/null 2>&1 || need+=("$extra")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}"
fi
