#!/usr/bin/env bash
# Runs one table of seeded cases with two builds of the programs and compares everything they
# leave behind: exit status, standard output, standard error and every file written. Meant for
# changes that must not alter a byte (a restructuring, a speed-up): build the older commit in
# one folder and the change in another, then
#
#   bash tools/compare-builds.sh OLD_BIN_DIR NEW_BIN_DIR
#
# Both builds run each case in the same folder and under the same program path, so that paths
# written into outputs (the report's command line, getopt's messages) are the same. Prints one line per case that differs and keeps both
# sides under $WORK/old/<case> and $WORK/new/<case> for diffing; exit status 1 when any
# case differs. Environment: WORK (scratch folder, default a new one under /tmp).
set -uo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=${WORK:-$(mktemp -d /tmp/compare-builds.XXXXXX)}
mkdir -p "$work/fixtures" "$work/old" "$work/new"
fx=$work/fixtures

# Inputs: the bundled examples, and small files with the oddities input can have.
cp "$source_dir/examples/crp0.fa" "$fx/crp0.fa"
cp "$source_dir/tests/golden/planted_two_motifs.fa" "$fx/two.fa"
cp "$source_dir/tests/golden/planted_nonpalindromic.fa" "$fx/planted.fa"
cp "$source_dir/tests/data/planted_small.fa" "$fx/small.fa"
gzip -c "$fx/crp0.fa" >"$fx/crp0.fa.gz"
# Unknown letters, lower case, a shared identifier, a sequence shorter than the motif, an
# empty record.
awk 'NR == 2 { $0 = tolower($0) } NR == 4 { $0 = substr($0, 1, 30) "NNNNRYK" substr($0, 38) } { print }
     END { print ">lac shared"; print "ACGTTGTGAGCGGATAACAATTTCACACAGGA"; print ">tiny"; print "ACGT"; print ">empty" }' \
  "$fx/crp0.fa" >"$fx/odd.fa"
head -n 2 "$fx/crp0.fa" >"$fx/one.fa"
: >"$fx/empty.fa"
"$old/Dunsoral" -f "$fx/crp0.fa" -b "$fx/crp0.bg" -o 1 -q 2>/dev/null
"$old/Dunsoral" -f "$fx/two.fa" -b "$fx/two.bg" -o 2 -q 2>/dev/null
"$old/Dunsoral" -f "$fx/small.fa" -b "$fx/small.bg" -o 3 -q 2>/dev/null
"$old/Dunsoral" -f "$fx/crp0.fa" -b "$fx/crp0-0.bg" -o 0 -q 2>/dev/null
printf '#Veldarine Background Model v1.0\n#Order = 0\n' >"$fx/broken.bg"
# Two motifs to scan for: the CRP site, and one that is not there.
cat >"$fx/motifs.meme" <<'MEME'
MEME version 4

ALPHABET= ACGT

MOTIF crp CRP
letter-probability matrix: alength= 4 w= 10
0.03 0.03 0.03 0.91
0.03 0.03 0.91 0.03
0.03 0.03 0.03 0.91
0.03 0.03 0.91 0.03
0.91 0.03 0.03 0.03
0.25 0.25 0.25 0.25
0.25 0.25 0.25 0.25
0.03 0.03 0.03 0.91
0.03 0.91 0.03 0.03
0.91 0.03 0.03 0.03

MOTIF absent
letter-probability matrix: alength= 4 w= 6
0.03 0.91 0.03 0.03
0.03 0.91 0.03 0.03
0.03 0.03 0.91 0.03
0.03 0.03 0.91 0.03
0.91 0.03 0.03 0.03
0.91 0.03 0.03 0.03
MEME

# name|program|arguments (F = fixtures folder, O = the case's output folder)
cases=$(cat <<'EOF'
readme|P|-f F/crp0.fa -b F/crp0.bg -w 16 -r 3 -S 1 -o O/r.gff -m O/r.mat
stdout|P|-f F/crp0.fa -b F/crp0.bg -w 12 -S 2
bounded|P|-f F/crp0.fa -b F/crp0.bg -w 12 -M 2 -n 2 -r 2 -S 5 -o O/r.gff -m O/r.mat
strand|P|-f F/crp0.fa -b F/crp0.bg -w 16 -s 0 -r 2 -S 3 -o O/r.gff
overlap|P|-f F/planted.fa -b F/crp0.bg -w 10 -n 3 -x 4 -p 0.3 -S 9 -o O/r.gff -m O/r.mat
order0|P|-f F/crp0.fa -b F/crp0-0.bg -w 8 -n 2 -S 4 -o O/r.gff
odd|P|-f F/odd.fa -b F/crp0.bg -w 12 -n 2 -S 6 -o O/r.gff -m O/r.mat
gzip|P|-f F/crp0.fa.gz -b F/crp0.bg -w 16 -S 7 -o O/r.gff
specified-exports|P|-f F/crp0.fa -b F/crp0.bg -w 16 -n 2 -S 1 -o O/r.gff --meme O/x.meme --jaspar O/x.jaspar --transfac O/x.tf --homer O/x.homer --gff3 O/x.gff3 --bed O/x.bed --html O/x.html --logo O/logos
quiet|P|-f F/crp0.fa -b F/crp0.bg -w 16 -S 1 -q -o O/r.gff
discover|P|-f F/crp0.fa -b F/crp0.bg -w 16 -S 1 --discover --threads 2 -o O/r.gff -m O/r.mat
discover-1thread|P|-f F/crp0.fa -b F/crp0.bg -w 16 -S 1 --discover --threads 1 -o O/r.gff
discover-stdout|P|-f F/crp0.fa -b F/crp0.bg -w 14 -S 8 --discover --threads 2
discover-two|P|-f F/two.fa -b F/two.bg -w 12 -n 3 -S 3 --discover --threads 2 -o O/r.gff -m O/r.mat --meme O/x.meme --jaspar O/x.jaspar --transfac O/x.tf --homer O/x.homer --gff3 O/x.gff3 --bed O/x.bed --html O/x.html --logo O/logos
discover-fdr|P|-f F/two.fa -b F/two.bg -w 12 -n 2 --fdr 0.05 -S 2 --threads 2 -o O/r.gff -m O/r.mat
discover-rules|P|-f F/crp0.fa -b F/crp0.bg -w 16 --posterior 0.9 --fdr 0.2 -S 3 --threads 2 --discover -o O/r.gff
discover-rules-reversed|P|-f F/crp0.fa -b F/crp0.bg -w 16 --fdr 0.2 --posterior 0.9 -S 3 --threads 2 --discover -o O/r.gff
discover-rule-refused|P|-f F/crp0.fa -b F/crp0.bg -w 16 --fdr 1.5 --discover
odd-exports|P|-f F/odd.fa -b F/crp0.bg -w 12 -n 2 -S 6 -o O/r.gff --gff3 O/x.gff3 --bed O/x.bed --meme O/x.meme --html O/x.html
discover-posterior|P|-f F/crp0.fa -b F/crp0.bg -w 16 --posterior 0.9 --evalue 0.5 -S 3 --threads 2 -o O/r.gff
discover-strand|P|-f F/planted.fa -b F/crp0.bg -w 10 -s 0 -M 2 -x 3 -S 4 --threads 2 --discover -o O/r.gff -m O/r.mat
discover-no-stop|P|-f F/crp0.fa -b F/crp0.bg -w 16 -r 5 --no-early-stop -S 5 --threads 2 --discover -o O/r.gff
discover-verbose|P|-f F/crp0.fa -b F/crp0.bg -w 16 -r 2 --verbose -S 6 --threads 2 --discover -o O/r.gff
discover-small|P|-f F/small.fa -b F/small.bg -w 10 -n 2 -S 2 --threads 2 --discover -o O/r.gff --html O/x.html
discover-odd|P|-f F/odd.fa -b F/crp0.bg -w 12 -S 6 --threads 2 --discover -o O/r.gff -m O/r.mat --bed O/x.bed
discover-quiet|P|-f F/crp0.fa -b F/crp0.bg -w 16 -S 1 -q --threads 2 --discover -o O/r.gff
shard-a|P|-f F/crp0.fa -b F/crp0.bg -w 16 -S 1 --threads 2 --restart-range 1-3 --shard-out O/a.shard
shard-b|P|-f F/crp0.fa -b F/crp0.bg -w 16 -S 1 --threads 1 --restart-range 4-8 --shard-out O/b.shard
too-few|P|-f F/one.fa -b F/crp0.bg -w 8 -S 1 -o O/r.gff
too-few-stdout|P|-f F/one.fa -b F/crp0.bg -w 8 -S 1
too-few-discover-stdout|P|-f F/one.fa -b F/crp0.bg -w 8 -S 1 --discover
missing-bg-stdout|P|-f F/crp0.fa -b F/nothing.bg -w 8 -S 1
empty|P|-f F/empty.fa -b F/crp0.bg -w 8 -S 1 -o O/r.gff
too-long|P|-f F/crp0.fa -b F/crp0.bg -w 500 -S 1 -o O/r.gff
too-long-discover|P|-f F/crp0.fa -b F/crp0.bg -w 500 -S 1 --discover -o O/r.gff
broken-bg|P|-f F/crp0.fa -b F/broken.bg -w 8 -S 1 -o O/r.gff
missing-bg|P|-f F/crp0.fa -b F/nothing.bg -w 8 -S 1 --discover -o O/r.gff
missing-fasta|P|-f F/nothing.fa -b F/crp0.bg -w 8 -S 1 -o O/r.gff
same-file|P|-f F/crp0.fa -b F/crp0.bg -w 8 -S 1 -o F/crp0.fa
same-outputs|P|-f F/crp0.fa -b F/crp0.bg -w 8 -S 1 -o O/r.gff --bed O/r.gff
export-on-bg|P|-f F/crp0.fa -b F/crp0.bg -w 8 -S 1 --meme F/crp0.bg
bad-folder|P|-f F/crp0.fa -b F/crp0.bg -w 8 -S 1 -o O/none/r.gff
sharding-alone|P|-f F/crp0.fa -b F/crp0.bg -w 8 -S 1 --restart-range 1-2
sharding-n|P|-f F/crp0.fa -b F/crp0.bg -w 8 -n 2 -S 1 --restart-range 1-2 --shard-out O/a.shard
scan|P|--scan F/motifs.meme -f F/crp0.fa -b F/crp0.bg --pvalue 1e-3 -o O/r.gff --gff3 O/x.gff3 --bed O/x.bed --html O/x.html
scan-control-pvalue|P|--scan F/motifs.meme -f F/crp0.fa --control F/planted.fa --pvalue 1e-3 -s 0 -o O/r.gff
scan-fdr-stdout|P|--scan F/motifs.meme -f F/odd.fa --fdr 0.2
usage|P|
help|P|--help
bad-option|P|-f F/crp0.fa -b F/crp0.bg -w 8 --nonsense
dunsoral|D|-f F/crp0.fa -b O/m.bg -o 3 -n Escherichia --meme-bfile O/m.meme
dunsoral-gzip|D|-f F/crp0.fa.gz -b O/m.bg -o 2
dunsoral-odd|D|-f F/odd.fa -b O/m.bg -o 1
EOF
)

run_case() { # side bin name program args
    local side=$1 bin=$2 name=$3 program=$4 args=$5
    local out=$work/run/$name
    rm -rf "$work/run" && mkdir -p "$out"
    ln -sfn "$bin" "$work/bin"
    local exe=$work/bin/Plovane
    [ "$program" = D ] && exe=$work/bin/Dunsoral
    args=${args//F\//$fx/}
    args=${args//O\//$out/}
    # shellcheck disable=SC2086
    (cd "$out" && "$exe" $args >"$work/run/.stdout" 2>"$work/run/.stderr" </dev/null
     echo $? >"$work/run/.status")
    # The report's start time is the clock's, not the build's: two runs a second apart differ.
    find "$work/run" -name '*.html' -exec sed -i 's|<tr><th>started</th><td>[^<]*</td></tr>|<tr><th>started</th><td>(masked)</td></tr>|' {} +
    rm -rf "$work/$side/$name" && mv "$work/run" "$work/$side/$name"
}

differing=0
while IFS='|' read -r name program args; do
    [ -z "$name" ] && continue
    run_case old "$old" "$name" "$program" "$args"
    run_case new "$new" "$name" "$program" "$args"
    # Temporary files are named after the process; compare what is left, not their names.
    if ! diff -r "$work/old/$name" "$work/new/$name" >/dev/null; then
        echo "DIFFERS  $name   (diff -r $work/old/$name $work/new/$name)"
        differing=1
    fi
done <<<"$cases"

# Merging the two shards made above.
for side in old new; do
    bin=$old; [ $side = new ] && bin=$new
    ln -sfn "$bin" "$work/bin"
    mkdir -p "$work/$side/merge"
    "$work/bin/Plovane" -f "$fx/crp0.fa" -b "$fx/crp0.bg" -w 16 -S 1 --threads 2 \
        --merge "$work/old/shard-b/shard-b/b.shard" "$work/old/shard-a/shard-a/a.shard" \
        -o "$work/$side/merge/r.gff" -m "$work/$side/merge/r.mat" \
        >"$work/$side/merge/stdout" 2>"$work/$side/merge/stderr"
    echo $? >"$work/$side/merge/status"
done
if ! diff -r "$work/old/merge" "$work/new/merge" >/dev/null; then
    echo "DIFFERS  merge   (diff -r $work/old/merge $work/new/merge)"
    differing=1
fi
[ $differing = 0 ] && echo "all $(($(grep -c '|' <<<"$cases") + 1)) cases identical ($work)"
exit $differing
