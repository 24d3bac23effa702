#!/usr/bin/env python3
"""How many genome control windows per peak? Discovery and scans on a made-up genome.

Builds, reproducibly from one seed, a genome with GC isochores and four peak sets on it, then
runs one or more Plovane programs (each built with another number of controls drawn per peak)
on every set with `--genome G.fa --peaks P.narrowPeak --size 200` and no --control, so that
every run draws its control from the genome, matched in GC to the peaks.

The genome: CHROMS chromosomes of CHROM_LENGTH letters, each a run of isochores (blocks of
100-400 kbp whose GC share is drawn between 35% and 65%, letters drawn independently within a
block), with CpG-rich stretches (1-2 kbp at 65-70% GC, CpG words not depleted) sprinkled into
the GC-rich blocks, and a few N runs (assembly gaps).

The peaks: PEAKS narrowPeak records per set, placed preferentially in GC-rich sequence (the
chance to keep a random position grows with the GC share of its block, and a fifth of the
peaks sit in CpG-rich stretches), as ChIP-seq peaks of most factors are. Each record is 300-600
letters long with its summit (column 10) somewhere in its middle third.
  planted  in 40% of the peaks a site drawn from the JASPAR 2024 CTCF matrix
           (MA0139.2, read from the TRANSFAC file here), either strand, within 20 letters of
           the summit, is written into the genome
  sparse   the same in 15% of the peaks (a weaker factor, where the control's noise counts)
  faint    the same in 8% of the peaks (near the limit of what 500 peaks can show)
  null     other peaks of the same kind, nothing planted
The sets are disjoint and at least 1 kbp apart.

Measured per program and set:
  discovery  `--discover -S SEED --threads 2 --compare JASPAR --matches M --meme F` (JASPAR:
             the TRANSFAC file, --transfac): motifs reported, motif 1's best JASPAR match and
             its E-value; "found" is yes when motif 1's best match is a CTCF profile
  scan       `--scan JASPAR --enrichment T`: the rank of MA0139.2 in the table and its
             E-value, and the profiles outside the CTCF family with E < 0.05 (false ones on
             the null set; on planted sets mostly GC-rich profiles that resemble CTCF's core)
and, for every run, wall seconds and peak resident memory (from /usr/bin/time -v).

    python3 tools/genome_control_benchmark.py --program 1=/tmp/p1/Plovane \
        --program 5=build/bin/Plovane --seeds 1 2 3 --out /tmp/gcbench

(a program with another number per peak: a copy of the tree with BackgroundRequest::perPeak
changed in genome/MatchedBackground.h, built on its own; each run takes seconds, the default
three seeds with four programs about eight minutes)

prints one table row per program, set, mode and seed and writes the same to OUT/results.tsv.
Data goes under OUT (a few Mbp), never into the repository.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import time

DEFAULT_TRANSFAC = os.path.join(
    "/work/shared/data/jaspar2024", "JASPAR2024_CORE_vertebrates_non-redundant.transfac")

CHROMS = 3
CHROM_LENGTH = 2_000_000
PEAKS = 500
PLANTED = {"planted": 0.4, "sparse": 0.15, "faint": 0.08}
SETS = ["planted", "sparse", "faint", "null"]
FACTOR = "MA0139.2"
COMPLEMENT = str.maketrans("ACGTN", "TGCAN")


def read_transfac(path, accession):
    """The count matrix (rows of A, C, G, T) of one accession of a TRANSFAC file."""
    rows, current, inside = [], None, False
    with open(path) as handle:
        for line in handle:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "AC":
                current, rows, inside = fields[1], [], False
            elif fields[0] == "PO":
                inside = True
            elif inside and fields[0].isdigit() and current == accession:
                rows.append([float(x) for x in fields[1:5]])
            elif fields[0] in ("XX", "//"):
                if current == accession and rows:
                    return rows
                inside = False
    sys.exit(f"{accession} not found in {path}")


def sample_site(rng, rows):
    site = "".join(rng.choices("ACGT", weights=row)[0] for row in rows)
    return site if rng.random() < 0.5 else site.translate(COMPLEMENT)[::-1]


def block_letters(rng, length, gc):
    weights = [(1 - gc) / 2, gc / 2, gc / 2, (1 - gc) / 2]
    return rng.choices("ACGT", weights=weights, k=length)


def make_chromosome(rng, length):
    """Letters of one chromosome and its blocks as (start, end, gc, cpg)."""
    letters, blocks = [], []
    while len(letters) < length:
        size = min(rng.randint(100_000, 400_000), length - len(letters))
        gc = rng.uniform(0.35, 0.65)
        start = len(letters)
        letters.extend(block_letters(rng, size, gc))
        blocks.append((start, start + size, gc, False))
        # CpG-rich stretches, more of them the richer the block
        for _ in range(int(max(0.0, gc - 0.45) * 40)):
            island = rng.randint(1000, 2000)
            at = rng.randint(start, start + size - island)
            island_letters = block_letters(rng, island, rng.uniform(0.65, 0.70))
            for i in range(0, island - 1, 10):  # CpG words as common as C and G allow
                island_letters[i], island_letters[i + 1] = "C", "G"
            letters[at:at + island] = island_letters
            blocks.append((at, at + island, 0.67, True))
    # assembly gaps
    for _ in range(3):
        gap = rng.randint(5_000, 20_000)
        at = rng.randint(0, length - gap)
        letters[at:at + gap] = ["N"] * gap
    return letters, blocks


def place_peaks(rng, chromosomes, count, taken):
    """Peaks (chrom, start, end, summit offset) in GC-rich sequence, away from taken ones."""
    peaks = []
    islands = [(name, b) for name, (_, blocks) in chromosomes.items() for b in blocks if b[3]]
    while len(peaks) < count:
        if rng.random() < 0.2:
            name, (b_start, b_end, _, _) = rng.choice(islands)
            centre = rng.randint(b_start, b_end - 1)
        else:
            name = rng.choice(sorted(chromosomes))
            letters, blocks = chromosomes[name]
            centre = rng.randint(1000, len(letters) - 1000)
            gc = next(b[2] for b in blocks if not b[3] and b[0] <= centre < b[1])
            if rng.random() > ((gc - 0.33) / 0.32) ** 2:
                continue
        letters = chromosomes[name][0]
        length = rng.randint(300, 600)
        summit = rng.randint(length // 3, 2 * length // 3)
        start = centre - summit
        if start < 1000 or start + length > len(letters) - 1000:
            continue
        if "N" in letters[start:start + length]:
            continue
        if any(c == name and abs(s - start) < 1000 + length for c, s in taken):
            continue
        taken.append((name, start))
        peaks.append((name, start, start + length, summit))
    return peaks


def make_data(seed, out, transfac):
    rng = random.Random(seed)
    rows = read_transfac(transfac, FACTOR)
    chromosomes = {}
    for i in range(CHROMS):
        chromosomes[f"chr{i + 1}"] = make_chromosome(rng, CHROM_LENGTH)
    taken = []
    planted = place_peaks(rng, chromosomes, PEAKS, taken)
    null = place_peaks(rng, chromosomes, PEAKS, taken)
    sparse = place_peaks(rng, chromosomes, PEAKS, taken)
    faint = place_peaks(rng, chromosomes, PEAKS, taken)
    for label, peaks in (("planted", planted), ("sparse", sparse), ("faint", faint)):
        for name, start, end, summit in peaks:
            if rng.random() >= PLANTED[label]:
                continue
            site = sample_site(rng, rows)
            at = start + summit + rng.randint(-20, 20) - len(site) // 2
            chromosomes[name][0][at:at + len(site)] = list(site)
    genome = os.path.join(out, "genome.fa")
    with open(genome, "w") as handle:
        for name in sorted(chromosomes):
            handle.write(f">{name}\n")
            letters = "".join(chromosomes[name][0])
            for i in range(0, len(letters), 60):
                handle.write(letters[i:i + 60] + "\n")
    if os.path.exists(genome + ".fai"):
        os.remove(genome + ".fai")
    paths = {}
    for label, peaks in (("planted", planted), ("sparse", sparse), ("faint", faint),
                          ("null", null)):
        path = os.path.join(out, f"{label}.narrowPeak")
        with open(path, "w") as handle:
            for i, (name, start, end, summit) in enumerate(sorted(peaks)):
                handle.write(f"{name}\t{start}\t{end}\tpeak{i + 1}\t1000\t.\t10\t5\t5\t{summit}\n")
        paths[label] = path
    return genome, paths


def timed(command, log):
    """Runs command under /usr/bin/time -v: (exit status, wall seconds, peak MB)."""
    began = time.time()
    with open(log, "w") as err:
        status = subprocess.call(["/usr/bin/time", "-v"] + command, stdout=subprocess.DEVNULL,
                                 stderr=err)
    seconds = time.time() - began
    memory = 0.0
    with open(log) as err:
        for line in err:
            if "Maximum resident set size" in line:
                memory = int(line.split()[-1]) / 1024
    return status, seconds, memory


def read_tsv(path):
    if not os.path.exists(path):
        return []
    with open(path) as handle:
        lines = [line.rstrip("\n").split("\t") for line in handle if line.strip()]
    if not lines:
        return []
    header = [h.lstrip("#") for h in lines[0]]
    return [dict(zip(header, row)) for row in lines[1:]]


def discovery(program, genome, peaks, seed, stem, database):
    matches, meme = stem + ".matches.tsv", stem + ".meme"
    status, seconds, memory = timed(
        [program, "--discover", "--genome", genome, "--peaks", peaks, "--size", "200", "-S",
         str(seed), "--threads", "2", "-o", stem + ".gff", "--meme", meme, "--compare",
         database, "--matches", matches], stem + ".log")
    evalues = []
    if os.path.exists(meme):
        with open(meme) as handle:
            evalues = [m.group(1) for m in re.finditer(r"\bE=\s*(\S+)", handle.read())]
    best = {}
    for row in read_tsv(matches):
        best.setdefault(row["motif_id"], row)
    first = next(iter(best.values()), None)  # motif 1: the first motif of the table
    match = f"{first['target_id']} {first['target_name']}" if first else "-"
    found = "yes" if first and "CTCF" in first["target_name"].upper() else "no"
    return {"status": status, "seconds": seconds, "memory": memory, "reported": len(evalues),
            "first": match, "found": found, "E": evalues[0] if evalues else "-"}


def scan(program, genome, peaks, stem, database):
    table = stem + ".enrichment.tsv"
    status, seconds, memory = timed(
        [program, "--scan", database, "--genome", genome, "--peaks", peaks,
         "--size", "200", "-o", stem + ".gff", "--enrichment", table], stem + ".log")
    rows = read_tsv(table)
    rank, evalue = "-", "-"
    for row in rows:
        if row.get("motif_id") == FACTOR:
            rank, evalue = row.get("rank", "-"), row.get("E_value", "-")
    # profiles other than the CTCF family called enriched: false ones on every set
    significant = sum(1 for row in rows if float(row.get("E_value", "1")) < 0.05
                      and "CTCF" not in row.get("motif_name", "").upper())
    return {"status": status, "seconds": seconds, "memory": memory, "rank": rank, "E": evalue,
            "significant": significant}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", action="append", required=True,
                        help="LABEL=PATH of a Plovane build (e.g. 3=build/bin/Plovane)")
    parser.add_argument("--seeds", type=int, nargs="+", default=[1, 2])
    parser.add_argument("--out", default="/tmp/genome_control_benchmark")
    parser.add_argument("--transfac", default=DEFAULT_TRANSFAC)
    parser.add_argument("--modes", nargs="+", default=["discover", "scan"])
    parser.add_argument("--sets", nargs="+", default=SETS, choices=SETS)
    args = parser.parse_args()
    programs = [p.split("=", 1) for p in args.program]
    os.makedirs(args.out, exist_ok=True)
    results = open(os.path.join(args.out, "results.tsv"), "w")
    header = "K\tseed\tset\tmode\tfirst\tfound/rank\tE\treported/false\tseconds\tMB"
    print(header)
    results.write(header + "\n")
    for seed in args.seeds:
        folder = os.path.join(args.out, f"seed{seed}")
        os.makedirs(folder, exist_ok=True)
        genome, sets = make_data(seed, folder, args.transfac)
        for label, program in programs:
            for name in args.sets:
                stem = os.path.join(folder, f"K{label}.{name}")
                rows = []
                if "discover" in args.modes:
                    d = discovery(program, genome, sets[name], seed, stem + ".discover",
                                  args.transfac)
                    rows.append(("discover", d["first"], d["found"], d["E"], d["reported"], d))
                if "scan" in args.modes:
                    s = scan(program, genome, sets[name], stem + ".scan", args.transfac)
                    rows.append(("scan", FACTOR, s["rank"], s["E"], s["significant"], s))
                for mode, first, found, evalue, count, r in rows:
                    line = (f"{label}\t{seed}\t{name}\t{mode}\t{first}\t{found}\t{evalue}\t"
                            f"{count}\t{r['seconds']:.1f}\t{r['memory']:.0f}"
                            + ("" if r["status"] == 0 else f"\texit {r['status']}"))
                    print(line, flush=True)
                    results.write(line + "\n")
    results.close()


if __name__ == "__main__":
    main()
