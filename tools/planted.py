#!/usr/bin/env python3
"""Planted motif data sets: sequences drawn from a Markov background with motif sites
planted at known places, and the list of those places, for measuring how many true sites a
search finds (recall) and how many of its sites are true (precision).

Everything is drawn from one seeded generator, so a set is fully reproduced by its
parameters. Used by tools/accuracy.py; also usable alone:

    python3 tools/planted.py --sequences 60 --length 400 --motif ACGTTGCAGGTA \
        --fraction 1.0 --seed 7 --fasta out.fa --truth out.tsv
    python3 tools/planted.py --sequences 300 --length 200 --motif MA0139.1 --fraction 0.5 \
        --centred --order 2 --fasta ctcf.fa --truth ctcf.tsv --control-fasta control.fa

Real matrices (MA....) are read from the JASPAR 2016 file of the Debian package
pscan-chip-data.
"""

import argparse
import math
import os
import random
import sys

LETTERS = "ACGT"
COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A", "N": "N"}

# Matrices in the style of real transcription-factor binding profiles, written for these
# tests: each position is a letter (or a pair of letters sharing the weight, or N for no
# preference) and how strongly it is held; palindromic and not, widths 8 to 15.
REALISTIC_PROFILES = {
    # zinc-finger insulator-like, long and strong, not palindromic
    "znf_long": [("CG", 0.8), ("C", 0.85), ("AC", 0.85), ("G", 0.9), ("AG", 0.85), ("T", 0.85),
                 ("G", 0.9), ("G", 0.95), ("C", 0.9), ("CT", 0.8), ("G", 0.85), ("CG", 0.75),
                 ("G", 0.75), ("N", 0.25), ("CG", 0.6)],
    # bZIP-like palindrome TGAsTCA, strong
    "bzip": [("N", 0.25), ("T", 0.92), ("G", 0.92), ("A", 0.95), ("CG", 0.9), ("T", 0.95),
             ("C", 0.92), ("A", 0.92), ("N", 0.25)],
    # GATA-like, weak and short
    "gata_weak": [("AT", 0.7), ("G", 0.85), ("A", 0.9), ("T", 0.9), ("A", 0.88), ("AG", 0.75),
                  ("N", 0.25), ("N", 0.25)],
    # ETS-like core GGAA, medium
    "ets": [("AC", 0.7), ("C", 0.7), ("G", 0.92), ("G", 0.92), ("A", 0.92), ("A", 0.85),
            ("GA", 0.75), ("T", 0.6), ("N", 0.25), ("N", 0.25)],
    # nuclear-receptor direct repeat of AGGTCA with one spacer letter, medium-strong
    "nr_dr1": [("A", 0.75), ("G", 0.85), ("G", 0.9), ("T", 0.85), ("C", 0.85), ("A", 0.85),
               ("N", 0.25), ("A", 0.75), ("G", 0.85), ("G", 0.9), ("T", 0.85), ("C", 0.85),
               ("A", 0.8)],
    # Forkhead-like, weak
    "fox_weak": [("AT", 0.7), ("T", 0.8), ("G", 0.8), ("T", 0.9), ("T", 0.9), ("T", 0.85),
                 ("A", 0.8), ("CT", 0.7), ("N", 0.25)],
    # SP/KLF-like GC box, strong, on a GC-rich background a hard case
    "gcbox": [("G", 0.75), ("G", 0.85), ("G", 0.9), ("G", 0.85), ("C", 0.92), ("G", 0.92),
              ("G", 0.9), ("G", 0.85), ("G", 0.7), ("CT", 0.6)],
    # homeobox-like TAATTA, weak
    "homeo_weak": [("N", 0.25), ("T", 0.8), ("A", 0.92), ("A", 0.92), ("T", 0.92), ("T", 0.8),
                   ("A", 0.75), ("N", 0.25)],
}


def profile_matrix(profile):
    rows = []
    for letters, strength in profile:
        if letters == "N":
            rows.append([0.25] * 4)
            continue
        share = strength / len(letters)
        rest = (1.0 - strength) / (4 - len(letters))
        rows.append([share if c in letters else rest for c in LETTERS])
    return rows


def sharpened(profile, keep):
    """The profile with every held position held more firmly: the weight of the other
    letters multiplied by keep."""
    return [(letters, strength if letters == "N" else 1.0 - (1.0 - strength) * keep)
            for letters, strength in profile]


# How much of the other letters' weight each profile keeps: the strong ones end near 14 to
# 19 bits, the weak ones near 8 to 10.
SHARPNESS = {"znf_long": 0.3, "bzip": 0.35, "gata_weak": 0.4, "ets": 0.45, "nr_dr1": 0.4,
             "fox_weak": 0.6, "gcbox": 0.4, "homeo_weak": 0.6}

REALISTIC_MOTIFS = {name: profile_matrix(sharpened(p, SHARPNESS[name]))
                    for name, p in REALISTIC_PROFILES.items()}


# Real binding profiles: the JASPAR 2016 count matrices shipped by Debian's pscan-chip-data.
# Each entry is a line ">ID<tab>NAME" and four lines of counts, one per letter A, C, G, T,
# one count per position.
JASPAR_FILE = "/usr/share/pscan-chip/jaspar_2016.wil"
JASPAR_PACKAGE = "pscan-chip-data"


def read_count_matrices(path=JASPAR_FILE):
    """{identifier: (factor name, counts as W rows of 4)} of a file of count matrices.
    Exits with the package to install when the file is missing."""
    if not os.path.exists(path):
        sys.exit("%s: not found; the real matrices come with the Debian package %s "
                 "(apt-get install -y %s)" % (path, JASPAR_PACKAGE, JASPAR_PACKAGE))
    matrices, identifier, name, rows = {}, None, None, []

    def close():
        if identifier is not None:
            if len(rows) != 4 or len(set(len(r) for r in rows)) != 1 or not rows[0]:
                sys.exit("%s: matrix %s does not have four rows of equal length"
                         % (path, identifier))
            matrices[identifier] = (name, [list(column) for column in zip(*rows)])

    with open(path) as handle:
        for line in handle:
            if line.startswith(">"):
                close()
                words = line[1:].rstrip("\n").split("\t")
                identifier, name, rows = words[0].strip(), words[-1].strip(), []
            elif line.strip():
                rows.append([float(x) for x in line.split()])
    close()
    return matrices


def probabilities(counts, pseudo=0.25):
    """Counts to probabilities with `pseudo` added to every letter's count, so that a letter
    never seen among a profile's few dozen sites still has a small chance."""
    rows = []
    for column in counts:
        total = sum(column) + 4 * pseudo
        rows.append([(c + pseudo) / total for c in column])
    return rows


_JASPAR_CACHE = {}


def jaspar_matrix(identifier, path=JASPAR_FILE):
    """(factor name, probability matrix) of one real profile, e.g. "MA0139.1"."""
    if path not in _JASPAR_CACHE:
        _JASPAR_CACHE[path] = read_count_matrices(path)
    matrices = _JASPAR_CACHE[path]
    if identifier not in matrices:
        sys.exit("%s: no matrix %s" % (path, identifier))
    name, counts = matrices[identifier]
    return name, probabilities(counts)


def information(matrix):
    """Information content in bits against a uniform background."""
    return sum(2.0 + sum(p * math.log2(p) for p in row if p > 0) for row in matrix)


def softened(matrix, bits):
    """The matrix blended with the uniform distribution until it holds `bits` of
    information: as if a pseudo-count proportional to each column's total had been added.
    A weak binder of the same shape. Unchanged when it already holds no more than that."""
    if information(matrix) <= bits:
        return matrix

    def blend(weight):
        return [[(1 - weight) * p + weight / 4 for p in row] for row in matrix]
    low, high = 0.0, 1.0
    for _ in range(60):
        middle = (low + high) / 2
        if information(blend(middle)) > bits:
            low = middle
        else:
            high = middle
    return blend(high)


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


def markov_background(rng, order, at_content, cpg=None):
    """A random Markov chain of the given order whose letters lean to the given A+T
    content, and which reads alike on both strands, as genomic DNA does (a chain drawn at
    random does not, and a search would find its asymmetry as a motif).

    A chain is drawn at random (each context's row around the base composition), a long
    circular sequence is drawn from it, and the new chain is made from the (order+1)-letter
    word counts of that sequence plus those of its reverse complement: counts of circular
    sequences are consistent from one position to the next, and the sum is symmetric, so
    the new chain's own word frequencies are exactly these counts.

    cpg, when given, scales the weight of G after C in the drawn chain: genomic DNA has
    lost most of its CpG words (near 0.25), promoters' CpG islands far fewer (near 0.8).
    CG is its own reverse complement, so the symmetric counts keep the change."""
    base = [at_content / 2, (1 - at_content) / 2, (1 - at_content) / 2, at_content / 2]
    draft = {}
    for context in range(4 ** order):
        weights = [b * math.exp(rng.gauss(0.0, 0.35)) for b in base]
        if cpg is not None and order and context % 4 == LETTERS.index("C"):
            weights[LETTERS.index("G")] *= cpg
        total = sum(weights)
        draft[context] = [w / total for w in weights]
    length = 200000
    letters = background_sequence(rng, draft, order, length)
    codes = [LETTERS.index(c) for c in letters]
    words = 4 ** (order + 1)
    counts = [1.0] * words
    for strand in (codes, [3 - c for c in reversed(codes)]):
        index = 0
        for i in range(order):
            index = index * 4 + strand[i]
        for i in range(length):
            index = (index * 4 + strand[(i + order) % length]) % words
            counts[index] += 1.0
    rows = {}
    for context in range(4 ** order):
        row = [counts[context * 4 + c] for c in range(4)]
        total = sum(row)
        rows[context] = [w / total for w in row]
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


class Plant:
    """One kind of site to plant: its matrix, the fraction of sequences that receive it, the
    copy numbers drawn from, whether it sits near the centre (ChIP-like) and whether its
    sites are listed in the truth (a decoy such as a common promoter element is not)."""

    def __init__(self, matrix, fraction, copies=(1,), centred=False, true_sites=True):
        self.matrix, self.fraction, self.copies = matrix, fraction, tuple(copies)
        self.centred, self.true_sites = centred, true_sites


def draw_sequences(rng, chain, order, sequences, length, plants, strands="both", prefix="seq"):
    """Sequences from the chain with the plants' sites placed in them, none overlapping
    another. Returns (records, truth) as generate() does; only the sites of plants marked
    true_sites are in the truth."""
    records, truth = [], []
    for n in range(sequences):
        name = "%s%d" % (prefix, n + 1)
        letters = background_sequence(rng, chain, order, length)
        taken = []
        for plant in plants:
            if rng.random() >= plant.fraction:
                continue
            width = len(plant.matrix)
            for _ in range(rng.choice(plant.copies)):
                for _attempt in range(50):
                    if plant.centred:
                        start = int(round(rng.gauss(length / 2 - width / 2, length / 10)))
                    else:
                        start = rng.randrange(0, length - width + 1)
                    if start < 0 or start + width > length:
                        continue
                    if any(start < s + w and s < start + width for s, w in taken):
                        continue
                    break
                else:
                    continue
                taken.append((start, width))
                site = site_from_matrix(rng, plant.matrix)
                strand = "+"
                if strands == "both" and rng.random() < 0.5:
                    strand = "-"
                    site = reverse_complement(site)
                letters[start:start + width] = list(site)
                if plant.true_sites:
                    truth.append((name, start + 1, start + width, strand))
        records.append((name, "".join(letters)))
    return records, truth


def generate(sequences=60, length=400, matrix=None, fraction=1.0, copies=(1,),
             strands="both", order=1, at_content=0.5, centred=False, seed=1, prefix="seq"):
    """Returns (records, truth): records are (identifier, letters); truth lists
    (identifier, start, end, strand) with 1-based inclusive input coordinates."""
    rng = random.Random(seed)
    chain = markov_background(rng, order, at_content)
    return draw_sequences(rng, chain, order, sequences, length,
                          [Plant(matrix, fraction, copies, centred)], strands, prefix)


def generate_with_control(sequences, length, plants, control_sequences, order=2,
                          at_content=0.5, cpg=None, strands="both", seed=1):
    """A set and its control, drawn from one background chain: the input carries every
    plant, the control only the decoys (plants whose sites are not in the truth), as a
    control experiment would show the elements common to all such regions but not the
    factor. Returns (records, truth, control_records)."""
    rng = random.Random(seed)
    chain = markov_background(rng, order, at_content, cpg)
    records, truth = draw_sequences(rng, chain, order, sequences, length, plants, strands)
    decoys = [plant for plant in plants if not plant.true_sites]
    control, _ = draw_sequences(rng, chain, order, control_sequences, length, decoys, strands,
                                prefix="control")
    return records, truth, control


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
                        help="a consensus word, the name of a built-in realistic matrix, or "
                        "the identifier of a real one (e.g. MA0139.1)")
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
    parser.add_argument("--control-fasta",
                        help="also write a control: sequences of the same background, no sites")
    parser.add_argument("--control-sequences", type=int, default=0,
                        help="sequences in the control (default: as many as the set)")
    args = parser.parse_args()
    if args.motif in REALISTIC_MOTIFS:
        matrix = REALISTIC_MOTIFS[args.motif]
    elif args.motif.startswith("MA"):
        matrix = jaspar_matrix(args.motif)[1]
    else:
        matrix = consensus_matrix(args.motif, args.strength)
    plant = Plant(matrix, args.fraction, tuple(int(c) for c in args.copies.split(",")),
                  args.centred)
    if args.control_fasta:
        records, truth, control = generate_with_control(
            args.sequences, args.length, [plant], args.control_sequences or args.sequences,
            args.order, args.at, strands=args.strands, seed=args.seed)
        write_fasta(args.control_fasta, control)
    else:
        records, truth = generate(args.sequences, args.length, matrix, plant.fraction,
                                  plant.copies, args.strands, args.order, args.at,
                                  args.centred, args.seed)
    write_fasta(args.fasta, records)
    write_truth(args.truth, truth)


if __name__ == "__main__":
    main()
