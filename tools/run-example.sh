#!/usr/bin/env bash
# Builds both programs and runs them on the bundled example (CRP binding sites, E. coli): a
# background model of order 1, then the specified search (motif length 16, 3 runs, seed 1)
# and discovery mode on the same input as a newcomer runs it: no width, no model.
set -euo pipefail
cd "$(dirname "$0")/.."
# As many build and test jobs as the machine has cores (JOBS overrides).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELDARINE_TESTS=OFF -DVELDARINE_SANITIZE=OFF -DVELDARINE_BENCHMARKS=OFF -DVELDARINE_FUZZERS=OFF >/dev/null
cmake --build build -j"$jobs"
./build/bin/Dunsoral -f examples/crp0.fa -b build/crp0.bg -o 1 -n "Escherichia coli" 2>build/dunsoral.log
echo "== background model: build/crp0.bg (report in build/dunsoral.log)"
./build/bin/Plovane -f examples/crp0.fa -b build/crp0.bg -w 16 -r 3 -S 1 -o build/crp0.gff -m build/crp0.mat 2>build/plovane.log
echo "== specified search: motifs found (build/crp0.gff; matrices in build/crp0.mat, progress in build/plovane.log)"
cat build/crp0.gff
./build/bin/Plovane -f examples/crp0.fa -S 1 --discover -o build/crp0.discover.gff -m build/crp0.discover.mat --html build/crp0.html --meme build/crp0.meme 2>build/discover.log
echo "== discovery mode, width and background found from the data: the CRP motif and its sites"
echo "   (build/crp0.discover.gff; report build/crp0.html, progress in build/discover.log)"
cat build/crp0.discover.gff
echo "== both programs are in build/bin/: export PATH=\"$PWD/build/bin:\$PATH\""
