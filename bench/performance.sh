#!/usr/bin/env bash
# Every performance figure of the README in one run:
#   1. the sampler against the floor loop, one steady iteration and one whole search (Google
#      Benchmark, ratios measured side by side in this run) on 2,000 x 500 and 100,000 x 200;
#   2. the peak memory of one search on 100,000 x 200 letters, in bytes per input letter;
#   3. Dunsoral's throughput (bench/builder_throughput.sh);
#   4. discovery mode's time and growth with the input (bench/discovery_scale.sh);
#   5. scanning 100 known motifs (bench/scan_speed.sh).
# On a shared machine, read the ratios rather than absolute times.
#
#   bench/performance.sh            (after the README's build of build/bin and a
#                                    benchmark build in build-bench)
#   environment: SIZE_MB (builder input, 200), WORK (scratch folder, removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
bench=build-bench/bench
work=${WORK:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT

echo "== 1. sampler against the floor loop (goal: ratio at most 1.8)"
echo "   one iteration: a core iteration in the steady state, against one floor pass"
echo "   whole search: the 100 scoring passes of one search, against 100 floor passes"
"$bench/sampler_iteration_bench" --benchmark_filter=OverFloor 2>/dev/null |
  awk '/OverFloor/ {
    printf "%-15s", ($1 ~ /Search/ ? "whole search" : "one iteration")
    for (i = 1; i <= NF; ++i) if ($i ~ /^(ratio|floor_ms|sampler_ms|search_ms)=/) printf "%s  ", $i
    split($1, a, "/"); printf " %s x %s\n", a[2], a[3] }'

echo
echo "== 2. peak memory of one search on 100,000 x 200 letters (goal: at most 40 bytes per letter)"
python3 tools/planted.py --sequences 100000 --length 200 --motif TGACCTAGGCAT --strength 0.9 \
  --fraction 0.3 --order 2 --seed 3 --fasta "$work/large.fa" --truth "$work/large.tsv"
"$bin/Dunsoral" -f "$work/large.fa" -b "$work/large.bg" -o 2 -q
/usr/bin/time -f "%e %M" -o "$work/time" "$bin/Plovane" -f "$work/large.fa" -b "$work/large.bg" \
  -w 12 -S 3 -o "$work/large.gff" -m "$work/large.mat" 2>/dev/null
read -r seconds peak_kb <"$work/time"
awk -v kb="$peak_kb" -v s="$seconds" 'BEGIN { printf "%.1f s, peak %.0f MB, %.1f bytes per letter\n", s, kb / 1024, kb * 1024 / 20e6 }'

echo
echo "== 3. Dunsoral throughput (goal: at least 300 MB/s)"
bash bench/builder_throughput.sh "$bin/Dunsoral"

echo
echo "== 4. discovery mode, 2 threads (goal: 2,000 x 500 within 5 s; 10x the input in at most 11x the time)"
bash bench/discovery_scale.sh "$bin/Plovane" "$bin/Dunsoral"

echo
echo "== 5. scanning known motifs (Plovane --scan): 100 profiles on 2,000 x 500"
bash bench/scan_speed.sh "$bin"
