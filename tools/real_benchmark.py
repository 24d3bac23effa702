#!/usr/bin/env python3
"""Does the known factor come first? Discovery and scanning measured on real sequence.

Every set is built, reproducibly from one seed, from the development data: real human
promoters (dev/human_promoters_inactive.fa), real JunD ChIP-seq peaks (dev/JunD_chipseq.fa)
and JASPAR 2024 CORE vertebrate profiles (TRANSFAC file, read here). Cases:

  planted_control  a factor's sites sampled from its JASPAR matrix (random place, random
                   strand) in 30% of N promoters, other promoters as --control
  planted_alone    the same input without a control
  small            7 to 25 promoters, each holding one site of the factor (a regulon)
  peaks_control    JunD peaks against promoters as --control (known motif AP-1: every
                   JUN or FOS profile of JASPAR, TRE TGAsTCA and CRE TGACGTCA alike)
  peaks_alone      JunD peaks alone
  null_control     promoters against other promoters, nothing planted
  null_alone       promoters alone, nothing planted
  scan             Plovane --scan with the whole JASPAR vertebrate collection over each
                   planted input, the peaks and the null input: at the default rule
                   ("default"), at --pvalue 1e-4 ("p1e-4"), and both again with the
                   promoters of the matching control case as --control ("control",
                   "control_p1e-4"); on the null input that control is exchangeable with
                   the input, which is what calibrating the enrichment p-values needs

Discovery runs as a newcomer runs it: `--discover -f SET [--control CTRL] -o out.gff --meme
out.meme -S SEED --threads T`, no -w, no -b. Input and control never share a promoter: the
pool is first cleared of promoters that overlap another on the genome or repeat another's
letters (11,789 of the 12,742 remain), then each case draws its input and control from it
without replacement. Replicate r draws its sets with seed + r - 1 and searches with -S
plovane-seed + r - 1 (the peaks themselves are the same in every replicate).

Which reported motif is the factor. A reported matrix (from the --meme file) is the factor
when its similarity to the planted JASPAR matrix reaches SIMILAR (0.70): the similarity is the
best, over both strands and every offset where at least min(5, the narrower width) columns
face each other, of the sum of the facing columns' Pearson correlations (letter probabilities
of A, C, G, T) divided by the narrower width. Dividing by the narrower width, not by the
columns facing, keeps a short overlap from scoring like a full one. 0.70 was chosen on the
JASPAR collection itself (`--calibrate`): of the other 878 vertebrate profiles, 1.8% (CTCF,
HNF4A) to 4.6% (FOXA1) reach it against a planted one, most of them of the factor's own family
(GATA2-6 for GATA1, the other forkheads, SOX and KLF proteins); at 0.60 twice as many do,
unrelated ones among them, while the motifs discovery reports for a found factor score 0.96
and more. The rule is loosest for short profiles (7 columns), where a few columns decide.
For planted cases a second rule judges by the sites (as
tools/accuracy.py does): the motif that finds the most planted sites, when at least half its
own sites are planted ones. "first" is yes when motif 1 is the factor by its matrix and, where
sites were planted, by its sites too.

Sites: a call is right when it overlaps a planted site by at least half of the shorter of the
two (strand ignored), as in tools/accuracy.py. Recall and precision are those of the motif
taken for the factor (by matrix, else by sites). For the peaks, whose true sites are unknown,
every exact TGAsTCA or TGACGTCA word stands in for them (so precision there is a lower
bound: a site one letter off counts as false).

Scanning: for the planted factor's own JASPAR motif, recall and precision of its sites and its
rank by the scan's enrichment p (then sequences with a site) among all motifs; how many motifs
got any site, and the rank of the first motif similar to the factor's (SIMILAR); for the
peaks the best-ranked JUN or FOS profile stands for the factor's own; for the null set, how
many motifs have an enrichment p below 0.05 and 0.01 (with 879 motifs, about 44 and 9 are
expected by chance when p is calibrated; motifs are not independent, so only roughly).

Time and memory are the wall seconds and peak resident memory of each run (by
/usr/bin/time where installed). Runs go two at a time by default (`--jobs 1` for cleaner
timings); the default, two replicates of every case, takes about three minutes on 2 cores.

    python3 tools/real_benchmark.py --plovane build/bin/Plovane --out /tmp/bench
    python3 tools/real_benchmark.py --plovane /work/base-build/bin/Plovane --full --jobs 1
    python3 tools/real_benchmark.py --cases planted_control,small --factors CTCF,FOXA1
    python3 tools/real_benchmark.py --calibrate

The tables go to OUT/discovery.tsv and OUT/scan.tsv, the truth (every planted site: sequence,
start, end, strand, letters) to OUT/sets/*.truth.tsv, and a readable summary to standard
output and OUT/summary.md. The exit status is 1 when a run failed (its row says so).
"""

import argparse
import concurrent.futures
import math
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accuracy import covered, default_binary  # noqa: E402

DATA = os.environ.get("VELDARINE_DATA", "/work/shared/data")
PROMOTERS = os.path.join(DATA, "dev", "human_promoters_inactive.fa")
PEAKS = os.path.join(DATA, "dev", "JunD_chipseq.fa")
JASPAR = os.path.join(DATA, "jaspar2024", "JASPAR2024_CORE_vertebrates_non-redundant.transfac")

LETTERS = "ACGT"
COMPLEMENT = str.maketrans("ACGTacgtNn", "TGCAtgcaNn")

# The planted factors: JASPAR 2024 vertebrate identifiers.
FACTORS = {
    "CTCF": "MA0139.2",
    "GATA1": "MA0035.5",
    "HNF4A": "MA0114.5",
    "FOXA1": "MA0148.5",
    "SOX2": "MA0143.5",
    "KLF4": "MA0039.5",
}
AP1 = "MA0099.4"  # FOS::JUN, TGAsTCA: the known motif of the JunD peaks
# JunD binds as a dimer with JUN and FOS proteins and with ATF partners, to the TRE
# (TGAsTCA) and to the CRE (TGACGTCA): in these peaks JASPAR's CRE-type JUN/FOS profiles hold
# a site in more peaks than the TRE ones. Every JUN or FOS profile counts as the factor.
AP1_FAMILY = re.compile(r"JUN|FOS", re.IGNORECASE)
AP1_WORDS = ("TGACTCA", "TGAGTCA", "TGACGTCA")  # TRE both ways, CRE (a palindrome)
SIMILAR = 0.70
PLANTED_FRACTION = 0.3
# Small sets: (factor, sequences), every sequence given one site.
SMALL = [("CTCF", 7), ("FOXA1", 12), ("HNF4A", 15), ("SOX2", 20), ("KLF4", 25), ("GATA1", 25)]
# Sizes (input, control) for the quick and the full benchmark.
SIZES = {"quick": (600, 600), "full": (2000, 2000)}
CASES = ["planted_control", "planted_alone", "small", "peaks_control", "peaks_alone",
         "null_control", "null_alone", "scan"]


# ---------------------------------------------------------------- reading
def read_transfac(path):
    """{accession: (name, counts as W rows of A, C, G, T)} of a TRANSFAC matrix file."""
    matrices = {}
    accession, name, rows = None, None, []
    with open(path) as handle:
        for line in handle:
            fields = line.split()
            if not fields:
                continue
            tag = fields[0]
            if tag == "AC" and len(fields) > 1:
                accession = fields[1]
            elif tag == "ID" and len(fields) > 1:
                name = " ".join(fields[1:])
            elif tag.isdigit() and len(fields) >= 5 and accession:
                rows.append([float(x) for x in fields[1:5]])
            elif tag == "//":
                if accession and rows:
                    matrices[accession] = (name or accession, rows)
                accession, name, rows = None, None, []
    if accession and rows:
        matrices[accession] = (name or accession, rows)
    return matrices


def probabilities(counts, pseudo=0.25):
    result = []
    for column in counts:
        total = sum(column) + 4 * pseudo
        result.append([(c + pseudo) / total for c in column])
    return result


def read_fasta(path):
    records, name, parts = [], None, []
    with open(path) as handle:
        for line in handle:
            line = line.strip()
            if line.startswith(">"):
                if name is not None:
                    records.append((name, "".join(parts)))
                name, parts = line[1:].split()[0], []
            elif line:
                parts.append(line)
    if name is not None:
        records.append((name, "".join(parts)))
    return records


def unique_names(records, prefix):
    """The records renamed `prefix`1_<name>, ...: the peaks file names its peaks by their
    chromosome alone, and sites are matched to the truth by sequence name."""
    return [("%s%d_%s" % (prefix, i + 1, name), letters)
            for i, (name, letters) in enumerate(records)]


def write_fasta(path, records):
    with open(path, "w") as out:
        for name, letters in records:
            out.write(">%s\n" % name)
            for i in range(0, len(letters), 80):
                out.write(letters[i:i + 80] + "\n")


INTERVAL = re.compile(r"^[^_]+_(chr[^_]+)_(\d+)_(\d+)")


def promoter_pool(records):
    """The promoters that overlap no other on the genome and repeat no other's letters (the
    first of each such group is kept), so that a case's input and control, drawn from it
    without replacement, never share a promoter."""
    seen_letters, kept = set(), []
    spans = []
    for index, (name, letters) in enumerate(records):
        match = INTERVAL.match(name)
        if match:
            spans.append((match.group(1), int(match.group(2)), int(match.group(3)), index))
    clash = set()
    spans.sort()
    last = None
    for chrom, start, end, index in spans:
        if last and last[0] == chrom and start <= last[2]:
            clash.add(index)
            if end > last[2]:
                last = (chrom, last[1], end)
        else:
            last = (chrom, start, end)
    for index, (name, letters) in enumerate(records):
        key = letters.upper()
        if index in clash or key in seen_letters:
            continue
        seen_letters.add(key)
        kept.append((name, letters))
    return kept


# ---------------------------------------------------------------- matrices
def reverse_complement(text):
    return text.translate(COMPLEMENT)[::-1]


def reverse_complement_matrix(matrix):
    return [list(reversed(column)) for column in reversed(matrix)]


def pearson(a, b):
    mean_a, mean_b = sum(a) / 4.0, sum(b) / 4.0
    da = [x - mean_a for x in a]
    db = [x - mean_b for x in b]
    va, vb = sum(x * x for x in da), sum(x * x for x in db)
    if va <= 1e-12 or vb <= 1e-12:
        return 0.0
    return sum(x * y for x, y in zip(da, db)) / math.sqrt(va * vb)


def similarity(first, second):
    """Best over both strands of `second` and every offset facing at least min(5, narrower
    width) columns: the sum of the facing columns' Pearson correlations over the narrower
    width. 1 only for the same matrix (or one inside the other)."""
    narrower = min(len(first), len(second))
    least = min(5, narrower)
    best = -1.0
    for other in (second, reverse_complement_matrix(second)):
        # offset: the column of `first` facing column 0 of `other`
        for offset in range(-(len(other) - least), len(first) - least + 1):
            total = 0.0
            facing = 0
            for j, column in enumerate(other):
                i = offset + j
                if 0 <= i < len(first):
                    total += pearson(first[i], column)
                    facing += 1
            if facing >= least:
                best = max(best, total / narrower)
    return best


def sample_site(rng, matrix):
    letters = []
    for column in matrix:
        u, acc = rng.random(), 0.0
        choice = 3
        for k, p in enumerate(column):
            acc += p
            if u < acc:
                choice = k
                break
        letters.append(LETTERS[choice])
    return "".join(letters)


def plant(rng, records, matrix, fraction, prefix):
    """Copies of `records` renamed `prefix`1.. with one site of `matrix` in round(fraction x
    sequences) of them (chosen at random), at a random place free of unknown letters, on a
    random strand. Returns (records, truth); a truth row is (sequence, start, end, strand,
    site letters as read on its strand), positions 1-based as in the result file."""
    width = len(matrix)
    chosen = set(rng.sample(range(len(records)), int(round(fraction * len(records)))))
    out, truth = [], []
    for index, (original, letters) in enumerate(records):
        name = "%s%d_%s" % (prefix, index + 1, original)
        if index in chosen:
            places = [s for s in range(len(letters) - width + 1)
                      if all(c in "ACGTacgt" for c in letters[s:s + width])]
            if places:
                start = rng.choice(places)
                site = sample_site(rng, matrix)
                strand = "+" if rng.random() < 0.5 else "-"
                written = site if strand == "+" else reverse_complement(site)
                letters = letters[:start] + written + letters[start + width:]
                truth.append((name, start + 1, start + width, strand, site))
        out.append((name, letters))
    return out, truth


def word_sites(records, words):
    """Every exact occurrence of `words` (1-based, strand +) as stand-in true sites."""
    truth = []
    for name, letters in records:
        upper = letters.upper()
        for word in words:
            start = upper.find(word)
            while start >= 0:
                truth.append((name, start + 1, start + len(word), "+", word))
                start = upper.find(word, start + 1)
    return truth


# ---------------------------------------------------------------- outputs
def read_gff(path):
    """[(identifier, figures of the comment line, [(sequence, start, end)])] in file order."""
    motifs = []
    if not os.path.exists(path):
        return motifs
    with open(path) as handle:
        for line in handle:
            if line.startswith("#id:"):
                fields = line.rstrip("\n").split("\t")
                figures = {}
                for field in fields[1:]:
                    key, _, value = field.partition(": ")
                    figures[key] = value
                motifs.append((fields[0][len("#id: "):], figures, []))
            elif not line.startswith("#") and line.strip() and motifs:
                fields = line.split("\t")
                motifs[-1][2].append((fields[0], int(fields[3]), int(fields[4])))
    return motifs


def read_meme(path):
    """{motif identifier: probability matrix} of a MEME minimal file."""
    matrices, name, rows, width = {}, None, [], 0
    if not os.path.exists(path):
        return matrices
    with open(path) as handle:
        for line in handle:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "MOTIF":
                name, rows, width = fields[1], [], 0
            elif fields[0] == "letter-probability" and name:
                found = re.search(r"w=\s*(\d+)", line)
                width = int(found.group(1)) if found else 0
                matrices[name] = rows
            elif name and width and len(rows) < width and len(fields) == 4:
                try:
                    rows.append([float(x) for x in fields])
                except ValueError:
                    pass
    return matrices


TIME = "/usr/bin/time"


def run(command, log, timeout):
    """(exit status, wall seconds, peak resident memory in MB) of one run, its standard
    error kept in `log`; a run still going after `timeout` seconds is killed (status
    "timeout"). The memory is measured by /usr/bin/time where it is installed: the figure
    os.wait4 gives also counts this script's own memory, which the child holds for a moment
    between fork and exec."""
    timing = log + ".time"
    measured = [TIME, "-f", "%M", "-o", timing] + command if os.path.exists(TIME) else command
    started = time.time()
    with open(log, "w") as err:
        # its own process group, so that a timeout ends the program and not only the timer
        process = subprocess.Popen(measured, stdout=subprocess.DEVNULL, stderr=err,
                                   start_new_session=True)
        timer = threading.Timer(timeout, os.killpg, (process.pid, signal.SIGKILL))
        timer.start()
        _, status, usage = os.wait4(process.pid, 0)
        timer.cancel()
    seconds = time.time() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if seconds >= timeout:
        return "timeout", seconds, float("nan")
    memory = usage.ru_maxrss / 1024.0  # kilobytes on Linux
    if measured is not command:
        try:
            with open(timing) as handle:
                memory = int(handle.read().split()[-1]) / 1024.0
        except (OSError, ValueError, IndexError):
            pass
    return process.returncode, seconds, memory


# ---------------------------------------------------------------- cases
class Case:
    """One input. `targets`: the JASPAR accessions that count as its factor (none for a
    null set). `control` is given to discovery; `scan_control` is the control a scan of the
    same input is also run with (the sets without a control keep their draw's)."""

    def __init__(self, name, kind, fasta, truth, targets, control=None, about="",
                 scan_control=None):
        self.name, self.kind, self.fasta, self.truth = name, kind, fasta, truth
        self.targets, self.control, self.about = targets, control, about
        self.scan_control = scan_control
        self.replicate = 1


def case_rng(seed, name):
    return random.Random(seed * 1000003 + zlib.crc32(name.encode()))


def write_truth(path, truth):
    with open(path, "w") as out:
        out.write("sequence\tstart\tend\tstrand\tsite\n")
        for row in truth:
            out.write("%s\t%d\t%d\t%s\t%s\n" % row)


def build_cases(args, matrices, folder, pool, peaks, seed, replicate):
    """The cases of one replicate, drawn with the data seed `seed`; their files are named
    after the case and, from the second replicate on, `_r<replicate>`."""
    size, control_size = SIZES["full" if args.full else "quick"]
    wanted = set(args.cases.split(","))
    factors = args.factors.split(",")
    cases = []

    suffix = "" if replicate == 1 else "_r%d" % replicate

    def save(name, records, truth, control=None):
        name += suffix
        fasta = os.path.join(folder, name + ".fa")
        write_fasta(fasta, records)
        write_truth(os.path.join(folder, name + ".truth.tsv"), truth)
        control_fasta = None
        if control is not None:
            control_fasta = os.path.join(folder, name + ".control.fa")
            write_fasta(control_fasta, control)
        return fasta, control_fasta

    for factor in factors:
        matrix = probabilities(matrices[FACTORS[factor]][1])
        # one draw per factor shared by the with- and without-control cases
        rng = case_rng(seed, "planted_" + factor)
        drawn = rng.sample(pool, size + control_size)
        records, truth = plant(rng, drawn[:size], matrix, PLANTED_FRACTION, "in")
        control = [("ctl%d_%s" % (i + 1, n), s) for i, (n, s) in enumerate(drawn[size:])]
        about = "%s %s (%d bp) in %d of %d promoters" % (
            FACTORS[factor], factor, len(matrix), len(truth), size)
        name = "planted_control_" + factor
        fasta, control_fasta = save(name, records, truth, control)
        if "planted_control" in wanted:
            cases.append(Case(name, "planted_control", fasta, truth, [FACTORS[factor]],
                              control_fasta, about + ", control %d promoters" % control_size))
        if "planted_alone" in wanted or "scan" in wanted:
            name = "planted_alone_" + factor
            fasta, _ = save(name, records, truth)
            kind = "planted_alone" if "planted_alone" in wanted else "scan_only"
            cases.append(Case(name, kind, fasta, truth, [FACTORS[factor]], None, about,
                              control_fasta))
    if "small" in wanted:
        for factor, count in SMALL:
            if factor not in factors:
                continue
            matrix = probabilities(matrices[FACTORS[factor]][1])
            rng = case_rng(seed, "small_" + factor)
            records, truth = plant(rng, rng.sample(pool, count), matrix, 1.0, "in")
            name = "small_%s_%d" % (factor, count)
            fasta, _ = save(name, records, truth)
            cases.append(Case(name, "small", fasta, truth, [FACTORS[factor]], None,
                              "%s %s in each of %d promoters" % (FACTORS[factor], factor, count)))
    peak_truth = word_sites(peaks, AP1_WORDS)
    family = sorted(a for a, (name, _) in matrices.items() if AP1_FAMILY.search(name))
    rng = case_rng(seed, "peaks")
    control = rng.sample(pool, control_size)
    fasta, control_fasta = save("peaks_control", peaks, peak_truth, control)
    if "peaks_control" in wanted:
        cases.append(Case("peaks_control", "peaks_control", fasta, peak_truth, family,
                          control_fasta, "%d JunD peaks, control %d promoters" % (
                              len(peaks), control_size)))
    if "peaks_alone" in wanted or "scan" in wanted:
        fasta, _ = save("peaks_alone", peaks, peak_truth)
        cases.append(Case("peaks_alone", "peaks_alone" if "peaks_alone" in wanted
                          else "scan_only", fasta, peak_truth, family, None,
                          "%d JunD peaks" % len(peaks), control_fasta))
    rng = case_rng(seed, "null")
    drawn = rng.sample(pool, size + control_size)
    records = [("in%d_%s" % (i + 1, n), s) for i, (n, s) in enumerate(drawn[:size])]
    control = [("ctl%d_%s" % (i + 1, n), s) for i, (n, s) in enumerate(drawn[size:])]
    fasta, control_fasta = save("null_control", records, [], control)
    if "null_control" in wanted:
        cases.append(Case("null_control", "null_control", fasta, [], [], control_fasta,
                          "%d promoters, control %d promoters, nothing planted" % (
                              size, control_size)))
    if "null_alone" in wanted or "scan" in wanted:
        fasta, _ = save("null_alone", records, [])
        cases.append(Case("null_alone", "null_alone" if "null_alone" in wanted else "scan_only",
                          fasta, [], [], None, "%d promoters, nothing planted" % size,
                          control_fasta))
    for case in cases:
        case.name += suffix
        case.replicate = replicate
    return cases


# ---------------------------------------------------------------- scoring
def site_rank(motifs, truth):
    """1-based rank of the motif that finds the most true sites, when at least half of its
    own sites are true; 0 when none is."""
    best, best_found = 0, 0
    for rank, (_, _, sites) in enumerate(motifs, 1):
        found, correct = covered(truth, sites), covered(sites, truth)
        if found > best_found and correct * 2 >= len(sites):
            best, best_found = rank, found
    return best


def evalue(figures):
    try:
        return float(figures.get("E", "nan"))
    except ValueError:
        return float("nan")


def best_match(matrix, collection):
    """'<accession> <name> <similarity>' of the profile of `collection` most like `matrix`."""
    if not matrix:
        return "-"
    score, accession, name = max((similarity(matrix, profile), accession, name)
                                 for accession, (name, profile) in collection.items())
    return "%s %s %.2f" % (accession, name, score)


def score_discovery(case, motifs, reported, collection):
    """The figures of one discovery run (`collection`: every JASPAR profile as
    probabilities, to compare with the targets and to name the first motif)."""
    row = {"motifs": len(motifs)}
    similarities = []
    for identifier, _, _ in motifs:
        matrix = reported.get(identifier)
        similarities.append(max(similarity(matrix, collection[t][1]) for t in case.targets)
                            if matrix and case.targets else float("nan"))
    matrix_rank = next((r for r, s in enumerate(similarities, 1) if s >= SIMILAR), 0)
    planted_sites = case.kind in ("planted_control", "planted_alone", "small")
    by_sites = site_rank(motifs, case.truth) if planted_sites else None
    row["rank"] = matrix_rank
    row["rank_by_sites"] = by_sites
    if not case.targets:
        row["first"] = "-"
    else:
        first = matrix_rank == 1 and (by_sites is None or by_sites == 1)
        row["first"] = "yes" if first else "no"
    row["first_consensus"] = motifs[0][1].get("consensus", motifs[0][0]) if motifs else "-"
    row["first_similarity"] = similarities[0] if similarities else float("nan")
    row["first_match"] = best_match(reported.get(motifs[0][0]), collection) if motifs else "-"
    row["first_E"] = evalue(motifs[0][1]) if motifs else float("nan")
    row["best_E"] = min((evalue(f) for _, f, _ in motifs), default=float("nan"))
    chosen = matrix_rank or by_sites or 0
    if chosen and case.truth:
        sites = motifs[chosen - 1][2]
        row["recall"] = covered(case.truth, sites) / len(case.truth)
        row["precision"] = covered(sites, case.truth) / len(sites) if sites else float("nan")
        row["factor_E"] = evalue(motifs[chosen - 1][1])
    else:
        row["recall"] = 0.0 if case.truth else float("nan")
        row["precision"] = float("nan")
        row["factor_E"] = float("nan")
    return row


def enrichment_p(figures):
    try:
        return float(figures.get("enrichment p", "1"))
    except ValueError:
        return 1.0


def score_scan(case, motifs, matrices):
    """The figures of one scan over the whole collection."""
    row = {"motifs": len(motifs),
           "with_sites": sum(1 for _, _, sites in motifs if sites)}
    ranked = sorted(motifs, key=lambda m: (enrichment_p(m[1]), -len(m[2])))
    order = [m[0] for m in ranked]
    row["p_below_0.05"] = sum(1 for m in motifs if enrichment_p(m[1]) < 0.05)
    row["p_below_0.01"] = sum(1 for m in motifs if enrichment_p(m[1]) < 0.01)
    row["rank"], row["recall"], row["precision"], row["sites"] = 0, float("nan"), \
        float("nan"), 0
    row["similar_rank"], row["top"] = 0, ranked[0][0] + " " + ranked[0][1].get("name", "") \
        if ranked else "-"
    if case.targets:
        targets = [probabilities(matrices[t][1]) for t in case.targets]
        row["similar_rank"] = next(
            (r for r, identifier in enumerate(order, 1) if identifier in matrices and
             max(similarity(probabilities(matrices[identifier][1]), t) for t in targets)
             >= SIMILAR), 0)
        own = [m for m in ranked if m[0] in case.targets]
        if own:
            sites = own[0][2]
            row["rank"] = order.index(own[0][0]) + 1
            row["sites"] = len(sites)
            if case.truth:
                row["recall"] = covered(case.truth, sites) / len(case.truth)
                row["precision"] = (covered(sites, case.truth) / len(sites) if sites
                                    else float("nan"))
    return row


# ---------------------------------------------------------------- running
def discovery_command(args, case, out):
    command = [args.plovane, "--discover", "-f", case.fasta]
    if case.control:
        command += ["--control", case.control]
    seed = args.plovane_seed + case.replicate - 1
    command += ["-o", out + ".gff", "--meme", out + ".meme", "-S", str(seed),
                "--threads", str(args.threads)]
    return command


SCAN_RULES = {"default": [], "p1e-4": ["--pvalue", "1e-4"], "control": [],
              "control_p1e-4": ["--pvalue", "1e-4"]}


def scan_command(args, case, out, rule):
    command = [args.plovane, "--scan", JASPAR, "-f", case.fasta, "-o", out + ".gff"]
    if rule.startswith("control"):
        command += ["--control", case.scan_control]
    return command + SCAN_RULES[rule]


def format_value(value):
    if value is None:
        return "-"
    if isinstance(value, float):
        if math.isnan(value):
            return "-"
        if value != 0 and (abs(value) < 1e-3 or abs(value) >= 1e5):
            return "%.2g" % value
        return "%.3f" % value
    return str(value)


DISCOVERY_COLUMNS = ["case", "kind", "replicate", "first", "rank", "rank_by_sites", "recall",
                     "precision", "factor_E", "first_E", "first_consensus", "first_similarity",
                     "first_match", "motifs",
                     "seconds", "peak_MB", "status", "about"]
SCAN_COLUMNS = ["case", "replicate", "rule", "rank", "similar_rank", "sites", "recall", "precision",
                "with_sites", "motifs", "p_below_0.05", "p_below_0.01", "top", "seconds",
                "peak_MB", "status"]


def mean(values):
    values = [v for v in values if isinstance(v, (int, float)) and not math.isnan(v)]
    return sum(values) / len(values) if values else float("nan")


def largest(values):
    values = [v for v in values if not math.isnan(v)]
    return max(values) if values else float("nan")


OVERVIEW_COLUMNS = ["kind", "runs", "first", "reported", "motifs_reported", "mean_recall",
                    "mean_precision", "mean_seconds", "max_peak_MB", "failed"]
SCAN_OVERVIEW_COLUMNS = ["kind", "rule", "runs", "ranked_first", "mean_recall",
                         "mean_precision", "mean_with_sites", "mean_p_below_0.05",
                         "mean_p_below_0.01", "mean_seconds", "max_peak_MB", "failed"]


def discovery_overview(rows):
    """One row per kind of case: how often the factor came first ("k/n"), was reported at
    all, and the mean figures (recall and precision over the runs that have them)."""
    result = []
    for kind in dict.fromkeys(r["kind"] for r in rows):
        group = [r for r in rows if r["kind"] == kind]
        known = [r for r in group if r["first"] != "-"]
        result.append({
            "kind": kind, "runs": len(group),
            "first": "%d/%d" % (sum(r["first"] == "yes" for r in known), len(known))
            if known else "-",
            "reported": "%d/%d" % (sum(1 for r in known if r["rank"] or r["rank_by_sites"]),
                                   len(known)) if known else "-",
            "motifs_reported": sum(r["motifs"] for r in group),
            "mean_recall": mean([r["recall"] for r in known]),
            "mean_precision": mean([r["precision"] for r in known]),
            "mean_seconds": mean([r["seconds"] for r in group]),
            "max_peak_MB": largest([r["peak_MB"] for r in group]),
            "failed": sum(r["status"] != "ok" for r in group)})
    return result


def scan_overview(rows):
    """One row per kind of input and rule: how often the factor's own profile ranked first,
    and the mean figures."""
    result = []
    for source, rule in dict.fromkeys((r["source"], r["rule"]) for r in rows):
        group = [r for r in rows if r["rule"] == rule and r["source"] == source]
        known = [r for r in group if source != "null"]
        result.append({
            "kind": source, "rule": rule, "runs": len(group),
            "ranked_first": "%d/%d" % (sum(r["rank"] == 1 for r in known), len(known))
            if known else "-",
            "mean_recall": mean([r["recall"] for r in group]),
            "mean_precision": mean([r["precision"] for r in group]),
            "mean_with_sites": mean([r["with_sites"] for r in group]),
            "mean_p_below_0.05": mean([r["p_below_0.05"] for r in group]),
            "mean_p_below_0.01": mean([r["p_below_0.01"] for r in group]),
            "mean_seconds": mean([r["seconds"] for r in group]),
            "max_peak_MB": largest([r["peak_MB"] for r in group]),
            "failed": sum(r["status"] != "ok" for r in group)})
    return result


def table(rows, columns):
    lines = ["| " + " | ".join(columns) + " |", "|" + "---|" * len(columns)]
    for row in rows:
        lines.append("| " + " | ".join(format_value(row.get(c, "-")) for c in columns) + " |")
    return "\n".join(lines)


def write_tsv(path, rows, columns):
    with open(path, "w") as out:
        out.write("\t".join(columns) + "\n")
        for row in rows:
            out.write("\t".join(format_value(row.get(c, "-")) for c in columns) + "\n")


def calibrate(matrices):
    """Similarity of every planted profile to every other vertebrate profile: the share of
    pairs at or above a few thresholds, and the closest others."""
    for factor, accession in list(FACTORS.items()) + [("AP-1", AP1)]:
        target = probabilities(matrices[accession][1])
        scores = sorted(((similarity(probabilities(counts), target), other, name)
                         for other, (name, counts) in matrices.items() if other != accession),
                        reverse=True)
        shares = " ".join("%.2f:%.3f" % (t, sum(1 for s in scores if s[0] >= t) / len(scores))
                          for t in (0.6, 0.65, 0.7, 0.75, 0.8))
        print("%s %s  share at or above  %s" % (factor, accession, shares))
        print("    closest: " + ", ".join("%s %s %.2f" % (o, n, s) for s, o, n in scores[:8]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--plovane", default=default_binary("Plovane"))
    parser.add_argument("--out", default="real-benchmark", help="folder for sets and results")
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated: " +
                        ", ".join(CASES))
    parser.add_argument("--factors", default=",".join(FACTORS), help="comma-separated")
    parser.add_argument("--seed", type=int, default=1, help="seed of the data sets")
    parser.add_argument("--plovane-seed", type=int, default=1, help="-S of every search")
    parser.add_argument("--replicates", type=int, default=2,
                        help="replicate r draws its sets with seed + r - 1 and searches "
                        "with plovane-seed + r - 1 (default 2)")
    parser.add_argument("--threads", type=int, default=2, help="--threads of every search")
    parser.add_argument("--jobs", type=int, default=2,
                        help="runs at a time, 1 or 2 (default 2; timings are cleaner with 1)")
    parser.add_argument("--full", action="store_true",
                        help="%d promoters and a control of %d (default %d and %d)" % (
                            SIZES["full"] + SIZES["quick"]))
    parser.add_argument("--timeout", type=float, default=900,
                        help="seconds after which a run is killed and marked (default 900)")
    parser.add_argument("--calibrate", action="store_true",
                        help="similarity of the planted profiles to the rest of JASPAR, then stop")
    args = parser.parse_args()
    matrices = read_transfac(JASPAR)
    unknown = [f for f in args.factors.split(",") if f not in FACTORS]
    if unknown:
        parser.error("unknown factor(s) %s (%s)" % (", ".join(unknown), ", ".join(FACTORS)))
    if args.calibrate:
        calibrate(matrices)
        return 0
    if not os.path.exists(args.plovane):
        parser.error("%s: no such program (build it, or give --plovane)" % args.plovane)
    folder = os.path.abspath(args.out)
    sets, runs = os.path.join(folder, "sets"), os.path.join(folder, "runs")
    os.makedirs(sets, exist_ok=True)
    os.makedirs(runs, exist_ok=True)
    pool, peaks = promoter_pool(read_fasta(PROMOTERS)), unique_names(read_fasta(PEAKS), "peak")
    cases = []
    for replicate in range(1, args.replicates + 1):
        cases += build_cases(args, matrices, sets, pool, peaks, args.seed + replicate - 1,
                             replicate)

    jobs = []
    for case in cases:
        if case.kind != "scan_only":
            jobs.append(("discovery", case, None))
    if "scan" in args.cases.split(","):
        for case in cases:
            if case.kind in ("planted_alone", "peaks_alone", "null_alone", "scan_only"):
                for rule in SCAN_RULES:
                    if not rule.startswith("control") or case.scan_control:
                        jobs.append(("scan", case, rule))

    def execute(job):
        mode, case, rule = job
        out = os.path.join(runs, case.name + ("" if mode == "discovery" else ".scan_" + rule))
        command = (discovery_command(args, case, out) if mode == "discovery"
                   else scan_command(args, case, out, rule))
        status, seconds, memory = run(command, out + ".log", args.timeout)
        return job, out, status, seconds, memory

    collection = {accession: (name, probabilities(counts))
                  for accession, (name, counts) in matrices.items()}
    started = time.time()
    discovery_rows, scan_rows, failures = [], [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(args.jobs, 2))) as pool:
        results = list(pool.map(execute, jobs))
    for (mode, case, rule), out, status, seconds, memory in results:
        motifs = read_gff(out + ".gff") if status == 0 else []
        failures += status != 0
        source = case.kind.split("_")[0] if case.kind != "scan_only" else \
            case.name.split("_")[0]
        base = {"case": case.name, "kind": case.kind, "source": source,
                "replicate": case.replicate, "seconds": seconds, "peak_MB": memory,
                "status": "ok" if status == 0 else "FAILED (%s)" % status, "about": case.about}
        if mode == "discovery":
            base.update(score_discovery(case, motifs, read_meme(out + ".meme"), collection))
            discovery_rows.append(base)
        else:
            base["rule"] = rule
            base.update(score_scan(case, motifs, matrices))
            scan_rows.append(base)

    write_tsv(os.path.join(folder, "discovery.tsv"), discovery_rows, DISCOVERY_COLUMNS)
    write_tsv(os.path.join(folder, "scan.tsv"), scan_rows, SCAN_COLUMNS)
    summary = ["# %s: %d replicate(s) from sets seed %d and -S %d, %d threads" % (
        args.plovane, args.replicates, args.seed, args.plovane_seed, args.threads), ""]
    if discovery_rows:
        summary += ["Discovery, by kind of case:", "",
                    table(discovery_overview(discovery_rows), OVERVIEW_COLUMNS), "",
                    table(discovery_rows, DISCOVERY_COLUMNS[:-1]), ""]
    if scan_rows:
        summary += ["Scan of the %d JASPAR vertebrate profiles, by kind of case and rule:"
                    % len(matrices), "", table(scan_overview(scan_rows), SCAN_OVERVIEW_COLUMNS),
                    "", table(scan_rows, SCAN_COLUMNS), ""]
    summary.append("%d runs in %.0f s." % (len(jobs), time.time() - started))
    text = "\n".join(summary)
    with open(os.path.join(folder, "summary.md"), "w") as out:
        out.write(text + "\n")
    print(text)
    if failures:
        print("%d run(s) failed; see their logs in %s" % (failures, runs), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
