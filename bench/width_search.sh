#!/usr/bin/env bash
# What searching a range of widths costs: discovery mode on a planted set of 2,000 x 500
# letters (a 12-mer in half the sequences, AT-rich, order-2 background) run once with the
# width given (-w 12) and once without it, side by side, and once more without the width but
# with a control set of the same size drawn from the same background (WITH_CONTROL=1). Wall
# seconds and peak memory of each run, and the ratios to the run with the width given. On a
# shared machine, read the ratios rather than the absolute times.
#
#   bench/width_search.sh [PLOVANE [DUNSORAL]]
#   environment: THREADS (2), WITH_CONTROL (0), WORK (a scratch folder, removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
plovane=${1:-build/bin/Plovane}
dunsoral=${2:-build/bin/Dunsoral}
threads=${THREADS:-2}
with_control=${WITH_CONTROL:-0}
work=${WORK:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT

# Without a width search, a missing -w would silently mean width 8: refuse instead.
if ! "$plovane" --help 2>&1 | grep -q -- '--width'; then
  echo "$plovane does not search a range of widths (no --width); build the current tree" >&2
  exit 1
fi
# The set is the one of bench/discovery_scale.sh; the control comes from the same chain.
control=()
[ "$with_control" = 1 ] && control=(--control-fasta "$work/control.fa")
python3 tools/planted.py --sequences 2000 --length 500 --motif TGACCTAGGCAT --strength 0.9 \
    --fraction 0.5 --order 2 --at 0.62 --seed 400 --fasta "$work/set.fa" --truth "$work/set.tsv" \
    "${control[@]}"
"$dunsoral" -f "$work/set.fa" -b "$work/set.bg" -o 2 -q

runs=("-w 12 -b $work/set.bg" "-b $work/set.bg")
[ "$with_control" = 1 ] && runs+=("-b $work/set.bg --control $work/control.fa")

printf '| options | wall s | peak MB | wall ratio | memory ratio |\n|---|---|---|---|---|\n'
first_seconds="" first_kb=""
for options in "${runs[@]}"; do
  # shellcheck disable=SC2086 # the options are words
  if ! /usr/bin/time -f "%e %M" -o "$work/time" "$plovane" -f "$work/set.fa" $options -S 1 \
      --discover --threads "$threads" -q -o "$work/result.gff"; then
    echo "failed: $plovane --discover ${options//$work\//}" >&2
    exit 1
  fi
  read -r seconds kb < "$work/time"
  : "${first_seconds:=$seconds}" "${first_kb:=$kb}"
  awk -v o="--discover ${options//$work\//}" -v s="$seconds" -v k="$kb" -v s1="$first_seconds" \
      -v k1="$first_kb" 'BEGIN { printf "| %s | %.1f | %.0f | %.2f | %.2f |\n", o, s, k / 1024, s / s1, k / k1 }'
done
