#!/usr/bin/env python3
"""The workflow through Snakemake and the built programs, in a temporary folder: three
tiny data sets (one gzipped, one without any motif) end to end with --cores 2; a sample
sheet without widths, of a data set holding two motifs and one with a control set, whose
background Plovane estimates; good data sets beside ones that fail in their own ways, and a
search killed as for lack of memory; the SLURM profile planning every job in a dry run; and
the profile's submissions through a stand-in for sbatch and sacct that runs each job here and
lets one run out of memory.

    VELDARINE_BIN_DIR=build/bin python3 tests/workflow/workflow_run_test.py [Class]

Exits 77 (skipped) when snakemake is not installed."""

import gzip
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SNAKEFILE = os.path.join(REPO, "workflow", "Snakefile")
PROFILE = os.path.join(REPO, "workflow", "profiles", "slurm")
BIN_DIR = os.path.abspath(os.environ.get("VELDARINE_BIN_DIR", os.path.join(REPO, "build", "bin")))
sys.path.insert(0, os.path.join(REPO, "tools"))
import planted  # noqa: E402

MOTIF = "ACGTTGCAGGTA"
WIDTH = 12
RESTARTS, SHARDS = 3, 2  # shards of two restarts and of one
SEED = 3


def make_inputs(folder):
    """Three data sets of 30 sequences of 150 letters: the same 12-letter motif planted in
    two of them (one gzipped), nothing in the third."""
    os.makedirs(folder)
    matrix = planted.consensus_matrix(MOTIF, 0.9)
    for name, fraction, seed, compress in [("setA.fa", 1.0, 5, False),
                                            ("setB.fasta.gz", 1.0, 6, True),
                                            ("plain.fna", 0.0, 7, False)]:
        records, _ = planted.generate(30, 150, matrix, fraction, seed=seed)
        text = "".join(">%s\n%s\n" % (n, letters) for n, letters in records).encode()
        with open(os.path.join(folder, name), "wb") as out:
            out.write(gzip.compress(text) if compress else text)


def write_config(path, **changes):
    settings = {"input": "in", "bin_dir": BIN_DIR, "shards": SHARDS, "width": WIDTH,
                "widths": "", "motifs": "", "restarts": RESTARTS, "seed": SEED,
                "order": 1, "mode": "per_dataset", "compare": "[]"}
    settings.update(changes)
    with open(path, "w") as out:
        out.write(textwrap.dedent("""\
            input: {input}
            bin_dir: {bin_dir}
            shards: {shards}
            background: {{order: "{order}", mode: {mode}}}
            search: {{width: "{width}", widths: "{widths}", motifs: "{motifs}",
                      restarts: {restarts}, seed: {seed}, compare: {compare}}}
            threads: {{shard: 1, merge: 2}}
            """).format(**settings))


def snakemake(folder, *args, timeout=900, env=None):
    """Runs snakemake in the folder; the whole process group is killed on a time-out."""
    command = ["snakemake", "-s", SNAKEFILE, "--configfile", "config.yaml", *args]
    process = subprocess.Popen(command, cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, start_new_session=True,
                               env=env)
    try:
        output, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        raise AssertionError("snakemake timed out:\n" + output[-4000:])
    return process.returncode, output


def job_counts(output):
    """Jobs per rule from the 'Job stats' table of a run or dry run."""
    counts = {}
    table = output[output.index("Job stats:"):]
    for line in table.split("\n")[3:]:
        fields = line.split()
        if len(fields) < 2 or fields[0] == "total":
            break
        counts[fields[0]] = int(fields[1])
    return counts


def read(path, mode="r"):
    with open(path, mode) as handle:
        return handle.read()


def summary_rows(path):
    lines = read(path).splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[1:]]


# Every file of the merge that holds the motifs or their sites, with what marks one motif
# (motif id as {id}) in it.
EXPORTS = [("motifs.meme", "MOTIF {id}"), ("motifs.jaspar", ">{id}"), ("motifs.transfac", "{id}"),
           ("motifs.homer", "{id}"), ("sites.gff3", "{id}"), ("sites.bed", "{id}"),
           ("report.html", "{id}")]


def run_alone(fasta, folder, *options):
    """Plovane as one process running every restart, writing what the merge compares with."""
    os.makedirs(folder)
    done = subprocess.run(
        [os.path.join(BIN_DIR, "Plovane"), "--discover", "--no-early-stop", "-f", fasta, *options,
         "-S", str(SEED), "-r", str(RESTARTS), "--threads", "2",
         "-o", os.path.join(folder, "result.gff"), "-m", os.path.join(folder, "matrix.mat"),
         "--meme", os.path.join(folder, "motifs.meme")],
        capture_output=True, text=True, timeout=600)
    return done


class WorkflowRun(unittest.TestCase):
    """One run of the workflow, made by the subclass's setUpClass into cls.dir (with its
    status and output), shared by the subclass's tests."""

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def setUp(self):
        self.assertEqual(self.status, 0, self.output[-4000:])


class EndToEnd(WorkflowRun):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory()
        cls.dir = cls._dir.name
        make_inputs(os.path.join(cls.dir, "in"))
        write_config(os.path.join(cls.dir, "config.yaml"))
        cls.status, cls.output = snakemake(cls.dir, "--cores", "2")

    def test_summary_lists_every_data_set_and_which_found_the_same_motif(self):
        rows = [line.split("\t") for line in read(self.path("results", "summary.tsv")).splitlines()]
        self.assertEqual(rows[0][:3], ["dataset", "rank", "motif_id"])
        by_name = {row[0]: row for row in rows[1:]}
        self.assertEqual([row[0] for row in rows[1:]], ["plain", "setA", "setB"])
        self.assertEqual(by_name["plain"][2], "no motif found")
        for name, other in [("setA", "setB"), ("setB", "setA")]:
            row = dict(zip(rows[0], by_name[name]))
            self.assertEqual(row["rank"], "1")
            self.assertTrue(row["motif_id"].startswith("box_1_1_"), row)
            self.assertLess(float(row["evalue"]), 0.05)
            self.assertGreaterEqual(int(row["sites"]), 20)
            self.assertRegex(row["same_motif_as"], r"^%s:(0\.[6-9]\d|1\.00)$" % other)

    def test_split_search_gives_the_files_of_one_process(self):
        # Both planted sets (one read from gzip) and the one without a motif: the shards and
        # the merge must get the options of one search for the result to be that search's.
        for name, fasta in [("setA", "setA.fa"), ("setB", "setB.fasta.gz"), ("plain", "plain.fna")]:
            with self.subTest(name):
                folder = self.path("single", name)
                done = run_alone(self.path("in", fasta), folder,
                                 "-b", self.path("results", name, "background.bg"), "-w", str(WIDTH))
                self.assertEqual(done.returncode, 0, done.stderr)
                for output in ["result.gff", "matrix.mat", "motifs.meme"]:
                    self.assertEqual(read(self.path("results", name, output)),
                                     read(os.path.join(folder, output)), output)

    def test_exports_report_logos_and_a_log_per_job(self):
        for name in ["setA", "setB"]:
            results = self.path("results", name)
            self.assertIn("MOTIF box_1_1_", read(os.path.join(results, "motifs.meme")))
            self.assertTrue(read(os.path.join(results, "motifs.jaspar")).startswith(">box_1_1_"))
            self.assertIn("<html", read(os.path.join(results, "report.html")).lower())
            for export, mark in EXPORTS:
                self.assertIn(mark.format(id="box_1_1_"), read(os.path.join(results, export)), export)
            self.assertTrue(any(f.endswith(".svg") for f in os.listdir(os.path.join(results, "logos"))))
        logs = self.path("results", "logs")
        for name in ["plain", "setA", "setB"]:
            for log in [("background", name + ".log"), ("shard", name, "restarts_1-2.log"),
                        ("shard", name, "restarts_3-3.log"), ("merge", name + ".log")]:
                self.assertTrue(os.path.isfile(os.path.join(logs, *log)), log)
            self.assertIn("Restarts 1 to 2 of 3.", read(os.path.join(logs, "shard", name, "restarts_1-2.log")))
        self.assertIn("Motif 1: not significant", read(os.path.join(logs, "merge", "plain.log")))

    def test_a_finished_run_stays_finished_and_a_failed_job_is_rerun_alone(self):
        status, output = snakemake(self.dir, "--cores", "2", "-n")
        self.assertEqual(status, 0, output)
        self.assertIn("Nothing to be done", output)
        # What a failed merge of one data set leaves: none of its outputs and no table.
        lost = [self.path("results", "setB", f) for f in ["result.gff", "matrix.mat", "motifs.meme"]]
        lost.append(self.path("results", "summary.tsv"))  # put back last, as the newest
        kept = {path: read(path) for path in lost}
        for path in lost:
            os.remove(path)
        try:
            status, output = snakemake(self.dir, "--cores", "2", "-n")
            self.assertEqual(status, 0, output)
            self.assertEqual(job_counts(output), {"all": 1, "merge": 1, "summary": 1, "verdict": 1})
            self.assertIn("wildcards: dataset=setB", output)
        finally:
            for path, text in kept.items():
                with open(path, "w") as out:
                    out.write(text)


class SampleSheetEndToEnd(WorkflowRun):
    """A sheet without widths: a data set with two planted motifs searched against shuffled
    copies, one with a factor and a decoy searched against a control set that holds the decoy
    too; no background model given, so no Dunsoral job, and every motif Plovane finds."""

    SETS = {"two": ("tests/golden/planted_two_motifs.fa", ""),
            "factor": ("tests/data/factor_and_decoy.fa", "tests/data/decoy_control.fa")}

    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory()
        cls.dir = cls._dir.name
        with open(os.path.join(cls.dir, "sheet.tsv"), "w") as sheet:
            sheet.write("name\tfasta\tcontrol\n")
            for name, (fasta, control) in cls.SETS.items():
                sheet.write("%s\t%s\t%s\n" % (name, os.path.join(REPO, fasta),
                                               os.path.join(REPO, control) if control else ""))
        # A database naming the direct repeat, beside a motif unlike anything planted.
        with open(os.path.join(cls.dir, "known.jaspar"), "w") as known:
            known.write(">DR1.1\tDR1\n")
            for letter in "ACGT":
                known.write(" ".join("20" if c == letter else "1" for c in "AGGTCAAAGGTCA") + "\n")
            known.write(">POLYC.1\tpolyC\n")
            for letter in "ACGT":
                known.write(" ".join("20" if letter == "C" else "1" for _ in range(8)) + "\n")
        write_config(os.path.join(cls.dir, "config.yaml"), input="sheet.tsv", width="",
                     order="auto", compare="[known.jaspar]")
        cls.status, cls.output = snakemake(cls.dir, "--cores", "2")

    def test_every_motif_in_the_summary_each_at_its_own_width(self):
        self.assertEqual(job_counts(self.output),
                         {"all": 1, "summary": 1, "verdict": 1, "merge": 2, "shard": 4})
        rows = summary_rows(self.path("results", "summary.tsv"))
        two = [row for row in rows if row["dataset"] == "two"]
        self.assertEqual([row["rank"] for row in two], ["1", "2"], rows)
        # The 13-letter repeat and the 7-letter palindrome, each fitted.
        self.assertIn(two[0]["consensus"], ("TGACCTnTGACCT", "AGGTCAnAGGTCA"))
        # Named after the known motif it is (--compare), with its E-value.
        self.assertRegex(two[0]["best_match"], r"^DR1 \(DR1\.1\), E \d\.\d\de-\d\d$")
        self.assertLessEqual(len(two[1]["consensus"]), 9, two[1])
        for row in two:
            self.assertEqual(row["control"], "shuffled")
            self.assertLess(float(row["evalue"]), 0.05)
        # Against the control only the factor stands out, not the decoy they share.
        factor = [row for row in rows if row["dataset"] == "factor"]
        self.assertEqual(len(factor), 1, rows)
        self.assertIn(factor[0]["consensus"], ("ACGTTGCAGGTA", "TACCTGCAACGT"))
        self.assertEqual(factor[0]["control"], os.path.join(REPO, self.SETS["factor"][1]))

    def test_every_export_holds_every_motif(self):
        for row in summary_rows(self.path("results", "summary.tsv")):
            results = self.path("results", row["dataset"])
            for export, mark in EXPORTS:
                self.assertIn(mark.format(id=row["motif_id"]), read(os.path.join(results, export)),
                              (row["motif_id"], export))
        logos = os.listdir(self.path("results", "two", "logos"))
        self.assertGreaterEqual(len([f for f in logos if f.endswith(".svg")]), 2, logos)

    def test_split_search_gives_the_files_of_one_process(self):
        # Without -w and -b, and with the control set: the shards and the merge must get the
        # same of each for the merge to be the search of one process.
        for name, (fasta, control) in self.SETS.items():
            with self.subTest(name):
                folder = self.path("single", name)
                options = ["--control", os.path.join(REPO, control)] if control else []
                options += ["--compare", self.path("known.jaspar")]
                done = run_alone(os.path.join(REPO, fasta), folder, *options)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn("-b", done.args)
                for output in ["result.gff", "matrix.mat", "motifs.meme"]:
                    self.assertEqual(read(self.path("results", name, output)),
                                     read(os.path.join(folder, output)), output)
        self.assertFalse(os.path.exists(self.path("results", "two", "background.bg")))


class GenomeSheetEndToEnd(WorkflowRun):
    """A sheet whose data set is a peaks file and a genome in place of a FASTA file, beside a
    FASTA data set: the peaks' windows are cut from the genome and searched against a control
    drawn from it, with no Dunsoral job for them (Plovane estimates their background) while
    the FASTA data set gets its model; the sites are on the genome and the split search is
    the search of one process."""

    PLANTED = "GGGATTACCA"

    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory()
        cls.dir = cls._dir.name
        import random
        draw = random.Random(11)
        complement = {"A": "T", "C": "G", "G": "C", "T": "A"}
        genome = {name: [draw.choice("ACGT") for _ in range(length)]
                  for name, length in (("chrA", 30000), ("chrB", 20000))}
        peaks = []
        cls.planted = []
        for name, letters in genome.items():
            for number, summit in enumerate(range(1000, len(letters) - 1000, 1400)):
                site = cls.PLANTED if number % 2 == 0 else \
                    "".join(complement[c] for c in reversed(cls.PLANTED))
                start = summit - 15 + number % 11
                letters[start:start + len(site)] = list(site)
                cls.planted.append((name, start))
                peaks.append("%s\t%d\t%d\tp\t0\t%s\t5\t-1\t-1\t%d\n"
                             % (name, summit - 150, summit + 150, "+-"[number % 2], 150))
        with open(os.path.join(cls.dir, "genome.fa"), "w") as out:
            for name, letters in genome.items():
                text = "".join(letters)
                out.write(">%s\n" % name + "".join(text[k:k + 60] + "\n"
                                                    for k in range(0, len(text), 60)))
        with open(os.path.join(cls.dir, "peaks.narrowPeak"), "w") as out:
            out.write("".join(peaks))
        with open(os.path.join(cls.dir, "sheet.tsv"), "w") as sheet:
            sheet.write("name\tfasta\tpeaks\tgenome\n")
            sheet.write("peaks\t\tpeaks.narrowPeak\tgenome.fa\n")
            sheet.write("crp\t%s\t\t\n" % os.path.join(REPO, "examples", "crp0.fa"))
        write_config(os.path.join(cls.dir, "config.yaml"), input="sheet.tsv", width="",
                     order=1)
        cls.status, cls.output = snakemake(cls.dir, "--cores", "2")

    def test_the_peaks_are_cut_from_the_genome_and_searched_against_it(self):
        counts = job_counts(self.output)
        self.assertEqual(counts["background"], 1, counts)  # the FASTA data set's alone
        self.assertFalse(os.path.exists(self.path("results", "peaks", "background.bg")))
        rows = summary_rows(self.path("results", "summary.tsv"))
        found = [row for row in rows if row["dataset"] == "peaks"]
        self.assertGreaterEqual(len(found), 1, rows)
        self.assertIn(found[0]["consensus"], (self.PLANTED, "TGGTAATCCC"))
        self.assertIn("genome.fa", found[0]["control"])
        # The sites are on the genome: BED lines of its chromosomes, over the planted places.
        sites = [line.split("\t") for line in
                 read(self.path("results", "peaks", "sites.bed")).splitlines()
                 if line and not line.startswith("track")]
        covered = {(chrom, start) for chrom, start in self.planted
                   if any(s[0] == chrom and int(s[1]) < start + 10 and start < int(s[2])
                          for s in sites)}
        self.assertGreaterEqual(len(covered), len(self.planted) - 2)

    def test_split_search_gives_the_files_of_one_process(self):
        folder = self.path("single")
        os.makedirs(folder)
        done = subprocess.run(
            [os.path.join(BIN_DIR, "Plovane"), "--discover", "--no-early-stop",
             "--genome", self.path("genome.fa"), "--peaks", self.path("peaks.narrowPeak"),
             "-S", str(SEED), "-r", str(RESTARTS), "--threads", "2",
             "-o", os.path.join(folder, "result.gff"), "--bed", os.path.join(folder, "sites.bed")],
            capture_output=True, text=True, timeout=600, cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(self.path("results", "peaks", "sites.bed")),
                         read(os.path.join(folder, "sites.bed")))


def write_sheet(path, rows):
    with open(path, "w") as sheet:
        sheet.write("name\tfasta\twidth\tcontrol\n")
        for row in rows:
            sheet.write("\t".join(row) + "\n")


def tail_after(output, mark):
    """What a run printed after the last line holding mark."""
    return output[output.rindex(mark):]


class FailingDataSets(WorkflowRun):
    """Two good data sets beside six that fail in their own ways, run without -k: the good
    ones are searched to the end, the summary lists all eight, and the run fails naming each
    failed one with the reason."""

    # (data set, FASTA, width, control, the step that fails it, its reason)
    FAILING = [
        ("single", "in/one.fa", "", "", "shard (restarts 1-2)",
         "Error: Too few sequences in fasta file, there should be at least 2 sequences."),
        ("absent", "in/absent.fa", "", "", "sample sheet",
         "sheet.tsv line 4: no FASTA file 'in/absent.fa'"),
        ("bad_control", "in/setA.fa", "", "in/notes.txt", "shard (restarts 1-2)",
         "Error: the control set in/notes.txt holds no sequence."),
        # A truncated gzip file is read while the jobs are sized: it fails its data set alone.
        ("cut_control", "in/setA.fa", "", "in/cut.fa.gz", "shard (restarts 1-2)",
         "Error: cannot read in/cut.fa.gz: the gzip-compressed data end before their end mark"),
        ("too_wide", "in/setA.fa", "300", "", "shard (restarts 1-2)",
         "Error: motif length 300 is longer than every sequence"),
        ("unknown", "in/unknown.fa", "", "", "background",
         "Dunsoral: no known nucleotide (A, C, G or T) in fastaFile:in/unknown.fa"),
    ]
    GOOD = [("setA", "in/setA.fa", "", ""), ("setB", "in/setB.fasta.gz", "", "")]

    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory()
        cls.dir = cls._dir.name
        make_inputs(os.path.join(cls.dir, "in"))
        first = read(os.path.join(cls.dir, "in", "setA.fa")).split(">")[1]
        for name, text in [("one.fa", ">" + first), ("notes.txt", "not a FASTA file\n"),
                           ("unknown.fa", ">n1\n" + "N" * 150 + "\n>n2\n" + "N" * 150 + "\n")]:
            with open(os.path.join(cls.dir, "in", name), "w") as out:
                out.write(text)
        packed = gzip.compress(read(os.path.join(cls.dir, "in", "setA.fa")).encode())
        with open(os.path.join(cls.dir, "in", "cut.fa.gz"), "wb") as out:
            out.write(packed[:len(packed) // 2])
        rows = [cls.GOOD[0]] + [f[:4] for f in cls.FAILING[:2]] + [cls.GOOD[1]] + \
            [f[:4] for f in cls.FAILING[2:]]
        cls.order = [row[0] for row in rows]
        write_sheet(os.path.join(cls.dir, "sheet.tsv"), rows)
        write_config(os.path.join(cls.dir, "config.yaml"), input="sheet.tsv")
        cls.status, cls.output = snakemake(cls.dir, "--cores", "2")

    def setUp(self):
        self.assertNotEqual(self.status, 0, self.output[-4000:])

    def test_summary_lists_every_data_set_with_why_the_failed_ones_failed(self):
        rows = summary_rows(self.path("results", "summary.tsv"))
        self.assertEqual([row["dataset"] for row in rows], self.order)
        by_name = {row["dataset"]: row for row in rows}
        for name, _, _, _, step, reason in self.FAILING:
            with self.subTest(name):
                row = by_name[name]
                self.assertEqual((row["motif_id"], row["sites"]), ("failed", "0"))
                self.assertTrue(row["failure"].startswith("%s: %s" % (step, reason)),
                                row["failure"])
                if step != "sample sheet":  # the log of the step that failed is named
                    log = re.search(r"\(see (\S+)\)$", row["failure"]).group(1)
                    self.assertIn(reason[-30:], read(self.path(log)))
        # The good data sets are compared with each other as ever.
        for name, other in [("setA", "setB"), ("setB", "setA")]:
            self.assertTrue(by_name[name]["motif_id"].startswith("box_1_1_"), by_name[name])
            self.assertEqual(by_name[name]["failure"], "-")
            self.assertRegex(by_name[name]["same_motif_as"], r"^%s:" % other)

    def test_the_run_ends_naming_each_failed_data_set_and_why(self):
        end = tail_after(self.output, "localrule verdict:")
        self.assertIn("Error: 6 of 8 data sets failed", end)
        for name, _, _, _, step, reason in self.FAILING:
            self.assertIn("  %s: %s: %s" % (name, step, reason), end)
        self.assertIn("Error in rule verdict", end)
        self.assertFalse(os.path.exists(self.path("results", "logs", "verdict.txt")))

    def test_the_good_data_sets_are_complete(self):
        for name in ["setA", "setB"]:
            results = self.path("results", name)
            files = EXPORTS + [("result.gff", "#id: {id}"), ("matrix.mat", "#ID = {id}")]
            for export, mark in files:
                text = read(os.path.join(results, export))
                self.assertIn(mark.format(id="box_1_1_"), text, (name, export))
            logos = os.listdir(os.path.join(results, "logos"))
            self.assertTrue(any(f.endswith(".svg") for f in logos), logos)

    def test_the_next_run_searches_the_failed_data_sets_again(self):
        # The failure records are gone once the run has ended; the models built before a
        # search failed are kept, the one Dunsoral refused is not.
        status, output = snakemake(self.dir, "--cores", "2", "-n")
        self.assertEqual(status, 0, output)
        self.assertEqual(job_counts(output), {"all": 1, "background": 1, "shard": 10, "merge": 5,
                                              "summary": 1, "verdict": 1})
        for name in ["setA", "setB"]:
            self.assertNotIn("dataset=%s" % name, output)
        # Mended (a data set with enough sequences, the others left out), a run completes,
        # searching only what changed.
        mended = os.path.join(self.dir, "mended")
        shutil.copytree(self.dir, mended, ignore=shutil.ignore_patterns("mended"))
        shutil.copyfile(os.path.join(mended, "in", "plain.fna"),
                        os.path.join(mended, "in", "one.fa"))
        write_sheet(os.path.join(mended, "sheet.tsv"), self.GOOD + [self.FAILING[0][:4]])
        status, output = snakemake(mended, "--cores", "2")
        self.assertEqual(status, 0, output[-4000:])
        self.assertEqual(job_counts(output), {"all": 1, "background": 1, "shard": 2, "merge": 1,
                                              "summary": 1, "verdict": 1})
        rows = summary_rows(os.path.join(mended, "results", "summary.tsv"))
        self.assertEqual([(row["dataset"], row["motif_id"]) for row in rows][-1],
                         ("single", "no motif found"))
        self.assertIn("3 data sets searched, none failed",
                      read(os.path.join(mended, "results", "logs", "verdict.txt")))


class KilledJob(WorkflowRun):
    """A search killed (as for lack of memory) is a failed job, not a verdict on its data set:
    with -k the other data set is searched, the summary is written when the run ends and names
    the stopped step, and the next run searches the data set again."""

    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory()
        cls.dir = cls._dir.name
        make_inputs(os.path.join(cls.dir, "in"))
        shutil.copyfile(os.path.join(cls.dir, "in", "setA.fa"),
                        os.path.join(cls.dir, "in", "doomed.fa"))
        # Plovane as ever, except that it is killed on the data set named doomed.
        programs = os.path.join(cls.dir, "bin")
        os.makedirs(programs)
        with open(os.path.join(programs, "Plovane"), "w") as out:
            out.write('#!/bin/bash\ncase "$*" in *doomed*) kill -9 $$ ;; esac\nexec %s "$@"\n'
                      % shlex.quote(os.path.join(BIN_DIR, "Plovane")))
        os.chmod(os.path.join(programs, "Plovane"), 0o755)
        os.symlink(os.path.join(BIN_DIR, "Dunsoral"), os.path.join(programs, "Dunsoral"))
        write_sheet(os.path.join(cls.dir, "sheet.tsv"),
                    [("doomed", "in/doomed.fa", "", ""), ("setA", "in/setA.fa", "", "")])
        write_config(os.path.join(cls.dir, "config.yaml"), input="sheet.tsv", bin_dir=programs)
        cls.status, cls.output = snakemake(cls.dir, "--cores", "2", "--keep-going")

    def setUp(self):
        self.assertNotEqual(self.status, 0, self.output[-4000:])

    def test_the_summary_names_the_stopped_step_and_the_next_run_searches_it_again(self):
        rows = summary_rows(self.path("results", "summary.tsv"))
        self.assertEqual([(row["dataset"], row["motif_id"][:8]) for row in rows],
                         [("doomed", "failed"), ("setA", "box_1_1_")])
        why = ("shard (restarts 1-2): did not finish: Error: the program was stopped by signal 9 "
               "(SIGKILL) (see results/logs/shard/doomed/restarts_1-2.log)")
        self.assertEqual(rows[0]["failure"], why)
        end = tail_after(self.output, "Exiting because a job execution failed")
        self.assertIn("Error: 1 of 2 data sets failed", end)
        self.assertIn("  doomed: " + why, end)
        status, output = snakemake(self.dir, "--cores", "2", "-n")
        self.assertEqual(status, 0, output)
        self.assertEqual(job_counts(output), {"all": 1, "shard": 2, "merge": 1, "summary": 1,
                                              "verdict": 1})


class SlurmProfile(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name
        make_inputs(os.path.join(self.dir, "in"))

    def tearDown(self):
        self._dir.cleanup()

    def test_dry_run_plans_every_job(self):
        cases = [
            ("a model per data set", {}, {"background": 3}),
            ("one model for all", {"mode": "shared"}, {"shared_background": 1}),
            ("four shards of three restarts", {"shards": 4}, {"background": 3}),
        ]
        for what, changes, models in cases:
            with self.subTest(what):
                write_config(os.path.join(self.dir, "config.yaml"), **changes)
                status, output = snakemake(self.dir, "--profile", PROFILE, "-n")
                self.assertEqual(status, 0, output)
                shards = min(changes.get("shards", SHARDS), RESTARTS)
                expected = {"all": 1, "summary": 1, "verdict": 1, "merge": 3, "shard": 3 * shards,
                            **models}
                self.assertEqual(job_counts(output), expected)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "results")))

    def test_dry_run_passes_widths_motifs_and_background_to_the_right_jobs(self):
        # Shards hold the first motif's restarts only: -n goes to the merge alone, while both
        # must get the same width options and the same -b (or none).
        cases = [
            ("one width for all", {}, ["-w 12"], ["-w 12"], ["-n ", "--width"]),
            ("widths fitted in a range, at most two motifs",
             {"width": "", "widths": "8-14", "motifs": 2},
             ["--width 8-14"], ["--width 8-14", "-n 2"], ["-w ", "-n "]),
            ("widths fitted in Plovane's own range", {"width": ""}, [], [], ["-w ", "--width", "-n "]),
            ("the background estimated by Plovane", {"order": "auto"}, [], [], ["-b ", "-n "]),
        ]
        for what, changes, in_both, in_merge, in_no_shard in cases:
            with self.subTest(what):
                write_config(os.path.join(self.dir, "config.yaml"), **changes)
                status, output = snakemake(self.dir, "--profile", PROFILE, "-n")
                self.assertEqual(status, 0, output)
                commands = [line for line in output.splitlines() if "Plovane" in line]
                shards = [c for c in commands if "--restart-range" in c]
                merges = [c for c in commands if "--merge" in c]
                self.assertEqual((len(shards), len(merges)), (3 * SHARDS, 3), output)
                for command in shards + merges:
                    for option in in_both:
                        self.assertIn(" %s " % option, command)
                    self.assertEqual(" -b " in command, changes.get("order") != "auto", command)
                for command in merges:
                    for option in in_merge:
                        self.assertIn(" %s " % option, command)
                for command in shards:
                    for option in in_no_shard:
                        self.assertNotIn(" " + option, command)
                self.assertEqual("background" in job_counts(output), changes.get("order") != "auto")

    def test_submissions_ask_for_the_estimates_and_a_job_out_of_memory_is_retried(self):
        # One data set; sbatch runs each job at once and keeps its state for sacct, except
        # the first submission of a shard, which the stand-in reports out of memory.
        os.remove(os.path.join(self.dir, "in", "setB.fasta.gz"))
        os.remove(os.path.join(self.dir, "in", "plain.fna"))
        write_config(os.path.join(self.dir, "config.yaml"))
        fake = os.path.join(self.dir, "fake-slurm")
        os.makedirs(fake)
        with open(os.path.join(fake, "sbatch"), "w") as out:
            out.write(textwrap.dedent("""\
                #!/bin/bash
                # Stand-in for sbatch --parsable: checks the options' forms, runs the job
                # script (the last argument) and records its state for the sacct stand-in.
                state=$FAKE_SLURM_STATE
                n=$(( $(cat "$state/count" 2>/dev/null || echo 0) + 1 )); echo $n > "$state/count"
                echo "$*" >> "$state/submissions"
                output=
                for a in "$@"; do
                  case $a in
                    --mem=*) [[ ${a#--mem=} =~ ^[0-9]+M$ ]] || { echo "bad $a" >&2; exit 1; } ;;
                    --time=*|--cpus-per-task=*) [[ ${a#*=} =~ ^[0-9]+$ ]] || { echo "bad $a" >&2; exit 1; } ;;
                    --output=*) output=${a#--output=} ;;
                  esac
                done
                output=${output//%j/$n}
                [ -d "$(dirname "$output")" ] || { echo "no folder for $output" >&2; exit 1; }
                if [[ "$*" == *"--job-name=motifs.shard."* && ! -e "$state/ran-out" ]]; then
                  touch "$state/ran-out"; echo "oom-kill event" > "$output"; echo OUT_OF_MEMORY > "$state/$n"
                elif bash "${@: -1}" > "$output" 2>&1; then echo COMPLETED > "$state/$n"
                else echo FAILED > "$state/$n"; fi
                echo $n
                """))
        with open(os.path.join(fake, "sacct"), "w") as out:
            out.write('#!/bin/bash\n# sacct -j ID -X -n -P -o State\ncat "$FAKE_SLURM_STATE/$2"\n')
        for tool in ("sbatch", "sacct"):
            os.chmod(os.path.join(fake, tool), 0o755)
        state = os.path.join(self.dir, "state")
        os.makedirs(state)
        # CI=true: Snakemake checks the jobs every second instead of every ten.
        env = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"], FAKE_SLURM_STATE=state,
                   CI="true")
        status, output = snakemake(self.dir, "--profile", PROFILE,
                                   "--max-status-checks-per-second", "20", env=env)
        self.assertEqual(status, 0, output[-4000:])

        submissions = read(os.path.join(state, "submissions")).splitlines()
        asked = {}
        for line in submissions:
            name = re.search(r"--job-name=(\S+)", line).group(1)
            figures = tuple(int(re.search(option + r"=(\d+)", line).group(1))
                            for option in ("--cpus-per-task", "--mem", "--time"))
            asked.setdefault(name, []).append(figures)
        first, second = "motifs.shard.dataset=setA,first=1,last=2", "motifs.shard.dataset=setA,first=3,last=3"
        self.assertEqual(sorted(asked), ["motifs.background.dataset=setA",
                                         "motifs.merge.dataset=setA", first, second])
        # The shard that ran out is asked again with twice the memory and time.
        retried = first if len(asked[first]) == 2 else second
        (cpus, mem, time), again = asked[retried]
        self.assertEqual(again, (cpus, 2 * mem, 2 * time))
        self.assertEqual(cpus, 1)
        self.assertEqual(asked["motifs.merge.dataset=setA"][0][0], 2)  # threads.merge
        self.assertEqual(len(submissions), 5)
        slurm_logs = os.path.join(self.dir, "results", "logs", "slurm")
        self.assertEqual(sorted(os.listdir(slurm_logs)), ["background", "merge", "shard"])
        self.assertEqual(len(os.listdir(os.path.join(slurm_logs, "shard"))), 3)
        self.assertIn("setA\t1\tbox_1_1_", read(os.path.join(self.dir, "results", "summary.tsv")))


if __name__ == "__main__":
    if shutil.which("snakemake") is None:
        print("snakemake is not installed: skipped")
        sys.exit(77)
    unittest.main()
