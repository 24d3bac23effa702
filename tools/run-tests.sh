#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DVELDARINE_SANITIZE=ON >/dev/null
cmake --build build-tests -j2
ctest --test-dir build-tests -j2 --output-on-failure
