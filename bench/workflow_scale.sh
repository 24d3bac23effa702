#!/usr/bin/env bash
# Scale figures of the motif discovery workflow (workflow/), two of them:
#
# 1. Many data sets: SETS generated sets of SEQUENCES x LENGTH letters, each with one of the
#    realistic planted motifs of tools/planted.py in half of its sequences, run through the
#    workflow with --cores 2 (SHARDS discovery jobs per set), against the same work in one
#    process: a loop running Dunsoral and one discovery search with every restart per set
#    (--no-early-stop, --threads 2, the same outputs). Each set's results must be the same
#    byte for byte either way.
# 2. One large search: BIG_SEQUENCES x BIG_LENGTH letters, its restarts split into 1, 2 and 4
#    shards (BIG_SHARDS) run one after another on one thread each, then merged: the time and
#    peak memory of every shard and of the merge, against one process running every restart
#    on one thread. On a cluster the shards run side by side, so the search takes about the
#    longest shard plus the merge. Every merge must give the single process's result.
#
#   bench/workflow_scale.sh [BIN_DIR]     (default build/bin, a Release build)
#   environment: SETS (20), SEQUENCES (2000), LENGTH (500), RESTARTS (8), SHARDS (2),
#                BIG_SEQUENCES (100000), BIG_LENGTH (200), BIG_SHARDS ("1 2 4"),
#                WORK (a scratch folder, removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
bin=$(cd "${1:-build/bin}" && pwd)
sets=${SETS:-20}
sequences=${SEQUENCES:-2000}
length=${LENGTH:-500}
restarts=${RESTARTS:-8}
shards=${SHARDS:-2}
big_sequences=${BIG_SEQUENCES:-100000}
big_length=${BIG_LENGTH:-200}
big_shards=${BIG_SHARDS:-1 2 4}
work=${WORK:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT
order=2
seed=1

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Data sets and the sample sheet (name, FASTA, motif width), all from seeded generators.
python3 - "$work" "$sets" "$sequences" "$length" "$big_sequences" "$big_length" <<'PY'
import os, sys
sys.path.insert(0, "tools")
import planted
work, sets, sequences, length, big_sequences, big_length = sys.argv[1], *map(int, sys.argv[2:])
names = ["bzip", "ets", "nr_dr1", "znf_long", "gcbox", "gata_weak", "fox_weak", "homeo_weak"]
os.makedirs(f"{work}/sets")
with open(f"{work}/samples.tsv", "w") as sheet:
    for k in range(sets):
        motif = names[k % len(names)]
        matrix = planted.REALISTIC_MOTIFS[motif]
        records, _ = planted.generate(sequences, length, matrix, 0.5, order=2, seed=100 + k)
        name = "set%02d_%s" % (k + 1, motif)
        planted.write_fasta(f"{work}/sets/{name}.fa", records)
        sheet.write(f"{name}\t{work}/sets/{name}.fa\t{len(matrix)}\n")
records, _ = planted.generate(big_sequences, big_length, planted.REALISTIC_MOTIFS["bzip"], 0.3,
                              order=2, seed=7)
planted.write_fasta(f"{work}/big.fa", records)
PY

echo "== $sets data sets of $sequences x $length letters, $restarts restarts, $shards shards per set"
mkdir -p "$work/wf"
cat >"$work/wf/config.yaml" <<EOF
input: $work/samples.tsv
bin_dir: $bin
shards: $shards
background: {order: $order, mode: per_dataset}
search: {restarts: $restarts, seed: $seed}
threads: {shard: 1, merge: 2}
EOF
start=$(now)
(cd "$work/wf" && snakemake -s "$repo/workflow/Snakefile" --configfile config.yaml --cores 2 \
  >"$work/wf.log" 2>&1) || { tail -n 40 "$work/wf.log"; exit 1; }
t_workflow=$(( $(now) - start ))

start=$(now)
while IFS=$'\t' read -r name fasta width; do
  out="$work/single/$name"
  mkdir -p "$out"
  "$bin/Dunsoral" -f "$fasta" -b "$out/background.bg" -o "$order" -q
  "$bin/Plovane" --discover --no-early-stop -f "$fasta" -b "$out/background.bg" -w "$width" \
    -S "$seed" -r "$restarts" --posterior 0.7 --evalue 0.05 --threads 2 -o "$out/result.gff" \
    -m "$out/matrix.mat" --meme "$out/motifs.meme" --jaspar "$out/motifs.jaspar" \
    --html "$out/report.html" --logo "$out/logos" 2>"$out/stderr"
done <"$work/samples.tsv"
t_single=$(( $(now) - start ))

same=0
while IFS=$'\t' read -r name _ _; do
  cmp -s "$work/wf/results/$name/result.gff" "$work/single/$name/result.gff" &&
    cmp -s "$work/wf/results/$name/matrix.mat" "$work/single/$name/matrix.mat" && same=$((same + 1))
done <"$work/samples.tsv"
found=$(awk -F'\t' 'NR > 1 && $2 == "1"' "$work/wf/results/summary.tsv" | wc -l)
printf '%-44s %8s s\n' "workflow, snakemake --cores 2:" "$(seconds "$t_workflow")"
printf '%-44s %8s s   (workflow / loop: %s)\n' "the same work in one process per set:" \
  "$(seconds "$t_single")" "$(ratio "$t_workflow" "$t_single")"
echo "results identical to one process: $same of $sets sets; motif found in $found of $sets"

letters=$(( big_sequences * big_length ))
echo
echo "== one search of $big_sequences x $big_length letters, $restarts restarts, one thread per process"
big="$work/big"
mkdir -p "$big"
"$bin/Dunsoral" -f "$work/big.fa" -b "$big/background.bg" -o "$order" -q
search=(--discover -f "$work/big.fa" -b "$big/background.bg" -w 9 -S "$seed" -r "$restarts" --threads 1 -q)

# Runs a command; prints "nanoseconds peak-kB".
measure() {
  local start end
  start=$(now)
  /usr/bin/time -f '%M' -o "$big/rss" "$@"
  end=$(now)
  echo "$(( end - start )) $(cat "$big/rss")"
}

read -r t_one rss_one < <(measure "$bin/Plovane" "${search[@]}" --no-early-stop -o "$big/single.gff" -m "$big/single.mat")
printf '%-8s %-30s %8s %8s %10s %10s %8s\n' shards "each shard (s)" "shards" merge "sum (s)" "longest+merge" "peak MB"
printf '%-8s %-30s %8s %8s %10s %10s %8s\n' "1 proc" "-" "-" "-" "$(seconds "$t_one")" "$(seconds "$t_one")" "$(( rss_one / 1024 ))"
for count in $big_shards; do
  ranges=$(python3 -c "import sys; sys.path.insert(0, 'workflow/scripts'); import datasets
print(' '.join('%d-%d' % r for r in datasets.split_restarts($restarts, $count)))")
  each=() files=() total=0 longest=0 peak=0
  for range in $ranges; do
    read -r t rss < <(measure "$bin/Plovane" "${search[@]}" --restart-range "$range" --shard-out "$big/$count.$range.shard")
    each+=("$(seconds "$t")")
    files+=("$big/$count.$range.shard")
    total=$(( total + t ))
    (( t > longest )) && longest=$t
    (( rss > peak )) && peak=$rss
  done
  read -r t_merge rss < <(measure "$bin/Plovane" "${search[@]}" --merge "${files[@]}" -o "$big/$count.gff" -m "$big/$count.mat")
  (( rss > peak )) && peak=$rss
  cmp -s "$big/$count.gff" "$big/single.gff" && cmp -s "$big/$count.mat" "$big/single.mat" || echo "MERGED RESULT DIFFERS ($count shards)"
  printf '%-8s %-30s %8s %8s %10s %10s %8s\n' "$count" "$(IFS=' '; echo "${each[*]}")" \
    "$(seconds "$total")" "$(seconds "$t_merge")" "$(seconds $(( total + t_merge )))" \
    "$(seconds $(( longest + t_merge )))" "$(( peak / 1024 ))"
done
echo "memory: about $(( rss_one * 1024 / letters )) bytes per letter at $letters letters (peak of one process)"
