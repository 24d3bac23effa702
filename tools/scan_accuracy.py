#!/usr/bin/env python3
"""Accuracy of scanning known motifs (Plovane --scan), measured: recall and precision of the
sites called on planted data sets, for the default calling level and for other rules (a fixed
p-value threshold, other q-value levels, a control set).

Each set is drawn from an order-2 background with the sites of a few real JASPAR 2016
profiles (Debian package pscan-chip-data, read by tools/planted.py) planted in some of the
sequences, at known places. The motif file scanned holds the planted profiles as the
database gives them and as many profiles that were not planted (decoys), as a user scans a
whole collection: every call of a decoy away from the planted sites is a false site.

A call is correct when it overlaps a planted site of its own motif by at least half of the
shorter of the two (strand ignored), as in tools/accuracy.py. Recall: the planted sites that
some call of their motif overlaps so. Precision: correct calls over all calls, leaving out
the calls of a decoy on a planted site (a related profile binding there is neither right
nor wrong). "decoy calls" counts the others, all false.

    python3 tools/scan_accuracy.py                       # every set, every mode
    python3 tools/scan_accuracy.py --sets peaks --modes default,p1e-4 --seeds 2
    python3 tools/scan_accuracy.py --list

Binaries default to build/, else build-rel/.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted  # noqa: E402
from accuracy import covered, default_binary, fraction, read_motifs  # noqa: E402

# (name, profiles planted, A+T content, bits the planted sites are softened to or None,
# sequences, length, share of sequences given each profile's site).
SETS = {
    "peaks": (["MA0139.1", "MA0148.1", "MA0098.3"], 0.55, None, 500, 500, 0.3),
    "short": (["MA0037.2", "MA0124.1", "MA0002.2"], 0.58, None, 500, 500, 0.3),
    "weak": (["MA0148.1", "MA0102.3", "MA0098.3", "MA0002.2"], 0.50, 10.0, 500, 500, 0.3),
    "gcrich": (["MA0079.3", "MA0506.1", "MA0076.2"], 0.38, None, 500, 500, 0.3),
    "absent": ([], 0.50, None, 500, 500, 0.0),
}
DECOYS = 20

# Mode: options of the scan (the control set is added by "control").
MODES = {
    "default": [],
    "fdr0.05": ["--fdr", "0.05"],
    "fdr0.01": ["--fdr", "0.01"],
    "fdr0.1": ["--fdr", "0.1"],
    "p1e-4": ["--pvalue", "1e-4"],
    "p1e-5": ["--pvalue", "1e-5"],
    "control": [],
}


def jaspar_file(path, identifiers, matrices):
    """Writes the count matrices of `identifiers` in JASPAR format."""
    with open(path, "w") as out:
        for identifier in identifiers:
            name, counts = matrices[identifier]
            out.write(">%s %s\n" % (identifier, name))
            for letter, index in zip("ACGT", range(4)):
                out.write("%s [ %s ]\n" % (letter, " ".join(
                    "%g" % column[index] for column in counts)))


def decoys(matrices, planted_ids, count, seed):
    """Profiles not planted, of other factors than the planted ones, drawn at random."""
    names = {matrices[i][0].upper() for i in planted_ids}
    pool = sorted(i for i in matrices if i not in planted_ids
                  and matrices[i][0].upper() not in names and len(matrices[i][1]) >= 6)
    return random.Random(seed).sample(pool, count)


def make_set(folder, name, seed):
    """(fasta, control fasta, motif file, {motif id: truth list}, description)."""
    profiles, at_content, bits, sequences, length, share = SETS[name]
    matrices = planted.read_count_matrices()
    rng = random.Random(seed * 1000 + sum(map(ord, name)))
    chain = planted.markov_background(rng, 2, at_content)
    plant_matrices = {}
    for identifier in profiles:
        matrix = planted.probabilities(matrices[identifier][1])
        plant_matrices[identifier] = planted.softened(matrix, bits) if bits else matrix
    truth = {identifier: [] for identifier in profiles}
    records = []
    for n in range(sequences):
        sequence_name = "seq%d" % (n + 1)
        letters = planted.background_sequence(rng, chain, 2, length)
        taken = []
        for identifier in profiles:
            if rng.random() >= share:
                continue
            matrix = plant_matrices[identifier]
            width = len(matrix)
            for _attempt in range(50):
                start = rng.randrange(0, length - width + 1)
                if not any(start < s + w and s < start + width for s, w in taken):
                    break
            else:
                continue
            taken.append((start, width))
            site = planted.site_from_matrix(rng, matrix)
            if rng.random() < 0.5:
                site = planted.reverse_complement(site)
            letters[start:start + width] = list(site)
            truth[identifier].append((sequence_name, start + 1, start + width))
        records.append((sequence_name, "".join(letters)))
    control = [("control%d" % (n + 1), "".join(planted.background_sequence(rng, chain, 2, length)))
               for n in range(sequences)]
    fasta = os.path.join(folder, "%s.%d.fa" % (name, seed))
    control_fasta = os.path.join(folder, "%s.%d.control.fa" % (name, seed))
    motif_file = os.path.join(folder, "%s.%d.jaspar" % (name, seed))
    planted.write_fasta(fasta, records)
    planted.write_fasta(control_fasta, control)
    decoy_ids = decoys(matrices, profiles, DECOYS, seed)
    jaspar_file(motif_file, profiles + decoy_ids, matrices)
    about = "%s planted in %d%% of %d x %d bp (A+T %.2f%s); %d decoys" % (
        ", ".join("%s %s" % (i, matrices[i][0]) for i in profiles) or "nothing", share * 100,
        sequences, length, at_content, ", softened to %g bits" % bits if bits else "",
        len(decoy_ids))
    return fasta, control_fasta, motif_file, truth, about


def read_ids(gff):
    ids = []
    with open(gff) as handle:
        for line in handle:
            if line.startswith("#id:"):
                ids.append(line.split("\t")[0][len("#id: "):])
    return ids


def measure(gff, truth):
    """(true found, true, correct calls, counted calls, decoy calls)."""
    all_true = [site for sites in truth.values() for site in sites]
    found = correct = counted = stray = 0
    for identifier, calls in zip(read_ids(gff), read_motifs(gff)):
        if identifier in truth:
            found += covered(truth[identifier], calls)
            correct += covered(calls, truth[identifier])
            counted += len(calls)
        else:
            on_planted = covered(calls, all_true)
            counted += len(calls) - on_planted
            stray += len(calls) - on_planted
    return found, len(all_true), correct, counted, stray


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sets", default=",".join(SETS))
    parser.add_argument("--modes", default=",".join(MODES))
    parser.add_argument("--seeds", type=int, default=2, help="data sets drawn per set")
    parser.add_argument("--plovane", default=default_binary("Plovane"))
    parser.add_argument("--list", action="store_true", help="describe the sets and stop")
    args = parser.parse_args()
    modes = args.modes.split(",")
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        data = {}
        for name in args.sets.split(","):
            for seed in range(1, args.seeds + 1):
                data[(name, seed)] = make_set(folder, name, seed)
        if args.list:
            for (name, seed), made in data.items():
                print("%s seed %d: %s" % (name, seed, made[4]))
            return 0
        print("| set | mode | recall | precision | found / planted | correct / calls "
              "| decoy calls | seconds per scan |")
        print("|---|---|---|---|---|---|---|---|")
        for name in args.sets.split(","):
            for mode in modes:
                totals = [0, 0, 0, 0, 0]
                seconds = 0.0
                for seed in range(1, args.seeds + 1):
                    fasta, control, motif_file, truth, _ = data[(name, seed)]
                    gff = os.path.join(folder, "%s.%d.%s.gff" % (name, seed, mode))
                    command = [args.plovane, "--scan", motif_file, "-f", fasta, "-o", gff, "-q"]
                    command += MODES[mode]
                    if mode == "control":
                        command += ["--control", control]
                    started = time.time()
                    done = subprocess.run(command, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE)
                    seconds += time.time() - started
                    if done.returncode != 0:
                        failures += 1
                        sys.stderr.write("failed: %s\n%s\n" % (" ".join(command),
                                                               done.stderr.decode()[-2000:]))
                        continue
                    totals = [t + c for t, c in zip(totals, measure(gff, truth))]
                print("| %s | %s | %.2f | %.2f | %d / %d | %d / %d | %d | %.2f |" % (
                    name, mode, fraction(totals[0], totals[1]), fraction(totals[2], totals[3]),
                    totals[0], totals[1], totals[2], totals[3], totals[4],
                    seconds / args.seeds))
                sys.stdout.flush()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
