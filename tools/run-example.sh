#!/usr/bin/env bash
# Builds both programs and runs them on the bundled example (CRP binding sites, E. coli).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELDARINE_TESTS=OFF -DVELDARINE_SANITIZE=OFF -DVELDARINE_BENCHMARKS=OFF -DVELDARINE_FUZZERS=OFF >/dev/null
cmake --build build -j2
./build/builder/Dunsoral -f examples/crp0.fa -b build/crp0.bg -o 3 -n "Escherichia coli"
echo "== background model written to build/crp0.bg =="
cat build/crp0.bg
