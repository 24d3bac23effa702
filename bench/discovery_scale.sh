#!/usr/bin/env bash
# Discovery mode's time on a planted set of 2,000 x 500 letters (a 12-mer in half the
# sequences, AT-rich, order-2 background), on THREADS threads, and on ten times as many
# sequences, to show that the cost grows no faster than the input. Also the peak memory of
# each run, in bytes per input letter. Wall-clock and CPU seconds of one run each: on a shared
# machine, read the ratio between the two sizes rather than the absolute times.
#
#   bench/discovery_scale.sh [PLOVANE [DUNSORAL]]
#   environment: THREADS (2), WORK (a scratch folder, removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
plovane=${1:-build/bin/Plovane}
dunsoral=${2:-build/bin/Dunsoral}
threads=${THREADS:-2}
work=${WORK:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT

for sequences in 2000 20000; do
  python3 tools/planted.py --sequences "$sequences" --length 500 --motif TGACCTAGGCAT \
      --strength 0.9 --fraction 0.5 --order 2 --at 0.62 --seed 400 \
      --fasta "$work/set$sequences.fa" --truth "$work/set$sequences.tsv"
  "$dunsoral" -f "$work/set$sequences.fa" -b "$work/set$sequences.bg" -o 2 -q
done

printf '| sequences | letters | wall s | CPU s | peak MB | bytes per letter |\n|---|---|---|---|---|---|\n'
declare -A wall
for sequences in 2000 20000; do
  letters=$((sequences * 500))
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$plovane" -f "$work/set$sequences.fa" \
      -b "$work/set$sequences.bg" -w 12 -S 1 --discover --threads "$threads" -q \
      -o "$work/result$sequences.gff"
  read -r seconds user system kb < "$work/time"
  wall[$sequences]=$seconds
  awk -v n="$sequences" -v l="$letters" -v s="$seconds" -v u="$user" -v y="$system" -v k="$kb" \
      'BEGIN { printf "| %d | %d | %.1f | %.1f | %.0f | %.0f |\n", n, l, s, u + y, k / 1024, k * 1024 / l }'
done
awk -v a="${wall[2000]}" -v b="${wall[20000]}" \
    'BEGIN { printf "\nten times the sequences took %.1f times as long\n", b / a }'
