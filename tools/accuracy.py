#!/usr/bin/env python3
"""Accuracy of the motif search, measured: recall and precision of the reported sites on
planted data sets (tools/planted.py) and on the CRP set, for the specified search and for
discovery mode run the ways a user would run it, with the time each took.

A prediction is correct when it overlaps a true site by at least half of the shorter of
the two (strand ignored: a palindromic site may be reported on either strand). Recall is
the fraction of true sites that some prediction overlaps so; precision the fraction of
predictions that overlap some true site so. Both are pooled over the data sets and seeds
of a suite, and are those of the first motif of each result file (the best one).

Two more figures say whether a user would have found the factor without knowing it:
- "factor at rank 1 / 2+ / none": among the reported motifs, the one that finds the most
  true sites is the planted factor when at least half of its own sites are true ones; the
  fractions of searches where it came first, came later, or was not reported;
- "seed agreement": for seeds 1 and 2 of a set, the fraction of the first motif's sites of
  one seed that the first motif of the other overlaps, averaged both ways and over the sets.

Suites: crp, planted, mixed, realistic, large, large_weak (written for these tests), and on
real JASPAR 2016 matrices (Debian package pscan-chip-data): jaspar (ChIP-like peaks, widths
7 to 19), promoter (a factor among GC boxes on a GC-rich background, with a control set that
has the GC boxes only; without it the GC box comes first), ctcf_promoters (the same at a larger size) and weak (matrices
softened to 10 bits, for precision). `--list` describes every set.

Modes:
  sampler            the specified search: -w the set's width, -b from Dunsoral
  discover           --discover with -w and -b as above
  discover-nowidth   --discover with -b, no -w (a range of widths is searched)
  discover-auto      --discover, no -w, no -b (background estimated from the input)
  discover-control   --discover, no -w, no -b, --control (sets that have a control only)

    python3 tools/accuracy.py                    # every suite, sampler and discover
    python3 tools/accuracy.py --suites crp,planted --modes discover --seeds 3
    python3 tools/accuracy.py --quick --modes discover --suites jaspar,promoter --seeds 1
    python3 tools/accuracy.py --suites promoter,ctcf_promoters --seeds 2 \
        --modes discover,discover-auto,discover-control
    python3 tools/accuracy.py --modes discover --extra "--fdr 0.05" --motifs 3
    python3 tools/accuracy.py --list --quick

Binaries default to build/ (as left by tools/run-example.sh), else build-rel/. A search
that fails is reported on standard error, marked in its row, and makes the exit status 1;
a mode whose options the binary does not know is refused before anything runs.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class DataSet:
    def __init__(self, name, fasta, truth, order, width, extra=(), control=None, about=""):
        self.name, self.fasta, self.truth = name, fasta, truth
        self.order, self.width, self.extra = order, width, list(extra)
        self.control, self.about = control, about


def crp_set(folder):
    """The CRP set: each header lists the 1-based starts of its 22-bp sites."""
    fasta = os.path.join(ROOT, "examples", "crp0.fa")
    truth = []
    with open(fasta) as handle:
        for line in handle:
            if line.startswith(">"):
                words = line[1:].split()
                for start in words[1:]:
                    truth.append((words[0], int(start), int(start) + 21, "+"))
    return [DataSet("crp0", fasta, truth, order=0, width=16)]


def planted_set(folder, name, seed, order, width, **kwargs):
    records, truth = planted.generate(seed=seed, order=order, **kwargs)
    fasta = os.path.join(folder, name + ".fa")
    planted.write_fasta(fasta, records)
    return DataSet(name, fasta, truth, order=order, width=width)


def set_name(prefix, factor):
    return prefix + "_" + re.sub(r"[^A-Za-z0-9]+", "_", factor).strip("_")


# Real profiles for ChIP-like peaks, spanning widths: (identifier, A+T content of the
# background). Short cores, medium ones, and long ones: CTCF's 19 letters and two
# palindromes of two half-sites (p53-like, nuclear receptor).
JASPAR_PEAKS = [
    ("MA0037.2", 0.58),  # GATA3, 8 bp
    ("MA0148.1", 0.60),  # FOXA1, 11 bp
    ("MA0139.1", 0.42),  # CTCF, 19 bp
    ("MA0106.3", 0.50),  # TP53, 18 bp palindrome
    ("MA0124.1", 0.55),  # NKX3-1 homeobox, 7 bp
    ("MA0098.3", 0.45),  # ETS1, 10 bp
    ("MA0113.3", 0.52),  # NR3C1, 17 bp palindrome
]
# Factors of promoters, each planted among GC boxes on a GC-rich background. The box is a
# KLF profile of 14 letters (16 bits): in half of the sequences it outweighs each factor,
# so that a search of the input alone reports it first, as it does on real promoters. (The
# shorter SP1 profile, MA0079.3, holds too little against a GC-rich background for that.)
GC_BOX = "MA0740.1"
PROMOTER_FACTORS = ["MA0506.1", "MA0095.2", "MA0076.2", "MA0060.2"]  # NRF1 YY1 ELK4 NFYA
# Medium-width profiles softened to WEAK_BITS: binders a search finds few sites of, where
# what matters is that the sites it calls are right.
WEAK_FACTORS = [("MA0148.1", 0.60), ("MA0102.3", 0.50), ("MA0098.3", 0.45),
                ("MA0002.2", 0.55)]  # FOXA1 CEBPA ETS1 RUNX1
WEAK_BITS = 10.0


def peak_set(folder, prefix, seed, matrix_id, at_content, fraction, sequences, length,
             bits=None):
    """ChIP-like peaks: one real profile near the centre of some of them, order-2
    background."""
    factor, matrix = planted.jaspar_matrix(matrix_id)
    if bits is not None:
        matrix = planted.softened(matrix, bits)
    name = set_name(prefix, factor)
    records, truth = planted.generate(sequences=sequences, length=length, matrix=matrix,
                                      fraction=fraction, copies=(1,), strands="both",
                                      order=2, at_content=at_content, centred=True, seed=seed)
    fasta = os.path.join(folder, name + ".fa")
    planted.write_fasta(fasta, records)
    about = "%s %s, %d bp, %.1f bits; %d x %d bp, A+T %.2f, %d%% with a site" % (
        matrix_id, factor, len(matrix), planted.information(matrix), sequences, length,
        at_content, round(fraction * 100))
    return DataSet(name, fasta, truth, order=2, width=len(matrix), about=about)


def promoter_set(folder, prefix, seed, matrix_id, sequences, length, control_sequences,
                 fraction=0.3):
    """Promoter-like sequences: GC-rich, CpG words kept as in CpG islands, a GC box in half
    of them and the factor in `fraction`. Only the factor's sites are true. The control
    comes from the same chain with the GC boxes but without the factor, so that the GC box,
    the stronger signal of the input alone, is explained by the control."""
    factor, matrix = planted.jaspar_matrix(matrix_id)
    box_name, box = planted.jaspar_matrix(GC_BOX)
    at_content = 0.37
    plants = [planted.Plant(box, 0.5, true_sites=False), planted.Plant(matrix, fraction)]
    records, truth, control = planted.generate_with_control(
        sequences, length, plants, control_sequences, order=2, at_content=at_content,
        cpg=0.8, seed=seed)
    name = set_name(prefix, factor)
    fasta = os.path.join(folder, name + ".fa")
    control_fasta = os.path.join(folder, name + ".control.fa")
    planted.write_fasta(fasta, records)
    planted.write_fasta(control_fasta, control)
    about = ("%s %s, %d bp, %.1f bits in %d%%, %s %s box in 50%%; %d x %d bp, A+T %.2f; "
             "control %d x %d bp" % (matrix_id, factor, len(matrix),
                                     planted.information(matrix), round(fraction * 100),
                                     GC_BOX, box_name, sequences, length, at_content,
                                     control_sequences, length))
    return DataSet(name, fasta, truth, order=2, width=len(matrix), control=control_fasta,
                   about=about)


def suites(folder, quick, wanted=None):
    """Data sets by suite (only those in `wanted`, when given). Each suite is one kind of
    data the issue tracker quotes. Every set has its own seed, so a suite is the same
    whichever others are built with it."""
    n = 2 if quick else 4
    consensus = ["ACGTTGCAGGTA", "TTGACCGATCAG", "GGTCATTCACGA", "CAGGATTACGTT"]
    result = {}

    def want(suite):
        return wanted is None or suite in wanted
    if want("crp"):
        result["crp"] = crp_set(folder)
    # A strong 12-mer in every sequence, either strand, 60 x 400 bp, order-1 background.
    if want("planted"):
        result["planted"] = [
            planted_set(folder, "planted%d" % i, 100 + i, 1, 12, sequences=60, length=400,
                        matrix=planted.consensus_matrix(consensus[i % 4], 0.9), fraction=1.0,
                        copies=(1,), strands="both")
            for i in range(n)]
    # Strong and weak motifs, 0 to 2 sites per sequence, 10% to 60% of the sequences.
    if want("mixed"):
        mixed = []
        for i in range(n * 2):
            strength = [0.9, 0.75, 0.8, 0.7][i % 4]
            fraction = [0.6, 0.3, 0.1, 0.45][(i // 2) % 4]
            mixed.append(planted_set(folder, "mixed%d" % i, 200 + i, 2, 12, sequences=100,
                                     length=300, matrix=planted.consensus_matrix(
                                         consensus[(i + 1) % 4], strength),
                                     fraction=fraction, copies=(1, 1, 2), strands="both"))
        result["mixed"] = mixed
    # Realistic matrices near the centre of 30-50% of ChIP-like peaks, order-2 background.
    if want("realistic"):
        names = sorted(planted.REALISTIC_MOTIFS)
        realistic = []
        for i, name in enumerate(names[: n * 2]):
            matrix = planted.REALISTIC_MOTIFS[name]
            realistic.append(planted_set(folder, "chip_" + name, 300 + i, 2, len(matrix),
                                         sequences=250, length=200, matrix=matrix,
                                         fraction=0.3 + 0.2 * (i % 2), copies=(1,),
                                         strands="both", centred=True,
                                         at_content=0.45 + 0.1 * (i % 3) / 2))
        result["realistic"] = realistic
    # Real profiles near the centre of 30-60% of 300 peaks of 200 bp.
    if want("jaspar"):
        peaks = JASPAR_PEAKS[:4] if quick else JASPAR_PEAKS
        result["jaspar"] = [peak_set(folder, "jaspar", 500 + i, matrix_id, at_content,
                                     [0.3, 0.45, 0.6][i % 3], 300, 200)
                            for i, (matrix_id, at_content) in enumerate(peaks)]
    # A factor in 30% of 300 promoter-like sequences of 300 bp among GC boxes; control 2x.
    if want("promoter"):
        factors = PROMOTER_FACTORS[:2] if quick else PROMOTER_FACTORS
        result["promoter"] = [promoter_set(folder, "promoter", 600 + i, matrix_id, 300, 300,
                                           600)
                              for i, matrix_id in enumerate(factors)]
    # CTCF in 30% of 600 promoter-like sequences of 500 bp; control of the same size.
    if want("ctcf_promoters"):
        result["ctcf_promoters"] = [promoter_set(folder, "ctcf_promoters", 700, "MA0139.1",
                                                 600, 500, 600)]
    # Weak binders in half of 400 peaks of 200 bp.
    if want("weak"):
        weak = WEAK_FACTORS[:2] if quick else WEAK_FACTORS
        result["weak"] = [peak_set(folder, "weak", 800 + i, matrix_id, at_content, 0.5, 400,
                                   200, bits=WEAK_BITS)
                          for i, (matrix_id, at_content) in enumerate(weak)]
    # The large set: 2,000 x 500 bp, AT-rich, a 12-mer in half of the sequences, held as
    # firmly as in the planted sets, and a weaker one (each letter at 0.8, 11.5 bits).
    if not quick:
        for name, strength in (("large", 0.9), ("large_weak", 0.8)):
            if want(name):
                result[name] = [planted_set(
                    folder, name, 400, 2, 12, sequences=2000, length=500,
                    matrix=planted.consensus_matrix("TGACCTAGGCAT", strength), fraction=0.5,
                    copies=(1,), strands="both", at_content=0.62)]
    return result


def read_motifs(gff):
    """Sites of every motif of a result file, in the file's order: one list of
    (sequence, start, end) per motif."""
    motifs = []
    with open(gff) as handle:
        for line in handle:
            if line.startswith("#id:"):
                motifs.append([])
            elif not line.startswith("#") and line.strip() and motifs:
                fields = line.split("\t")
                motifs[-1].append((fields[0], int(fields[3]), int(fields[4])))
    return motifs


def overlaps(a_start, a_end, b_start, b_end):
    shared = min(a_end, b_end) - max(a_start, b_start) + 1
    shorter = min(a_end - a_start + 1, b_end - b_start + 1)
    return shared * 2 >= shorter


def by_sequence(sites):
    table = {}
    for site in sites:
        table.setdefault(site[0], []).append((site[1], site[2]))
    return table


def covered(sites, others):
    """How many of `sites` some site of `others` overlaps."""
    table = by_sequence(others)
    return sum(1 for site in sites
               if any(overlaps(site[1], site[2], s, e) for s, e in table.get(site[0], [])))


def score(predicted, truth):
    """(true sites found, true sites, correct predictions, predictions)."""
    return covered(truth, predicted), len(truth), covered(predicted, truth), len(predicted)


def factor_rank(motifs, truth):
    """1-based rank of the reported motif that is the planted factor, or 0: the motif that
    finds the most true sites, when at least half of its own sites are true."""
    best, best_found = 0, 0
    for rank, sites in enumerate(motifs, 1):
        found, _, correct, predicted = score(sites, truth)
        if found > best_found and correct * 2 >= predicted:
            best, best_found = rank, found
    return best


def agreement(first, second):
    """How far two searches' first motifs call the same sites: the fraction of one's sites
    overlapped by the other's, averaged both ways. None when neither called any."""
    if not first and not second:
        return None
    if not first or not second:
        return 0.0
    return (covered(first, second) / len(first) + covered(second, first) / len(second)) / 2


# Per mode: (discovery mode, -w given, -b given, --control given).
MODES = {
    "sampler": (False, True, True, False),
    "discover": (True, True, True, False),
    "discover-nowidth": (True, False, True, False),
    "discover-auto": (True, False, False, False),
    "discover-control": (True, False, False, True),
}
# Options a mode relies on that a binary older than them would not refuse: without a width
# search, a missing -w silently means width 8.
NEEDED_OPTIONS = {"discover-nowidth": ["--width"], "discover-auto": ["--width"],
                  "discover-control": ["--width", "--control"]}


def command_for(mode, data, background, seed, gff, args):
    discover, width, given_background, control = MODES[mode]
    command = [args.plovane, "-f", data.fasta, "-S", str(seed), "-o", gff]
    if given_background:
        command += ["-b", background]
    if width:
        command += ["-w", str(data.width)]
    if discover:
        command += ["--discover"]
        if control:
            command += ["--control", data.control]
        if args.motifs:
            command += ["-n", str(args.motifs)]
        command += args.extra.split()
    return command


def run(command):
    """(seconds, succeeded)."""
    started = time.time()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.stderr.write("failed (exit status %d): %s\n%s\n" % (
            done.returncode, " ".join(command), done.stderr.decode()[-2000:]))
    return time.time() - started, done.returncode == 0


def missing_options(plovane, modes):
    """Modes whose options the binary's help does not list, with those options."""
    done = subprocess.run([plovane, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = done.stdout.decode(errors="replace")
    return {mode: [o for o in NEEDED_OPTIONS.get(mode, []) if o not in text] for mode in modes
            if any(o not in text for o in NEEDED_OPTIONS.get(mode, []))}


def default_binary(name):
    for folder in ("build", "build-rel"):
        path = os.path.join(ROOT, folder, "bin", name)
        if os.path.exists(path):
            return path
    return os.path.join(ROOT, "build", "bin", name)


def fraction(part, whole):
    return part / whole if whole else 0.0


def measure(suite_sets, mode, args, folder):
    """One row of the table: the pooled figures of a suite's sets in one mode."""
    totals = [0, 0, 0, 0]
    ranks = {"first": 0, "later": 0, "none": 0}
    agreements = []
    seconds, searches, failed = 0.0, 0, 0
    for data in suite_sets:
        background = os.path.join(folder, data.name + ".bg")
        if MODES[mode][2] and not os.path.exists(background):
            run([args.dunsoral, "-f", data.fasta, "-b", background, "-o", str(data.order)])
        first_motifs = {}
        for seed in range(1, args.seeds + 1):
            gff = os.path.join(folder, "%s.%s.%d.gff" % (data.name, mode, seed))
            took, succeeded = run(command_for(mode, data, background, seed, gff, args))
            seconds += took
            searches += 1
            motifs = read_motifs(gff) if succeeded and os.path.exists(gff) else []
            failed += 0 if succeeded else 1
            first = motifs[0] if motifs else []
            counts = score(first, data.truth)
            rank = factor_rank(motifs, data.truth)
            ranks["first" if rank == 1 else "later" if rank > 1 else "none"] += 1
            first_motifs[seed] = first
            if args.verbose:
                print("  %s %s seed %d: %d/%d found, %d/%d correct, factor at rank %s" %
                      ((data.name, mode, seed) + tuple(counts) + (rank or "-",)),
                      file=sys.stderr)
            totals = [t + c for t, c in zip(totals, counts)]
        if 1 in first_motifs and 2 in first_motifs:
            value = agreement(first_motifs[1], first_motifs[2])
            if value is not None:
                agreements.append(value)
    label = mode if not failed else "%s (%d of %d searches FAILED)" % (mode, failed, searches)
    rank_text = "%.2f / %.2f / %.2f" % tuple(fraction(ranks[k], searches)
                                             for k in ("first", "later", "none"))
    agreement_text = "%.2f" % (sum(agreements) / len(agreements)) if agreements else "-"
    row = "| %s | %.2f | %.2f | %d / %d | %d / %d | %s | %s | %.1f |" % (
        label, fraction(totals[0], totals[1]), fraction(totals[2], totals[3]), totals[0],
        totals[1], totals[2], totals[3], rank_text, agreement_text,
        seconds / max(searches, 1))
    return row, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--suites", default="crp,planted,mixed,realistic,large,large_weak",
                        help="comma-separated; also jaspar, promoter, ctcf_promoters, weak")
    parser.add_argument("--modes", default="sampler,discover",
                        help="comma-separated: " + ", ".join(MODES))
    parser.add_argument("--seeds", type=int, default=4, help="search seeds per data set")
    parser.add_argument("--quick", action="store_true", help="fewer and smaller data sets")
    parser.add_argument("--extra", default="", help="further options for every discovery mode")
    parser.add_argument("--motifs", type=int, default=0,
                        help="-n for every discovery mode (default: the program's own)")
    parser.add_argument("--plovane", default=default_binary("Plovane"))
    parser.add_argument("--dunsoral", default=default_binary("Dunsoral"))
    parser.add_argument("--verbose", action="store_true", help="one line per data set and seed")
    parser.add_argument("--list", action="store_true", help="describe the sets and stop")
    args = parser.parse_args()
    modes = args.modes.split(",")
    unknown = set(modes) - set(MODES)
    if unknown:
        parser.error("unknown mode(s): %s (%s)" % (", ".join(sorted(unknown)), ", ".join(MODES)))
    wanted = args.suites.split(",")
    if not args.list:
        missing = missing_options(args.plovane, modes)
        if missing:
            parser.error("%s does not know %s; build the current tree or leave out %s" % (
                args.plovane, ", ".join(sorted(set(sum(missing.values(), [])))),
                ", ".join(sorted(missing))))

    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        all_suites = suites(folder, args.quick, set(wanted))
        if args.list:
            for suite in wanted:
                for data in all_suites.get(suite, []):
                    print("%s\t%s\t%d true sites\t%s" % (suite, data.name, len(data.truth),
                                                         data.about or "width %d" % data.width))
            return 0
        print("| data | mode | recall | precision | sites found / true | correct / predicted "
              "| factor at rank 1 / 2+ / none | seed agreement | seconds per search |")
        print("|---|---|---|---|---|---|---|---|---|")
        for suite in wanted:
            if suite not in all_suites:
                continue
            for mode in modes:
                sets = all_suites[suite]
                if MODES[mode][3]:
                    sets = [data for data in sets if data.control]
                if not sets:
                    continue
                row, failed = measure(sets, mode, args, folder)
                failures += failed
                print("| %s %s" % (suite, row))
                sys.stdout.flush()
    if failures:
        print("%d searches failed; their rows are marked" % failures, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
