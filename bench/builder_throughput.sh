#!/usr/bin/env bash
# Builder throughput: MB/s of Dunsoral at orders 2 and 5 on about 200 MB of FASTA held in
# the page cache, with short records (500 bp) and long ones (1 Mbp), 60 letters per line.
# Each figure is the best of REPEATS runs (wall clock), progress and report written to a
# file as a user would keep them.
#
# Given a second binary (an earlier build, say), it is measured in the same run: the table
# then shows both figures, their ratio, and whether the model file and standard error are
# byte for byte the same.
#
#   bench/builder_throughput.sh [DUNSORAL [BASELINE]]
#   environment: SIZE_MB (200), REPEATS (3), WORK (a scratch folder, removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
new=${1:-build/bin/Dunsoral}
old=${2:-}
size_mb=${SIZE_MB:-200}
repeats=${REPEATS:-3}
work=${WORK:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT

# Random letters from a seeded generator: the same files on every machine.
python3 - "$work" "$size_mb" <<'PY'
import random, sys
folder, size = sys.argv[1], int(sys.argv[2]) * 10**6
table = bytes.maketrans(bytes(range(256)), b"ACGT" * 64)
def make(name, record):
    rng = random.Random(12345)
    with open(f"{folder}/{name}.fa", "wb") as out:
        written, n = 0, 0
        while written < size:
            n += 1
            letters = rng.randbytes(record).translate(table)
            head = b">rec%d some description\n" % n
            body = b"\n".join(letters[i:i + 60] for i in range(0, record, 60)) + b"\n"
            out.write(head + body)
            written += len(head) + len(body)
make("short", 500)
make("long", 10**6)
PY

# Best wall-clock seconds of a run; leaves the model in $work/$2.bg, stderr in $work/$2.err.
best() {
  local binary=$1 tag=$2 fasta=$3 order=$4 best="" start end t
  for _ in $(seq "$repeats"); do
    start=$(date +%s%N)
    "$binary" -f "$fasta" -b "$work/$tag.bg" -o "$order" 2>"$work/$tag.err"
    end=$(date +%s%N)
    t=$(( end - start ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

mbps() { awk -v bytes="$1" -v ns="$2" 'BEGIN { printf "%.0f", bytes / 1e6 / (ns / 1e9) }'; }

if [ -n "$old" ]; then
  printf '%-7s %-6s %10s %10s %7s  %s\n' records order "MB/s" "base MB/s" ratio "model and stderr"
else
  printf '%-7s %-6s %10s\n' records order "MB/s"
fi
for records in short long; do
  fasta="$work/$records.fa"
  bytes=$(stat -c %s "$fasta")
  cat "$fasta" >/dev/null # into the page cache
  for order in 2 5; do
    t_new=$(best "$new" new "$fasta" "$order")
    if [ -n "$old" ]; then
      t_old=$(best "$old" old "$fasta" "$order")
      same=identical
      cmp -s "$work/new.bg" "$work/old.bg" || same="MODEL DIFFERS"
      cmp -s "$work/new.err" "$work/old.err" || same="$same, STDERR DIFFERS"
      printf '%-7s %-6s %10s %10s %7s  %s\n' "$records" "$order" "$(mbps "$bytes" "$t_new")" \
        "$(mbps "$bytes" "$t_old")" "$(awk -v a="$t_old" -v b="$t_new" 'BEGIN { printf "%.1fx", a / b }')" "$same"
    else
      printf '%-7s %-6s %10s\n' "$records" "$order" "$(mbps "$bytes" "$t_new")"
    fi
  done
done
