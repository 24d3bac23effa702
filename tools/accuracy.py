#!/usr/bin/env python3
"""Accuracy of the motif search, measured: recall and precision of the reported sites on
planted data sets (tools/planted.py) and on the CRP set, for the specified search and for
discovery mode, with the time each took.

A prediction is correct when it overlaps a true site by at least half of the shorter of
the two (strand ignored: a palindromic site may be reported on either strand). Recall is
the fraction of true sites that some prediction overlaps so; precision the fraction of
predictions that overlap some true site so. Both are pooled over the data sets and seeds
of a suite. Only the first motif of each result file (the best one) is scored.

    python3 tools/accuracy.py                    # every suite, both modes
    python3 tools/accuracy.py --suites crp,planted --modes discover --seeds 3
    python3 tools/accuracy.py --modes discover --extra "--fdr 0.05"

Binaries default to build/ (as left by tools/run-example.sh).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class DataSet:
    def __init__(self, name, fasta, truth, order, width, extra=()):
        self.name, self.fasta, self.truth = name, fasta, truth
        self.order, self.width, self.extra = order, width, list(extra)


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


def suites(folder, quick):
    """Data sets by suite. Each suite is one kind of data the issue tracker quotes."""
    n = 2 if quick else 4
    consensus = ["ACGTTGCAGGTA", "TTGACCGATCAG", "GGTCATTCACGA", "CAGGATTACGTT"]
    result = {"crp": crp_set(folder)}
    # A strong 12-mer in every sequence, either strand, 60 x 400 bp, order-1 background.
    result["planted"] = [
        planted_set(folder, "planted%d" % i, 100 + i, 1, 12, sequences=60, length=400,
                    matrix=planted.consensus_matrix(consensus[i % 4], 0.9), fraction=1.0,
                    copies=(1,), strands="both")
        for i in range(n)]
    # Strong and weak motifs, 0 to 2 sites per sequence, 10% to 60% of the sequences.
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
    # The large set: 2,000 x 500 bp, AT-rich, a 12-mer in half of the sequences, held as
    # firmly as in the planted sets, and a weaker one (each letter at 0.8, 11.5 bits).
    if not quick:
        for name, strength in (("large", 0.9), ("large_weak", 0.8)):
            result[name] = [planted_set(folder, name, 400, 2, 12, sequences=2000, length=500,
                                        matrix=planted.consensus_matrix("TGACCTAGGCAT", strength),
                                        fraction=0.5, copies=(1,), strands="both",
                                        at_content=0.62)]
    return result


def read_sites(gff):
    """Sites of the first motif of a result file: (sequence, start, end)."""
    sites, motifs = [], 0
    with open(gff) as handle:
        for line in handle:
            if line.startswith("#id:"):
                motifs += 1
                if motifs > 1:
                    break
            elif not line.startswith("#") and line.strip():
                fields = line.split("\t")
                sites.append((fields[0], int(fields[3]), int(fields[4])))
    return sites


def overlaps(a_start, a_end, b_start, b_end):
    shared = min(a_end, b_end) - max(a_start, b_start) + 1
    shorter = min(a_end - a_start + 1, b_end - b_start + 1)
    return shared * 2 >= shorter


def score(predicted, truth):
    """(true sites found, true sites, correct predictions, predictions)."""
    by_sequence = {}
    for name, start, end, _strand in truth:
        by_sequence.setdefault(name, []).append((start, end))
    found = sum(1 for name, start, end, _s in truth
                if any(p_name == name and overlaps(start, end, ps, pe)
                       for p_name, ps, pe in predicted))
    correct = sum(1 for name, ps, pe in predicted
                  if any(overlaps(ps, pe, ts, te) for ts, te in by_sequence.get(name, [])))
    return found, len(truth), correct, len(predicted)


def run(command):
    started = time.time()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.stderr.write(" ".join(command) + "\n" + done.stderr.decode()[-2000:] + "\n")
    return time.time() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--suites", default="crp,planted,mixed,realistic,large,large_weak")
    parser.add_argument("--modes", default="sampler,discover",
                        help="comma-separated: sampler (the plain search), discover")
    parser.add_argument("--seeds", type=int, default=4, help="search seeds per data set")
    parser.add_argument("--quick", action="store_true", help="fewer and smaller data sets")
    parser.add_argument("--extra", default="", help="further options for discovery mode")
    parser.add_argument("--plovane", default=os.path.join(ROOT, "build", "bin", "Plovane"))
    parser.add_argument("--dunsoral", default=os.path.join(ROOT, "build", "bin", "Dunsoral"))
    parser.add_argument("--verbose", action="store_true", help="one line per data set and seed")
    args = parser.parse_args()
    unknown = set(args.modes.split(",")) - {"sampler", "discover"}
    if unknown:
        parser.error("unknown mode(s): %s (sampler, discover)" % ", ".join(sorted(unknown)))

    wanted = args.suites.split(",")
    with tempfile.TemporaryDirectory() as folder:
        all_suites = suites(folder, args.quick)
        print("| data | mode | recall | precision | sites found / true | correct / predicted "
              "| seconds per search |")
        print("|---|---|---|---|---|---|---|")
        for suite in wanted:
            if suite not in all_suites:
                continue
            for mode in args.modes.split(","):
                totals = [0, 0, 0, 0]
                seconds, searches = 0.0, 0
                for data in all_suites[suite]:
                    background = os.path.join(folder, data.name + ".bg")
                    if not os.path.exists(background):
                        run([args.dunsoral, "-f", data.fasta, "-b", background,
                             "-o", str(data.order)])
                    for seed in range(1, args.seeds + 1):
                        gff = os.path.join(folder, "%s.%s.%d.gff" % (data.name, mode, seed))
                        command = [args.plovane, "-f", data.fasta, "-b", background,
                                   "-w", str(data.width), "-S", str(seed), "-o", gff]
                        if mode == "discover":
                            command += ["--discover"] + args.extra.split()
                        seconds += run(command)
                        searches += 1
                        counts = score(read_sites(gff), data.truth) if os.path.exists(gff) \
                            else (0, len(data.truth), 0, 0)
                        if args.verbose:
                            print("  %s %s seed %d: %d/%d found, %d/%d correct" %
                                  ((data.name, mode, seed) + tuple(counts)), file=sys.stderr)
                        totals = [t + c for t, c in zip(totals, counts)]
                recall = totals[0] / totals[1] if totals[1] else 0.0
                precision = totals[2] / totals[3] if totals[3] else 0.0
                print("| %s | %s | %.2f | %.2f | %d / %d | %d / %d | %.1f |" %
                      (suite, mode, recall, precision, totals[0], totals[1], totals[2],
                       totals[3], seconds / max(searches, 1)))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
