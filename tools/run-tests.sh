#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# then builds the libFuzzer targets (clang), replays each seed corpus and fuzzes each target
# briefly. Set FUZZ_SECONDS=0 to skip the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
# As many build and test jobs as the machine has cores (JOBS overrides).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Biopython, rsvg-convert and chromium are the independent readers the format, logo and
# report tests hand their files to; the workflow tests run snakemake; bgzip (tabix) compresses
# the genome the genome reader's tests read in BGZF blocks.
bash tools/install-deps.sh clang libclang-rt-14-dev python3-biopython librsvg2-bin chromium snakemake bedtools genometools tabix
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DVELDARINE_SANITIZE=ON -DVELDARINE_FUZZERS=OFF -DVELDARINE_BENCHMARKS=OFF >/dev/null
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests -j"$jobs" --output-on-failure

seconds=${FUZZ_SECONDS:-30}
if [ "$seconds" -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDARINE_FUZZERS=ON -DVELDARINE_TESTS=OFF -DVELDARINE_SANITIZE=OFF -DVELDARINE_BENCHMARKS=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs"
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    mkdir -p "$scratch/$target"
    echo "== fuzz_$target: replaying $(ls "$corpus" | wc -l) seed inputs, then fuzzing ${seconds}s"
    (cd "$scratch" && "$OLDPWD/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" \
        -timeout=60 -rss_limit_mb=4096 -print_final_stats=0 "$scratch/$target" "$OLDPWD/$corpus" \
        2>"$scratch/$target.log") || { tail -n 60 "$scratch/$target.log"; exit 1; }
    grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$target.log" | tail -n 1 || true
  done
  echo "fuzz targets: no crash, leak or sanitizer report"
fi
