#!/usr/bin/env python3
"""Writes a small database of real count matrices for the motif comparison tests.

The matrices are public JASPAR 2016 profiles, read from the file of the Debian package
pscan-chip-data: one record per matrix, a header line '>ID<tab>NAME' and four lines of counts
(A, C, G, T), one count per column. The fixture keeps that layout, after a comment line,
for the chosen identifiers: one profile per family of factors, so that the motifs of the
fixture are unrelated to one another, of widths 6 to 21.

    python3 tools/motif_fixture.py > tests/data/known_motifs.wil
"""

import argparse
import sys

JASPAR_FILE = "/usr/share/pscan-chip/jaspar_2016.wil"

CHOSEN = [
    "MA0139.1",  # CTCF
    "MA0079.3",  # SP1
    "MA0080.4",  # SPI1
    "MA0083.3",  # SRF
    "MA0095.2",  # YY1
    "MA0106.3",  # TP53
    "MA0108.2",  # TBP
    "MA0112.3",  # ESR1
    "MA0114.3",  # Hnf4a
    "MA0138.2",  # REST
    "MA0142.1",  # Pou5f1::Sox2
    "MA0148.3",  # FOXA1
    "MA0154.3",  # EBF1
    "MA0058.3",  # MAX
    "MA0099.2",  # FOS::JUN
    "MA0102.3",  # CEBPA
    "MA0105.4",  # NFKB1
    "MA0137.3",  # STAT1
    "MA0035.3",  # Gata1
    "MA0052.3",  # MEF2A
    "MA0060.2",  # NFYA
    "MA0090.2",  # TEAD1
    "MA0506.1",  # NRF1
    "MA0509.1",  # Rfx1
    "MA0486.2",  # HSF1
    "MA0050.2",  # IRF1
    "MA0002.2",  # RUNX1
    "MA0003.3",  # TFAP2A
    "MA0014.2",  # PAX5
    "MA0594.1",  # Hoxa9
    "MA0004.1",  # Arnt
    "MA0163.1",  # PLAG1
]


def read_records(path):
    records = {}
    with open(path) as handle:
        lines = [line.rstrip("\n") for line in handle]
    for i, line in enumerate(lines):
        if line.startswith(">"):
            identifier = line[1:].split()[0]
            records[identifier] = lines[i : i + 5]
    return records


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jaspar", default=JASPAR_FILE, help="the JASPAR count matrix file")
    args = parser.parse_args()
    records = read_records(args.jaspar)
    missing = [identifier for identifier in CHOSEN if identifier not in records]
    if missing:
        sys.exit("Error: not in " + args.jaspar + ": " + " ".join(missing))
    print("# JASPAR 2016 count matrices (rows A, C, G, T), written by tools/motif_fixture.py")
    for identifier in CHOSEN:
        print("\n".join(records[identifier]))


if __name__ == "__main__":
    main()
