"""Reads a motif file with Biopython's Bio.motifs and prints what it understood.

Usage: read_motifs.py FORMAT FILE, FORMAT one of minimal, jaspar, transfac.

The tests compare this with the motifs they wrote, so the file is judged by an independent
reader. One block per motif:

    motif <identifier> <name>
    length <W>
    nsites <N> evalue <E>                 (minimal only)
    background <A> <C> <G> <T>            (minimal only)
    A <count> <count> ...                 (one line per letter, W counts each)
    C ...
    G ...
    T ...
"""

import sys

from Bio import motifs


def main():
    fmt, path = sys.argv[1], sys.argv[2]
    with open(path) as handle:
        record = motifs.parse(handle, fmt)
    for motif in record:
        if fmt == "minimal":
            identifier, name = motif.name, motif.name
        elif fmt == "jaspar":
            identifier, name = motif.matrix_id, motif.name
        else:
            identifier, name = motif.get("ID"), motif.get("AC")
        print("motif", identifier, name)
        print("length", motif.length)
        if fmt == "minimal":
            print("nsites", motif.num_occurrences, "evalue", repr(motif.evalue))
            bg = motif.background
            print("background", *(repr(bg[letter]) for letter in "ACGT"))
        for letter in "ACGT":
            print(letter, *(repr(float(value)) for value in motif.counts[letter]))


if __name__ == "__main__":
    main()
