#!/usr/bin/env python3
"""Small sets of long A/T-rich sequences, as regulons of a few genes' upstream regions are:
does discovery report the factor planted in each first, and nothing in unplanted sets?

Windows of --length letters are cut from the development genome sample where its GC share
lies in --gc (A/T-rich, as compact fungal genomes' intergenic sequence is), without unknown
letters; a set of N of them gets one site of a JASPAR 2024 fungal profile in every sequence
(a regulon's upstream regions each hold the factor's site), and unplanted sets of the same
sizes measure how often something is reported by chance. Each set is searched as a newcomer
searches it (`--discover`, no -w, no -b). The first motif is the factor when its similarity to
the planted profile reaches 0.70, as in real_benchmark.py.

    python3 tools/at_rich_small_sets.py --plovane build/bin/Plovane --out /tmp/at-small
"""
import argparse
import os
import random
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_benchmark as rb  # noqa: E402

GENOME = os.path.join(rb.DATA, "dev", "hg38_sample_genome.fa")
FUNGI = os.path.join(rb.DATA, "jaspar2024", "JASPAR2024_CORE_fungi_non-redundant.transfac")
# Factors of well-known small regulons: phosphate (PHO4), inositol (INO4), methionine (CBF1,
# MET32), given as JASPAR identifiers.
FACTORS = ["MA0357.1", "MA0322.1", "MA0281.3", "MA0334.2"]
SIZES = [7, 12, 19, 22]


def windows(genome, length, low, high, rng, count):
    found, taken, tries = [], [], 0
    chromosomes = [(name, text) for name, text in genome if len(text) > 10 * length]
    while len(found) < count and tries < 200000:
        tries += 1
        name, text = rng.choice(chromosomes)
        start = rng.randrange(0, len(text) - length)
        # windows of one set never overlap: a repeated stretch would be a motif by itself
        if any(n == name and abs(s - start) < length for n, s in taken):
            continue
        piece = text[start:start + length].upper()
        if any(c not in "ACGT" for c in piece):
            continue
        gc = (piece.count("G") + piece.count("C")) / length
        if low <= gc <= high:
            found.append(("%s_%d" % (name, start), piece))
            taken.append((name, start))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--plovane", default="build/bin/Plovane")
    parser.add_argument("--out", default="/tmp/at-small")
    parser.add_argument("--length", type=int, default=800)
    parser.add_argument("--gc", default="0.30-0.42")
    parser.add_argument("--replicates", type=int, default=2)
    parser.add_argument("--nulls", type=int, default=2, help="unplanted sets per size and replicate")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--threads", type=int, default=2)
    args = parser.parse_args()
    low, high = (float(x) for x in args.gc.split("-"))
    os.makedirs(args.out, exist_ok=True)
    genome = rb.read_fasta(GENOME)
    fungi = rb.read_transfac(FUNGI)
    collection = {a: (n, rb.probabilities(c)) for a, (n, c) in fungi.items()}
    cases = []
    for replicate in range(1, args.replicates + 1):
        for size in SIZES:
            for factor in FACTORS + [None] * args.nulls:
                label = (collection[factor][0] if factor else "null%d" % len(
                    [c for c in cases if c[1] is None and c[2] == size and c[3] == replicate]))
                name = "%s_%d_r%d" % (label, size, replicate)
                rng = random.Random(sum(map(ord, name)) * 7919 + replicate)
                records = windows(genome, args.length, low, high, rng, size)
                truth = []
                if factor:
                    records, truth = rb.plant(rng, records, collection[factor][1], 1.0, "s")
                fasta = os.path.join(args.out, name + ".fa")
                rb.write_fasta(fasta, records)
                cases.append((name, factor, size, replicate, fasta, truth))

    def run(case):
        name, factor, size, replicate, fasta, truth = case
        out = os.path.join(args.out, name)
        command = [args.plovane, "--discover", "-f", fasta, "-o", out + ".gff", "--meme",
                   out + ".meme", "-S", str(replicate), "--threads", str(args.threads)]
        started = time.time()
        with open(out + ".log", "w") as err:
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=err)
        seconds = time.time() - started
        motifs = rb.read_gff(out + ".gff")
        reported = rb.read_meme(out + ".meme")
        first = motifs[0] if motifs else None
        similarity = float("nan")
        if first and factor and reported.get(first[0]):
            similarity = rb.similarity(reported[first[0]], collection[factor][1])
        return dict(name=name, factor=factor, size=size, motifs=len(motifs),
                    first=first[1].get("consensus", first[0]) if first else "-",
                    E=first[1].get("E", "-") if first else "-", similarity=similarity,
                    found=bool(factor) and similarity >= rb.SIMILAR, seconds=seconds)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        rows = list(pool.map(run, cases))
    planted = [r for r in rows if r["factor"]]
    nulls = [r for r in rows if not r["factor"]]
    print("| set | motifs | first | E | similarity | seconds |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        print("| %s | %d | %s | %s | %.2f | %.1f |" % (r["name"], r["motifs"], r["first"], r["E"],
                                                     r["similarity"], r["seconds"]))
    print()
    print("planted: factor first in %d/%d; unplanted: something reported in %d/%d; mean %.1f s"
          % (sum(r["found"] for r in planted), len(planted), sum(r["motifs"] > 0 for r in nulls),
             len(nulls), sum(r["seconds"] for r in rows) / max(1, len(rows))))


if __name__ == "__main__":
    main()
