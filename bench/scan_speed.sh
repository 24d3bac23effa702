#!/usr/bin/env bash
# Speed of scanning known motifs (Plovane --scan): 100 real profiles (JASPAR 2016, Debian
# package pscan-chip-data; random matrices of widths 6 to 20 without it) on 2,000 x 500
# letters, both strands, the default control (shuffled copies of the input).
#
# Prints the time of the whole scan, of a scan of one motif (reading, background, shuffles:
# the fixed part) and of a plain read of the file (Dunsoral counting its letters at order
# 0), the scan's time per motif, and the whole scan as a multiple of the plain read.
#
#   bench/scan_speed.sh [path/to/bin]      (default build-rel/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 tools/planted.py --sequences 2000 --length 500 --motif TGACCTAGGCAT --strength 0.9 \
  --fraction 0.3 --order 2 --seed 3 --fasta "$work/input.fa" --truth "$work/truth.tsv"
python3 - "$work/motifs.jaspar" "$work/one.jaspar" <<'EOF'
import os, random, sys
sys.path.insert(0, "tools")
import planted
path = planted.JASPAR_FILE
if os.path.exists(path):
    matrices = planted.read_count_matrices(path)
    chosen = [(i, matrices[i]) for i in sorted(matrices) if len(matrices[i][1]) >= 6][:100]
else:
    rng = random.Random(1)
    chosen = [("R%d" % n, ("random", [[rng.randint(0, 20) + 1 for _ in range(4)]
                                       for _ in range(rng.randint(6, 20))])) for n in range(100)]
def write(name, motifs):
    with open(name, "w") as out:
        for identifier, (factor, counts) in motifs:
            out.write(">%s %s\n" % (identifier, factor))
            for index, letter in enumerate("ACGT"):
                out.write("%s [ %s ]\n" % (letter, " ".join("%g" % c[index] for c in counts)))
write(sys.argv[1], chosen)
write(sys.argv[2], chosen[:1])
widths = [len(c) for _, (_, c) in chosen]
print("%d motifs, widths %d to %d (mean %.1f)" % (len(widths), min(widths), max(widths),
                                                  sum(widths) / len(widths)))
EOF

seconds() { /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }
best() { # the best of three runs
  local b=""
  for _ in 1 2 3; do
    local s
    s=$(seconds "$@")
    if [ -z "$b" ] || awk -v s="$s" -v b="$b" 'BEGIN { exit !(s < b) }'; then b=$s; fi
  done
  echo "$b"
}
read_s=$(best "$bin/Dunsoral" -f "$work/input.fa" -b "$work/input.bg" -o 0 -q)
one_s=$(best "$bin/Plovane" --scan "$work/one.jaspar" -f "$work/input.fa" -o "$work/one.gff" -q)
all_s=$(best "$bin/Plovane" --scan "$work/motifs.jaspar" -f "$work/input.fa" -o "$work/all.gff" -q)
/usr/bin/time -f "%M" -o "$work/memory" "$bin/Plovane" --scan "$work/motifs.jaspar" \
  -f "$work/input.fa" -o "$work/all.gff" -q
awk -v r="$read_s" -v o="$one_s" -v a="$all_s" -v kb="$(cat "$work/memory")" 'BEGIN {
  printf "plain read of the file: %.2f s\n", r
  printf "scan of 1 motif:        %.2f s (reading, background, shuffled copies)\n", o
  printf "scan of 100 motifs:     %.2f s, %.1f ms per motif after the first, peak %.0f MB\n",
    a, 1000 * (a - o) / 99, kb / 1024
  printf "ratio to the plain read: %.0f\n", (r > 0 ? a / r : 0)
}'
