#!/usr/bin/env python3
"""One table across the data sets of a workflow run: every motif each search reported, and
which top motifs of different data sets are the same motif.

    summary.py --out results/summary.tsv --dataset NAME RESULT.gff MATRIX.mat
               [--failed NAME WHY] [--dataset ...] ...

Columns: data set, rank (order in its result file), motif id, consensus, sites, sequences
with a site, E-value, estimated false-discovery rate, support of the restarts, what the
sites were weighed against (shuffled copies, or the control file), on the row of a data
set's top motif the data sets whose top motif is the same, each with the similarity of the
two matrices, and why a data set failed. A data set without any reported motif has one row
saying so, and so has a data set that failed: one whose result file is a failure record
(step.py), or one given with --failed. The rows follow the data sets in the order given.
"""

import argparse
import math
import os
import sys

import step

COLUMNS = ["dataset", "rank", "motif_id", "consensus", "sites", "sequences", "evalue", "fdr",
           "support", "control", "best_match", "same_motif_as", "failure"]
NO_MOTIF = "no motif found"
FAILED = "failed"

# The similarity discovery uses to decide that two restarts found the same motif, so that
# "the same motif" means here what it means inside a search. This mirrors
# discovery/MotifSimilarity.cpp; change both together.
SAME_MOTIF_SIMILARITY = 0.6


class SummaryError(Exception):
    pass


def column_correlation(x, y):
    """Pearson correlation of two columns of four probabilities; 0 when either column has
    no preference at all (zero variance)."""
    mean_x = (x[0] + x[1] + x[2] + x[3]) / 4.0
    mean_y = (y[0] + y[1] + y[2] + y[3]) / 4.0
    xy = xx = yy = 0.0
    for c in range(4):
        xy += (x[c] - mean_x) * (y[c] - mean_y)
        xx += (x[c] - mean_x) * (x[c] - mean_x)
        yy += (y[c] - mean_y) * (y[c] - mean_y)
    if xx <= 0.0 or yy <= 0.0:
        return 0.0
    return xy / math.sqrt(xx * yy)


def best_offset(a, b, min_overlap):
    """Best over the offsets where at least min_overlap columns face each other of the
    summed correlations of the facing columns, divided by the longer width."""
    wa, wb = len(a), len(b)
    longer = max(wa, wb)
    best = -1.0
    # Column i of a faces column i + offset of b.
    for offset in range(-(wa - 1), wb):
        first = max(0, -offset)
        last = min(wa, wb - offset)
        if last - first < min_overlap:
            continue
        total = 0.0
        for i in range(first, last):
            total += column_correlation(a[i], b[i + offset])
        best = max(best, total / longer)
    return best


def reverse_complement(rows):
    """The matrix read on the other strand: columns in reverse order, A<->T and C<->G."""
    return [list(reversed(row)) for row in reversed(rows)]


def motif_similarity(a, b):
    """Similarity of two W x 4 probability matrices (rows A, C, G, T), best over both
    orientations of b, with at least half the columns of the shorter matrix facing."""
    if not a or not b:
        return 0.0
    min_overlap = (min(len(a), len(b)) + 1) // 2
    return max(best_offset(a, b, min_overlap), best_offset(a, reverse_complement(b), min_overlap))


def read_result(path):
    """The motifs of a result file in their order: a dict of the figures of each comment
    line (id, consensus, sequences, instances, E, fdr, support, ...)."""
    motifs = []
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            if not line.startswith("#id: "):
                continue
            figures = {}
            for field in line.rstrip("\r\n").split("\t"):
                key, sep, value = field.partition(": ")
                if sep:
                    figures[key.lstrip("#")] = value
            motifs.append(figures)
    return motifs


def read_matrices(path):
    """The matrices of a matrix file by identifier: lists of [A, C, G, T] rows."""
    matrices = {}
    identifier, width, rows = None, 0, []
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, start=1):
            line = line.strip()
            if line.startswith("#ID = "):
                identifier, width, rows = line[len("#ID = "):], 0, []
            elif line.startswith("#W = "):
                width = int(line[len("#W = "):])
            elif line and not line.startswith("#") and identifier is not None:
                values = [float(v) for v in line.split()]
                if len(values) != 4:
                    raise SummaryError("%s line %d: a matrix row of %d values instead of 4"
                                       % (path, number, len(values)))
                rows.append(values)
                if len(rows) == width:
                    matrices[identifier] = rows
                    identifier = None
    return matrices


def summarise(datasets):
    """Rows of the table for a list of (name, result file, matrix file) or, for a data set
    without a result, (name, why it failed)."""
    tops = {}
    reported = []
    failed = {}
    for entry in datasets:
        name = entry[0]
        failure = step.read_record(entry[1]) if len(entry) == 3 else None
        if len(entry) == 2 or failure is not None:
            failed[name] = entry[1] if failure is None else failure.describe()
            reported.append((name, []))
            continue
        result, matrix = entry[1], entry[2]
        motifs = read_result(result)
        matrices = read_matrices(matrix)
        for motif in motifs:
            if motif.get("id") not in matrices:
                raise SummaryError("%s: no matrix of motif %s of %s"
                                   % (matrix, motif.get("id"), result))
        if motifs:
            tops[name] = matrices[motifs[0]["id"]]
        reported.append((name, motifs))

    rows = []
    for name, motifs in reported:
        if name in failed:
            rows.append([name, "-", FAILED, "-", "0", "0", "-", "-", "-", "-", "-", "-",
                         step.one_line(failed[name])])
            continue
        if not motifs:
            rows.append([name, "-", NO_MOTIF, "-", "0", "0", "-", "-", "-", "-", "-", "-", "-"])
            continue
        same = []
        for other, _ in reported:
            if other != name and other in tops:
                similarity = motif_similarity(tops[name], tops[other])
                if similarity >= SAME_MOTIF_SIMILARITY:
                    same.append("%s:%.2f" % (other, similarity))
        for rank, motif in enumerate(motifs, start=1):
            rows.append([name, str(rank), motif["id"], motif.get("consensus", "-"),
                         motif.get("instances", "-"), motif.get("sequences", "-"),
                         motif.get("E", "-"), motif.get("fdr", "-"), motif.get("support", "-"),
                         motif.get("control", "-"), motif.get("best match", "-"),
                         ",".join(same) if rank == 1 and same else "-",
                         "-"])
    return rows


def write_table(rows, path):
    # Written beside the target and renamed, so a table is there in full or not at all.
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as out:
        out.write("\t".join(COLUMNS) + "\n")
        for row in rows:
            out.write("\t".join(row) + "\n")
    os.replace(partial, path)


def read_table(path):
    """The rows of a table written by write_table, each a dict by column."""
    with open(path, encoding="utf-8") as table:
        lines = table.read().splitlines()
    columns = lines[0].split("\t") if lines else []
    return [dict(zip(columns, line.split("\t"))) for line in lines[1:]]


def failed_rows(rows):
    """(data set, why) of every data set the rows of a table list as failed, in their order."""
    return [(row["dataset"], row.get("failure", "-")) for row in rows
            if row.get("motif_id") == FAILED]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True)
    # Both kinds go to one list, so that the rows keep the order of the data sets.
    parser.add_argument("--dataset", nargs=3, action="append", dest="datasets",
                        metavar=("NAME", "RESULT", "MATRIX"))
    parser.add_argument("--failed", nargs=2, action="append", dest="datasets",
                        metavar=("NAME", "WHY"), help="a data set that could not be searched")
    args = parser.parse_args(argv)
    if not args.datasets:
        parser.error("no data set given (--dataset or --failed)")
    try:
        write_table(summarise(args.datasets), args.out)
    except (OSError, ValueError, SummaryError) as error:
        sys.stderr.write("summary.py: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
