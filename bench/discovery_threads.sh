#!/usr/bin/env bash
# Discovery's time on the planted set of bench/discovery_scale.sh (2,000 x 500 letters, a
# 12-mer in half the sequences, AT-rich, order-2 background), with -w 12 and without a width,
# on one thread and on two: wall and CPU seconds (the best of RUNS runs) and what the second
# thread gains. Given a second Plovane (an older build, say), each figure is also shown as
# its ratio to that build's, and the two builds' outputs are compared byte for byte. On a
# shared machine, read the ratios rather than the absolute times.
#
#   bench/discovery_threads.sh [PLOVANE [OTHER_PLOVANE]]
#   environment: RUNS (3), WORK (a scratch folder, removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
plovane=${1:-build/bin/Plovane}
other=${2:-}
runs=${RUNS:-3}
work=${WORK:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT

python3 tools/planted.py --sequences 2000 --length 500 --motif TGACCTAGGCAT --strength 0.9 \
    --fraction 0.5 --order 2 --at 0.62 --seed 400 --fasta "$work/set.fa" --truth "$work/set.tsv"

# best_of BINARY NAME ARGS...: the smallest wall time of $runs runs, and its CPU time;
# the outputs of the last run stay in $work/NAME.
best_of() {
    local binary=$1 name=$2
    shift 2
    local best="" cpu=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %U %S" -o "$work/time" "$binary" -f "$work/set.fa" -S 1 --discover \
            "$@" -o "$work/$name.gff" -m "$work/$name.mat" >"$work/$name.out" 2>"$work/$name.err"
        read -r seconds user system <"$work/time"
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
            cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
        fi
    done
    echo "$best $cpu"
}

printf '| search | threads | wall s | CPU s |%s\n' "${other:+ wall against the other build | same output |}"
printf '|---|---|---|---|%s\n' "${other:+---|---|}"
for search in "-w 12" "widths"; do
    declare -A wall=()
    for threads in 1 2; do
        args=(--threads "$threads")
        [ "$search" = "widths" ] || args+=(-w 12)
        read -r seconds cpu < <(best_of "$plovane" new "${args[@]}")
        wall[$threads]=$seconds
        line="| $search | $threads | $seconds | $cpu |"
        if [ -n "$other" ]; then
            read -r otherSeconds _ < <(best_of "$other" old "${args[@]}")
            same=yes
            for file in gff mat out; do
                cmp -s "$work/new.$file" "$work/old.$file" || same=no
            done
            line+=$(awk -v a="$seconds" -v b="$otherSeconds" 'BEGIN { printf " %.3f |", a / b }')
            line+=" $same |"
        fi
        echo "$line"
    done
    awk -v a="${wall[1]}" -v b="${wall[2]}" -v s="$search" \
        'BEGIN { printf "two threads against one (%s): %.2fx\n", s, a / b }' >&2
done
