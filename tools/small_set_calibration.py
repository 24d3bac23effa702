#!/usr/bin/env python3
"""Is discovery's significance honest on small inputs holding nothing?

Draws unplanted small sets (7 to 25 sequences) from the development promoters, two kinds:

  real       promoters as they are (dev/human_promoters_inactive.fa, the benchmark's pool)
  shuffled   each promoter replaced by letters drawn from its own dinucleotide frequencies
             (an order-1 Markov chain fitted to it): composition kept, nothing else

(--pool active draws them from dev/human_promoters_active_K562.fa instead) and runs
`Plovane --discover` on each (as a newcomer runs it: no -w, no -b, -S the seed).
Every candidate the search judged (each "Motif j: ..., E x" line of the log) is collected.
Reported are, by kind and size: the share of runs whose first candidate has E below 0.05
(nominal: 0.05 or less), the share of all candidates with E below 0.05, and the share of
runs that reported any motif (nearly none should).

    python3 tools/small_set_calibration.py --plovane build/bin/Plovane --out /tmp/cal --seeds 20
"""

import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from real_benchmark import DATA, PROMOTERS, promoter_pool, read_fasta, write_fasta  # noqa: E402

POOLS = {"inactive": PROMOTERS,
         "active": os.path.join(DATA, "dev", "human_promoters_active_K562.fa")}

SIZES = [7, 12, 15, 20, 25]
SUMMARY = re.compile(r"^Motif (\d+): .*, E ([0-9.e+-]+)$")


def markov_copy(rng, letters):
    """Letters drawn from an order-1 chain fitted to `letters` (ACGT only; a context never
    seen draws uniformly), as long as the original."""
    letters = "".join(c for c in letters.upper() if c in "ACGT")
    counts = {}
    for a, b in zip(letters, letters[1:]):
        counts.setdefault(a, {}).setdefault(b, 0)
        counts[a][b] += 1
    out = [letters[0]] if letters else []
    while len(out) < len(letters):
        following = counts.get(out[-1])
        if not following:
            out.append(rng.choice("ACGT"))
            continue
        out.append(rng.choices(list(following), weights=list(following.values()))[0])
    return "".join(out)


def build(folder, pool, kind, size, seed):
    rng = random.Random(seed * 7919 + size * 31 + (0 if kind == "real" else 1))
    records = rng.sample(pool, size)
    if kind == "shuffled":
        records = [(name, markov_copy(rng, letters)) for name, letters in records]
    path = os.path.join(folder, "%s_%d_s%d.fa" % (kind, size, seed))
    write_fasta(path, records)
    return path


def run(plovane, fasta, seed, threads):
    out = fasta[:-3]
    result = subprocess.run([plovane, "--discover", "-f", fasta, "-o", out + ".gff", "-S",
                             str(seed), "--threads", str(threads)],
                            capture_output=True, text=True, timeout=900)
    with open(out + ".log", "w") as log:
        log.write(result.stderr)
    evalues = [float(m.group(2)) for m in map(SUMMARY.match, result.stderr.splitlines()) if m]
    with open(out + ".gff") as gff:
        reported = sum(1 for line in gff if line.strip() and not line.startswith("#")) > 0
    return evalues, reported


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plovane", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seeds", type=int, default=10)
    parser.add_argument("--kinds", default="real,shuffled")
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)))
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--pool", choices=sorted(POOLS), default="inactive",
                        help="the promoters the sets are drawn from")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    pool = promoter_pool(read_fasta(POOLS[args.pool]))
    jobs = []
    for kind in args.kinds.split(","):
        for size in map(int, args.sizes.split(",")):
            for seed in range(1, args.seeds + 1):
                jobs.append((kind, size, seed, build(args.out, pool, kind, size, seed)))
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as executor:
        futures = {executor.submit(run, args.plovane, job[3], job[2], args.threads): job
                   for job in jobs}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future][:3]] = future.result()
    print("| kind | size | runs | first E < 0.05 | candidates E < 0.05 | runs reporting |")
    print("|---|---|---|---|---|---|")
    for kind in args.kinds.split(","):
        for size in map(int, args.sizes.split(",")):
            rows = [results[(kind, size, seed)] for seed in range(1, args.seeds + 1)]
            first = sum(1 for evalues, _ in rows if evalues and evalues[0] < 0.05)
            every = [e for evalues, _ in rows for e in evalues]
            low = sum(1 for e in every if e < 0.05)
            reporting = sum(1 for _, reported in rows if reported)
            print("| %s | %d | %d | %d/%d | %d/%d | %d/%d |" % (
                kind, size, len(rows), first, len(rows), low, len(every), reporting, len(rows)))


if __name__ == "__main__":
    main()
