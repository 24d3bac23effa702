#!/usr/bin/env python3
"""Planted motif data sets: sequences drawn from a Markov background with motif sites
planted at known places, and the list of those places, for measuring how many true sites a
search finds (recall) and how many of its sites are true (precision).

Everything is drawn from one seeded generator, so a set is fully reproduced by its
parameters. Used by tools/accuracy.py; also usable alone:

    python3 tools/planted.py --sequences 60 --length 400 --motif ACGTTGCAGGTA \
        --fraction 1.0 --seed 7 --fasta out.fa --truth out.tsv
"""

import argparse
import math
import random

LETTERS = "ACGT"
COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A", "N": "N"}

# Matrices in the style of real transcription-factor binding profiles (probabilities of
# A, C, G, T per position), written for these tests: a few strong, well conserved ones and
# a few weak, degenerate ones, palindromic and not, of widths 8 to 19.
REALISTIC_MOTIFS = {
    # zinc-finger insulator-like, long and strong, not palindromic
    "znf_long": [
        [0.10, 0.35, 0.45, 0.10], [0.05, 0.85, 0.05, 0.05], [0.30, 0.60, 0.05, 0.05],
        [0.05, 0.05, 0.85, 0.05], [0.40, 0.05, 0.50, 0.05], [0.05, 0.05, 0.05, 0.85],
        [0.05, 0.05, 0.85, 0.05], [0.05, 0.05, 0.85, 0.05], [0.10, 0.80, 0.05, 0.05],
        [0.05, 0.40, 0.10, 0.45], [0.10, 0.05, 0.80, 0.05], [0.10, 0.35, 0.45, 0.10],
        [0.10, 0.10, 0.70, 0.10], [0.40, 0.20, 0.20, 0.20], [0.15, 0.35, 0.35, 0.15],
    ],
    # bZIP-like palindrome TGAsTCA, strong
    "bzip": [
        [0.15, 0.20, 0.45, 0.20], [0.05, 0.05, 0.05, 0.85], [0.05, 0.05, 0.85, 0.05],
        [0.85, 0.05, 0.05, 0.05], [0.05, 0.45, 0.45, 0.05], [0.05, 0.05, 0.05, 0.85],
        [0.05, 0.85, 0.05, 0.05], [0.85, 0.05, 0.05, 0.05], [0.20, 0.45, 0.20, 0.15],
    ],
    # GATA-like short, weak and degenerate
    "gata_weak": [
        [0.30, 0.20, 0.20, 0.30], [0.55, 0.15, 0.15, 0.15], [0.10, 0.10, 0.70, 0.10],
        [0.75, 0.05, 0.05, 0.15], [0.05, 0.05, 0.05, 0.85], [0.70, 0.10, 0.10, 0.10],
        [0.45, 0.15, 0.25, 0.15], [0.30, 0.20, 0.30, 0.20],
    ],
    # ETS-like core GGAA, medium
    "ets": [
        [0.25, 0.45, 0.15, 0.15], [0.50, 0.35, 0.10, 0.05], [0.05, 0.05, 0.85, 0.05],
        [0.05, 0.05, 0.85, 0.05], [0.85, 0.05, 0.05, 0.05], [0.75, 0.05, 0.05, 0.15],
        [0.20, 0.15, 0.50, 0.15], [0.25, 0.20, 0.15, 0.40], [0.25, 0.25, 0.25, 0.25],
        [0.30, 0.20, 0.20, 0.30],
    ],
    # nuclear-receptor half-site repeat (direct repeat), medium, long
    "nr_dr1": [
        [0.60, 0.10, 0.25, 0.05], [0.20, 0.05, 0.70, 0.05], [0.10, 0.05, 0.80, 0.05],
        [0.05, 0.05, 0.20, 0.70], [0.05, 0.70, 0.10, 0.15], [0.80, 0.05, 0.10, 0.05],
        [0.35, 0.20, 0.30, 0.15], [0.60, 0.10, 0.25, 0.05], [0.20, 0.05, 0.70, 0.05],
        [0.10, 0.05, 0.80, 0.05], [0.05, 0.05, 0.20, 0.70], [0.05, 0.70, 0.10, 0.15],
        [0.80, 0.05, 0.10, 0.05],
    ],
    # Forkhead-like AT-rich, weak
    "fox_weak": [
        [0.35, 0.15, 0.15, 0.35], [0.55, 0.10, 0.10, 0.25], [0.15, 0.10, 0.05, 0.70],
        [0.25, 0.10, 0.05, 0.60], [0.10, 0.05, 0.10, 0.75], [0.10, 0.15, 0.05, 0.70],
        [0.30, 0.05, 0.25, 0.40], [0.20, 0.15, 0.10, 0.55], [0.35, 0.20, 0.20, 0.25],
    ],
    # SP/KLF-like GC box, medium, on GC-rich background a hard case
    "gcbox": [
        [0.15, 0.25, 0.50, 0.10], [0.10, 0.10, 0.70, 0.10], [0.10, 0.10, 0.75, 0.05],
        [0.10, 0.10, 0.75, 0.05], [0.05, 0.85, 0.05, 0.05], [0.15, 0.05, 0.75, 0.05],
        [0.05, 0.05, 0.85, 0.05], [0.10, 0.05, 0.70, 0.15], [0.10, 0.10, 0.65, 0.15],
        [0.20, 0.30, 0.20, 0.30],
    ],
    # homeobox-like TAATTA, weak, short
    "homeo_weak": [
        [0.25, 0.30, 0.25, 0.20], [0.10, 0.15, 0.10, 0.65], [0.70, 0.10, 0.10, 0.10],
        [0.80, 0.05, 0.05, 0.10], [0.10, 0.05, 0.05, 0.80], [0.15, 0.10, 0.20, 0.55],
        [0.45, 0.15, 0.25, 0.15], [0.30, 0.20, 0.20, 0.30],
    ],
}


def reverse_complement(text):
    return "".join(COMPLEMENT[c] for c in reversed(text))


def consensus_matrix(consensus, strength):
    """Matrix of a consensus word: the consensus letter with probability `strength`, the
    other three sharing the rest."""
    rows = []
    for letter in consensus:
        row = [(1.0 - strength) / 3.0] * 4
        row[LETTERS.index(letter)] = strength
        rows.append(row)
    return rows


def draw(rng, probabilities):
    u = rng.random()
    running = 0.0
    for i, p in enumerate(probabilities):
        running += p
        if u < running:
            return i
    return len(probabilities) - 1


def markov_background(rng, order, at_content):
    """A random Markov chain of the given order whose letters lean to the given A+T
    content: every context gets its own row, drawn around the base composition."""
    base = [at_content / 2, (1 - at_content) / 2, (1 - at_content) / 2, at_content / 2]
    rows = {}
    for index in range(4 ** order):
        weights = [b * math.exp(rng.gauss(0.0, 0.35)) for b in base]
        total = sum(weights)
        rows[index] = [w / total for w in weights]
    return rows


def background_sequence(rng, chain, order, length):
    letters = []
    context = 0
    for i in range(length):
        if i < order:
            c = draw(rng, chain[rng.randrange(4 ** order)] if order else chain[0])
        else:
            c = draw(rng, chain[context])
        letters.append(LETTERS[c])
        if order:
            context = (context * 4 + c) % (4 ** order)
    return letters


def site_from_matrix(rng, matrix):
    return "".join(LETTERS[draw(rng, row)] for row in matrix)


def generate(sequences=60, length=400, matrix=None, fraction=1.0, copies=(1,),
             strands="both", order=1, at_content=0.5, centred=False, seed=1, prefix="seq"):
    """Returns (records, truth): records are (identifier, letters); truth lists
    (identifier, start, end, strand) with 1-based inclusive input coordinates."""
    rng = random.Random(seed)
    chain = markov_background(rng, order, at_content)
    width = len(matrix)
    records, truth = [], []
    for n in range(sequences):
        name = "%s%d" % (prefix, n + 1)
        letters = background_sequence(rng, chain, order, length)
        if rng.random() < fraction:
            wanted = rng.choice(copies)
            taken = []
            for _ in range(wanted):
                for _attempt in range(50):
                    if centred:
                        start = int(round(rng.gauss(length / 2 - width / 2, length / 10)))
                    else:
                        start = rng.randrange(0, length - width + 1)
                    if start < 0 or start + width > length:
                        continue
                    if any(start < s + width and s < start + width for s in taken):
                        continue
                    break
                else:
                    continue
                taken.append(start)
                site = site_from_matrix(rng, matrix)
                strand = "+"
                if strands == "both" and rng.random() < 0.5:
                    strand = "-"
                    site = reverse_complement(site)
                letters[start:start + width] = list(site)
                truth.append((name, start + 1, start + width, strand))
        records.append((name, "".join(letters)))
    return records, truth


def write_fasta(path, records):
    with open(path, "w") as out:
        for name, letters in records:
            out.write(">%s\n" % name)
            for i in range(0, len(letters), 60):
                out.write(letters[i:i + 60] + "\n")


def write_truth(path, truth):
    with open(path, "w") as out:
        for name, start, end, strand in truth:
            out.write("%s\t%d\t%d\t%s\n" % (name, start, end, strand))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sequences", type=int, default=60)
    parser.add_argument("--length", type=int, default=400)
    parser.add_argument("--motif", default="ACGTTGCAGGTA",
                        help="a consensus word, or the name of a built-in realistic matrix")
    parser.add_argument("--strength", type=float, default=0.85,
                        help="probability of the consensus letter at each position")
    parser.add_argument("--fraction", type=float, default=1.0,
                        help="fraction of sequences that receive sites")
    parser.add_argument("--copies", default="1", help="comma-separated copy numbers to draw from")
    parser.add_argument("--strands", choices=["both", "plus"], default="both")
    parser.add_argument("--order", type=int, default=1)
    parser.add_argument("--at", type=float, default=0.5, help="A+T content of the background")
    parser.add_argument("--centred", action="store_true", help="sites near the centre (ChIP-like)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--fasta", required=True)
    parser.add_argument("--truth", required=True)
    args = parser.parse_args()
    matrix = REALISTIC_MOTIFS.get(args.motif) or consensus_matrix(args.motif, args.strength)
    records, truth = generate(args.sequences, args.length, matrix, args.fraction,
                              tuple(int(c) for c in args.copies.split(",")), args.strands,
                              args.order, args.at, args.centred, args.seed)
    write_fasta(args.fasta, records)
    write_truth(args.truth, truth)


if __name__ == "__main__":
    main()
