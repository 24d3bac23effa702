#!/usr/bin/env python3
"""The workflow's helper scripts on small fixtures: reading data sets, splitting restarts,
sizing jobs, joining FASTA files, running a step and recording why it failed, the summary
table with its motif comparison and failed data sets, and the SLURM status command."""

import gzip
import io
import math
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPTS = os.path.join(REPO, "workflow", "scripts")
BIN_DIR = os.path.abspath(os.environ.get("VELDARINE_BIN_DIR", os.path.join(REPO, "build", "bin")))
sys.path.insert(0, SCRIPTS)
sys.path.insert(0, os.path.join(REPO, "workflow", "profiles", "slurm"))

import datasets  # noqa: E402
import status  # noqa: E402
import step  # noqa: E402
import summary  # noqa: E402


def write(path, text, compress=False):
    data = text.encode()
    with open(path, "wb") as out:
        out.write(gzip.compress(data) if compress else data)
    return path


class Scratch(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name
        self._cwd = os.getcwd()
        os.chdir(self.dir)  # sample sheet paths are relative to the working folder

    def tearDown(self):
        os.chdir(self._cwd)
        self._dir.cleanup()


class ReadingDataSets(Scratch):
    def test_sample_sheets_with_and_without_widths_and_controls(self):
        write("a.fa", ">s\nACGT\n")
        write("b.fa.gz", ">s\nACGT\n", compress=True)
        write("c.fa.gz", ">c\nTTTT\n", compress=True)
        cases = [
            # (what, sheet, default width, expected (name, fasta, width, control) per row)
            ("header, comments, a width left out", "name\tfasta\twidth\n# a comment\n\n"
             "A_1\ta.fa\t12\nb.2\tb.fa.gz\n", 8, [("A_1", "a.fa", 12, None), ("b.2", "b.fa.gz", 8, None)]),
            ("no width anywhere: the search fits it", "x\ta.fa\ny\tb.fa.gz\n", None,
             [("x", "a.fa", None, None), ("y", "b.fa.gz", None, None)]),
            ("blank width cells", "name\tfasta\twidth\nx\ta.fa\t\ny\tb.fa.gz\t 9 \n", None,
             [("x", "a.fa", None, None), ("y", "b.fa.gz", 9, None)]),
            ("a control column, no width column", "name\tfasta\tcontrol\nx\ta.fa\tc.fa.gz\n"
             "y\tb.fa.gz\t\nz\ta.fa\n", None,
             [("x", "a.fa", None, "c.fa.gz"), ("y", "b.fa.gz", None, None), ("z", "a.fa", None, None)]),
            ("columns in another order", "Name\tControl\twidth\tfasta\nx\tc.fa.gz\t\ta.fa\n", 10,
             [("x", "a.fa", 10, "c.fa.gz")]),
            ("no header: the fourth field is the control", "x\ta.fa\t\tc.fa.gz\ny\ta.fa\t7\n", None,
             [("x", "a.fa", None, "c.fa.gz"), ("y", "a.fa", 7, None)]),
            # A spreadsheet's byte-order mark is no part of the header's first field.
            ("a UTF-8 byte-order mark before the header", "\ufeffname\tfasta\twidth\nx\ta.fa\t9\n",
             None, [("x", "a.fa", 9, None)]),
            ("a UTF-8 byte-order mark before the first data set", "\ufeffx\ta.fa\n", None,
             [("x", "a.fa", None, None)]),
        ]
        for what, text, default_width, expected in cases:
            with self.subTest(what):
                write("sheet.tsv", text)
                found = datasets.read_datasets("sheet.tsv", default_width)
                self.assertEqual([(d.name, d.fasta, d.width, d.control) for d in found], expected)

    def test_faulty_sample_sheets_are_refused_naming_the_line(self):
        write("a.fa", ">s\nACGT\n")
        cases = [
            ("a name with a blank", "x y\ta.fa\n", "line 1: the data set name 'x y'"),
            ("a name that is a folder path", "../x\ta.fa\n", "the data set name '../x'"),
            ("a name starting with '_'", "_x\ta.fa\n", "the data set name '_x'"),
            ("a reserved name", "logs\ta.fa\n", "taken by the workflow's own outputs"),
            ("a name used twice", "x\ta.fa\n\nx\ta.fa\n", "line 3: the data set name 'x' is "
                                                          "used on line 1 already"),
            ("a width too small", "x\ta.fa\t1\n", "the motif width '1'"),
            ("a width that is no number", "x\ta.fa\twide\n", "the motif width 'wide'"),
            ("spaces instead of tabs", "x a.fa\n", "line 1: expected 2 to 4 tab-separated"),
            ("more fields than the header names", "name\tfasta\nx\ta.fa\t12\n",
             "line 2: expected 2 to 2 tab-separated"),
            ("an unknown column", "name\tfasta\tdepth\n", "line 1: unknown column 'depth'"),
            ("a header without the FASTA column", "name\twidth\n", "names no 'fasta' column"),
            ("a column named twice", "name\tfasta\twidth\tWidth\n", "'width' is named twice"),
            ("no data set at all", "name\tfasta\n# nothing\n", "lists no data set"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                write("sheet.tsv", text)
                with self.assertRaises(datasets.DatasetError) as caught:
                    datasets.read_datasets("sheet.tsv", 8)
                self.assertIn(message, str(caught.exception))

    def test_peaks_and_a_genome_in_place_of_a_fasta_file(self):
        write("a.fa", ">s\nACGT\n")
        write("g.fa", ">chr1\nACGTACGT\n")
        write("p.bed", "chr1\t0\t4\n")
        write("sheet.tsv", "name\tfasta\tpeaks\tgenome\tcontrol\nx\ta.fa\t\t\t\n"
                           "y\t\tp.bed\tg.fa\t\nz\t\tp.bed\tnone.fa\t\n")
        found = datasets.read_datasets("sheet.tsv", None)
        self.assertEqual([(d.name, d.input_words(), d.inputs(), d.missing) for d in found], [
            ("x", ["-f", "a.fa"], ["a.fa"], None),
            ("y", ["--genome", "g.fa", "--peaks", "p.bed"], ["g.fa", "p.bed"], None),
            ("z", ["--genome", "none.fa", "--peaks", "p.bed"], ["none.fa", "p.bed"],
             "sheet.tsv line 4: no genome FASTA file 'none.fa'")])
        # Without a fasta column at all.
        write("sheet.tsv", "name\tpeaks\tgenome\ny\tp.bed\tg.fa\n")
        self.assertEqual(datasets.read_datasets("sheet.tsv", None)[0].input_words(),
                         ["--genome", "g.fa", "--peaks", "p.bed"])
        self.assertEqual(datasets.estimate_command("P", ["--genome", "g.fa", "--peaks", "p.bed"],
                                                   ["-w", "8"], 2),
                         ["P", "--discover", "--genome", "g.fa", "--peaks", "p.bed", "-w", "8",
                          "--threads", "2", "--estimate"])
        for what, text, message in [
                ("a FASTA file and peaks", "name\tfasta\tpeaks\tgenome\nx\ta.fa\tp.bed\tg.fa\n",
                 "line 2: the data set 'x' gives a FASTA file and peaks"),
                ("peaks without a genome", "name\tfasta\tpeaks\tgenome\nx\t\tp.bed\t\n",
                 "line 2: the data set 'x' gives peaks alone"),
                ("a peaks column without a genome column", "name\tpeaks\nx\tp.bed\n",
                 "line 1: the header names one of 'peaks' and 'genome'")]:
            with self.subTest(what):
                write("sheet.tsv", text)
                with self.assertRaises(datasets.DatasetError) as caught:
                    datasets.read_datasets("sheet.tsv", None)
                self.assertIn(message, str(caught.exception))

    def test_a_missing_file_fails_its_data_set_alone(self):
        # Listed with why, in its place, so that the others are searched and the summary
        # names it; the rest of the sheet is still checked as a whole.
        write("a.fa", ">s\nACGT\n")
        write("sheet.tsv", "name\tfasta\tcontrol\nx\tmissing.fa\t\ny\ta.fa\t\n"
                           "z\ta.fa\tnone.fa\nw\tmissing.fa\tnone.fa\n")
        found = datasets.read_datasets("sheet.tsv", 8)
        self.assertEqual([(d.name, d.missing) for d in found], [
            ("x", "sheet.tsv line 2: no FASTA file 'missing.fa'"),
            ("y", None),
            ("z", "sheet.tsv line 4: no control FASTA file 'none.fa'"),
            ("w", "sheet.tsv line 5: no FASTA file 'missing.fa'")])
        write("sheet.tsv", "x\tmissing.fa\nx\ta.fa\n")
        with self.assertRaises(datasets.DatasetError) as caught:
            datasets.read_datasets("sheet.tsv", 8)
        self.assertIn("line 2: the data set name 'x' is used on line 1 already", str(caught.exception))

    def test_folder_of_fasta_files(self):
        os.mkdir("in")
        for name in ["b.fasta.gz", "a.fa", "c.FNA", "notes.txt", "a.fa.fai", ".hidden.fa"]:
            write(os.path.join("in", name), ">s\nACGT\n", compress=name.endswith(".gz"))
        os.mkdir(os.path.join("in", "sub.fa"))  # a folder is no data set
        found = datasets.read_datasets("in", 10)
        self.assertEqual([(d.name, d.fasta, d.width, d.control) for d in found],
                         [("a", "in/a.fa", 10, None), ("b", "in/b.fasta.gz", 10, None),
                          ("c", "in/c.FNA", 10, None)])

    def test_faulty_folders_are_refused(self):
        cases = [
            ("two files of one name", ["x.fa", "x.fa.gz"], "would both be the data set 'x'"),
            ("a file name that is no data set name", ["my set.fa"], "'my set'"),
            ("no FASTA file", ["readme.txt"], "no FASTA file"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                folder = what.replace(" ", "_")
                os.mkdir(folder)
                for name in files:
                    write(os.path.join(folder, name), ">s\nACGT\n")
                with self.assertRaises(datasets.DatasetError) as caught:
                    datasets.read_datasets(folder, 8)
                self.assertIn(message, str(caught.exception))
        with self.assertRaises(datasets.DatasetError) as caught:
            datasets.read_datasets("nowhere.tsv", 8)
        self.assertIn("neither a sample sheet nor a folder", str(caught.exception))


class CommandWords(unittest.TestCase):
    def test_further_options_are_words_never_shell_text(self):
        cases = [
            ("", []),
            ("-p 0.3 -M 2", ["-p", "0.3", "-M", "2"]),
            ("-p 0.3; touch INJECTED; echo", ["-p", "0.3;", "touch", "INJECTED;", "echo"]),
            ("-p 0.3 # a note", ["-p", "0.3", "#", "a", "note"]),
            ("--html 'my report.html'", ["--html", "my report.html"]),
            ("$(touch INJECTED)", ["$(touch", "INJECTED)"]),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                self.assertEqual(datasets.extra_words(text), words)
        with self.assertRaises(datasets.DatasetError):
            datasets.extra_words("-p 'unclosed")

    def test_a_path_starting_with_a_dash_stays_a_file(self):
        self.assertEqual(datasets.operand("-"), "./-")
        self.assertEqual(datasets.operand("-w.fa"), "./-w.fa")
        self.assertEqual(datasets.operand("peaks.fa"), "peaks.fa")


class SizingJobs(Scratch):
    def test_restarts_split_evenly_over_shards(self):
        cases = [(8, 1, [(1, 8)]), (8, 2, [(1, 4), (5, 8)]), (8, 3, [(1, 3), (4, 6), (7, 8)]),
                 (3, 2, [(1, 2), (3, 3)]), (3, 5, [(1, 1), (2, 2), (3, 3)]), (1, 4, [(1, 1)])]
        for restarts, shards, ranges in cases:
            with self.subTest(restarts=restarts, shards=shards):
                self.assertEqual(datasets.split_restarts(restarts, shards), ranges)

    def test_a_long_sequence_asks_for_the_time_plovane_estimates(self):
        # Short sequences are timed by their letters; a long one, whose copy numbers cost far
        # more than its letters, by Plovane's estimate when that is longer.
        cases = [
            # (letters, attempt, Plovane's minutes, minutes asked)
            (1000000, 1, 0.4, 12), (1000000, 2, 0.4, 24), (50001000, 1, 250.3, 261),
            (50001000, 2, 250.3, 522),
        ]
        for letters, attempt, estimate, minutes in cases:
            with self.subTest(letters=letters, attempt=attempt):
                self.assertEqual(datasets.runtime_minutes(letters, 10, 2, attempt, estimate),
                                 minutes)

    def test_a_job_is_sized_by_the_figures_plovane_estimates_else_by_the_fixed_ones(self):
        self.assertEqual(datasets.memory_mb(3 * 2**20 + 1, 256, 2**20), 256 + 5)
        self.assertEqual(datasets.memory_mb(3 * 2**20 + 1, 256, 2**20, attempt=2), 2 * 261)
        self.assertEqual(datasets.memory_mb(0, 256, 0), 256)
        parsed = datasets.parse_estimate("memory_bytes\t97695565\nminutes\t0.0166017997\n"
                                         "letters\t1890\n")
        self.assertEqual((parsed.memory_bytes, parsed.minutes, parsed.letters),
                         (97695565, 0.0166017997, 1890))
        for text in ["", "memory_bytes\t12\nminutes\t1\n", "memory_bytes\tmany\n"
                     "minutes\t1\nletters\t2\n", "Error: cannot open x.fa\n"]:
            with self.subTest(text=text):
                self.assertIsNone(datasets.parse_estimate(text))
        self.assertIsNone(datasets.ask_estimate([os.path.join(self.dir, "no-such-program")]))


class AskingPlovane(Scratch):
    """The figures a job asks for are the ones Plovane itself prints (--estimate)."""

    def setUp(self):
        super().setUp()
        self.plovane = os.path.join(BIN_DIR, "Plovane")
        if not os.access(self.plovane, os.X_OK):
            self.skipTest("no Plovane in %s (set VELDARINE_BIN_DIR)" % BIN_DIR)

    def ask(self, path, options=(), threads=1):
        return datasets.ask_estimate(
            datasets.estimate_command(self.plovane, path, list(options), threads))

    def test_a_gzip_file_is_sized_by_its_letters_not_its_bytes(self):
        letters = 200000
        text = ">s\n" + "ACGT" * (letters // 4) + "\n>t\nACGT\n"
        plain = write("plain.fa", text)
        packed = write("packed.txt", text, compress=True)  # known by its bytes, not its name
        self.assertLess(os.path.getsize(packed), len(text) / 50)
        figures = [self.ask(p, ["-w", "10"]) for p in (plain, packed)]
        self.assertEqual(figures[0].letters, letters + 4)
        self.assertEqual(repr(figures[0]), repr(figures[1]))
        # Memory follows the letters, so the compressed file asks for as much as the plain.
        self.assertGreater(datasets.memory_mb(figures[0].memory_bytes, 256, 0), 256 + 20)

    def test_a_long_sequence_is_estimated_to_take_hours(self):
        genome = write("genome.fa", ">chr\n" + "ACGTTGCA" * 6250000 + "\n>s\nACGT\n")
        figures = self.ask(genome, ["-w", "30"])
        self.assertEqual(figures.letters, 50000004)
        self.assertGreater(figures.minutes, 200)
        self.assertGreater(datasets.runtime_minutes(figures.letters, 10, 2, 1, figures.minutes),
                           10 + 2 * 50)

    def test_a_file_that_cannot_be_read_gets_no_estimate(self):
        whole = gzip.compress(b">a\nACGTACGTAC\n>b\nACGTTGCA\n" * 2000)
        with open("cut.fa.gz", "wb") as out:
            out.write(whole[: len(whole) // 2])
        for path in ["cut.fa.gz", "absent.fa", self.dir]:
            with self.subTest(path=path):
                self.assertIsNone(self.ask(path))

    def test_the_memory_and_time_of_a_job_are_the_figures_plovane_estimates(self):
        rng = random.Random(5)

        def fasta(name, lengths, compress=False):
            text = "".join(">s%d\n%s\n" % (i, "".join(rng.choice("ACGT") for _ in range(n)))
                           for i, n in enumerate(lengths))
            return write(name, text, compress)

        fasta("few.fa", [60, 70, 80])
        fasta("folds.fa", [100] * 20)
        fasta("many.fa.gz", [80] * 60, compress=True)
        fasta("long.fa", [3000] + [80] * 59)
        fasta("control.fa.gz", [100] * 30 + [2500], compress=True)
        cases = [
            # (what, input, options of the job, threads)
            ("under five sequences", "few.fa", ["-w", "8", "-r", "1"], 1),
            ("five folds, widths searched", "folds.fa", ["--width", "6-14", "-r", "2"], 3),
            ("one held out, input strand, gzip", "many.fa.gz", ["-w", "10", "-s", "0", "-r", "1"],
             2),
            ("a long sequence, a control set", "long.fa",
             ["-w", "9", "-r", "1", "--control", "control.fa.gz"], 2),
            ("Plovane's own widths", "long.fa", ["-r", "3"], 4),
        ]
        for what, path, options, threads in cases:
            with self.subTest(what):
                figures = self.ask(path, options + ["-S", "1"], threads)
                self.assertIsNotNone(figures)
                command = [self.plovane, "--discover", "--verbose", "-f", path, "-n", "1", "-S",
                           "1", "-o", "out.gff", "--threads", str(threads)] + options
                run = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr[-2000:])
                # The last estimate is the search's: with a control set, the first covers the
                # input alone.
                printed = re.findall(r"Memory: about (\d+) bytes for (\d+) letters", run.stderr)
                self.assertTrue(printed, run.stderr[-2000:])
                self.assertEqual((int(printed[-1][0]), int(printed[-1][1])),
                                 (figures.memory_bytes, figures.letters))
                # And the time the job asks for: the same estimate, to the 9 digits printed.
                minutes = re.findall(r"Time: about (\S+) minutes", run.stderr)
                self.assertEqual(len(minutes), 1, run.stderr[-2000:])
                self.assertEqual(minutes[0], "%.9g" % figures.minutes)


def word_matrix(word, held=0.85):
    """The matrix of a word: its letter held at `held`, the other three sharing the rest.
    Two such columns correlate 1 when their letters agree and exactly -1/3 otherwise."""
    rows = []
    for letter in word:
        row = [(1 - held) / 3] * 4
        row["ACGT".index(letter)] = held
        rows.append(row)
    return rows


class ComparingMotifs(unittest.TestCase):
    def test_similarity_against_hand_worked_values(self):
        motif = word_matrix("TTGACGGCAT")
        uniform = [[0.25] * 4] * 10
        cases = [
            ("itself", motif, 1.0),
            ("its reverse complement", word_matrix("ATGCCGTCAA"), 1.0),
            ("a weaker copy", word_matrix("TTGACGGCAT", 0.4), 1.0),
            # Shifted by two: the eight facing columns agree, over the longer width of 10.
            ("two letters out of register", word_matrix("ACTTGACGGC"), 0.8),
            # The best facing of a 3-letter matrix: 3 agreeing columns over 10, not over 3.
            ("a short piece of it", word_matrix("GAC"), 0.3),
            # Columns without preference correlate with nothing.
            ("no preference anywhere", uniform, 0.0),
        ]
        for what, other, expected in cases:
            with self.subTest(what):
                self.assertAlmostEqual(summary.motif_similarity(motif, other), expected, places=9)

    def test_at_least_half_the_columns_must_face(self):
        # Of two 5-letter matrices at least 3 columns face each other. "GTCAC" ends in "AC",
        # which would face the start of "ACCCC" with 2 agreeing columns: 2/5. Allowed is the
        # best facing of 3 to 5 columns: "TCAC" against "ACCC", 2 agreeing and 2 not,
        # (2 - 2/3) / 5 (the other strand, "GGGGT", does no better).
        self.assertAlmostEqual(
            summary.motif_similarity(word_matrix("GTCAC"), word_matrix("ACCCC")), 4 / 15)


class SummaryTable(Scratch):
    GFF_HEAD = "#Veldarine GFF File\n"

    @staticmethod
    def comment(identifier, consensus, sites, sequences, evalue, control, match=None):
        return ("#id: %s\tconsensus: %s\tsequences: %d\tinstances: %d\tcs: 0.75\tic: 0.76\t"
                "ll: 71.98\tE: %s\tsupport: 3/5\tfdr: 0.163\tthreshold: posterior>=0.70\t"
                "control: %s%s\n" % (identifier, consensus, sequences, sites, evalue, control,
                                     "\tbest match: " + match if match else ""))

    @staticmethod
    def matrix_block(identifier, rows):
        text = "#ID = %s\n#Score = 71.98\n#W = %d\n#Consensus = x\n" % (identifier, len(rows))
        for row in rows:
            text += "".join("%g\t" % v for v in row) + "\n"
        return text + "\n"

    def dataset(self, name, motifs, control="shuffled", match=None):
        """A result and matrix file holding (identifier, word) motifs; match, when given, is
        the best match of the first."""
        gff = self.GFF_HEAD
        mat = "#Veldarine Motif Model\n#\n"
        for k, (identifier, word) in enumerate(motifs):
            gff += self.comment(identifier, word, 20 + k, 18, "7.49e-04", control,
                                match if k == 0 else None)
            gff += "s1\tPlovane\tmisc_feature\t1\t4\t7.5\t+\t.\tid \"%s\"; site \"x\"; \n" % identifier
            mat += self.matrix_block(identifier, word_matrix(word))
        write(name + ".gff", gff)
        write(name + ".mat", mat)
        return [name, name + ".gff", name + ".mat"]

    def run_summary(self, *sets):
        """Each set a [name, result, matrix] or a ("--failed", name, why)."""
        args = ["--out", "summary.tsv"]
        for s in sets:
            args += list(s) if s[0] == "--failed" else ["--dataset"] + s
        return summary.main(args)

    def test_rows_and_the_same_motif_across_data_sets(self):
        sets = [
            self.dataset("a", [("box_1_1_TTGACGGCAT", "TTGACGGCAT"), ("box_1_2_CAGGATTACG", "CAGGATTACG")],
                         control="ctrl/a: input.fa.gz"),
            self.dataset("b", []),
            self.dataset("c", [("box_1_1_ATGCCGTCAA", "ATGCCGTCAA")],  # a's top, other strand
                         match="MAX::MYC (MA0059.1), E 2.40e-06"),
            ("--failed", "e", "sample sheet: sheet.tsv line 6: no FASTA file 'e.fa'"),
            self.dataset("d", [("box_1_1_CAGGATTACG", "CAGGATTACG")]),  # a's second motif only
            ["f", "f.gff", "f.mat"],  # its steps wrote failure records instead of results
        ]
        refused = step.Failure("shard (restarts 1-4)", "Error: the control set c.fa holds\tno "
                               "sequence.", "logs/shard/f/restarts_1-4.log")
        step.write_record("f.gff", refused)
        step.write_record("f.mat", refused)
        self.assertEqual(self.run_summary(*sets), 0)
        with open("summary.tsv") as table:
            rows = [line.rstrip("\n").split("\t") for line in table]
        self.assertEqual(rows, [
            summary.COLUMNS,
            ["a", "1", "box_1_1_TTGACGGCAT", "TTGACGGCAT", "20", "18", "7.49e-04", "0.163", "3/5",
             "ctrl/a: input.fa.gz", "-", "c:1.00", "-"],
            ["a", "2", "box_1_2_CAGGATTACG", "CAGGATTACG", "21", "18", "7.49e-04", "0.163", "3/5",
             "ctrl/a: input.fa.gz", "-", "-", "-"],
            ["b", "-", "no motif found", "-", "0", "0", "-", "-", "-", "-", "-", "-", "-"],
            ["c", "1", "box_1_1_ATGCCGTCAA", "ATGCCGTCAA", "20", "18", "7.49e-04", "0.163", "3/5",
             "shuffled", "MAX::MYC (MA0059.1), E 2.40e-06", "a:1.00", "-"],
            ["e", "-", "failed", "-", "0", "0", "-", "-", "-", "-", "-", "-",
             "sample sheet: sheet.tsv line 6: no FASTA file 'e.fa'"],
            ["d", "1", "box_1_1_CAGGATTACG", "CAGGATTACG", "20", "18", "7.49e-04", "0.163", "3/5",
             "shuffled", "-", "-", "-"],
            ["f", "-", "failed", "-", "0", "0", "-", "-", "-", "-", "-", "-",
             "shard (restarts 1-4): Error: the control set c.fa holds no sequence. "
             "(see logs/shard/f/restarts_1-4.log)"],
        ])
        self.assertEqual(summary.failed_rows(summary.read_table("summary.tsv")), [
            ("e", "sample sheet: sheet.tsv line 6: no FASTA file 'e.fa'"),
            ("f", "shard (restarts 1-4): Error: the control set c.fa holds no sequence. "
                  "(see logs/shard/f/restarts_1-4.log)")])

    def test_a_motif_without_its_matrix_writes_no_table(self):
        good = self.dataset("a", [("box_1_1_TTGACGGCAT", "TTGACGGCAT")])
        broken = self.dataset("b", [("box_1_1_CAGGATTACG", "CAGGATTACG")])
        with open("b.mat") as whole:
            text = whole.read()
        write("b.mat", text[:text.index("\n", text.index("#W = ")) + 30])  # breaks off in a row
        stderr = io.StringIO()
        saved, sys.stderr = sys.stderr, stderr
        try:
            status_code = self.run_summary(good, broken)
        finally:
            sys.stderr = saved
        self.assertEqual(status_code, 1)
        self.assertIn("b.mat", stderr.getvalue())
        self.assertFalse(os.path.exists("summary.tsv"))


class JoiningFasta(Scratch):
    def run_concat(self, *paths):
        return subprocess.run([sys.executable, os.path.join(SCRIPTS, "concat_fasta.py"), *paths],
                              capture_output=True)

    def test_files_are_joined_whole_and_uncompressed(self):
        write("a.fa", ">a1\nACGT\n>a2\nGG")  # no newline at the end
        write("b.fa.gz", ">b1\nTTTT\n", compress=True)
        write("empty.fa", "")
        done = self.run_concat("a.fa", "empty.fa", "b.fa.gz")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, b">a1\nACGT\n>a2\nGG\n>b1\nTTTT\n")

    def test_vetting_leaves_out_each_file_dunsoral_refuses_and_names_it(self):
        dunsoral = os.path.join(BIN_DIR, "Dunsoral")
        if not os.access(dunsoral, os.X_OK):
            self.skipTest("no Dunsoral in " + BIN_DIR)
        write("a.fa", ">a1\nACGTACGTTTGACA\n")
        write("b.fa.gz", ">b1\nTTTTGGGGCCCC\n", compress=True)
        # A protein file whose letters A, C, G and T would otherwise join the shared counts.
        write("protein.fa", ">p\nMKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQ\n")
        packed = gzip.compress(b">c1\n" + b"ACGT" * 10000 + b"\n")
        with open("cut.fa.gz", "wb") as out:
            out.write(packed[:len(packed) // 2])
        cases = [
            # (what, files, status, what is joined, files named as left out)
            ("every file good", ["a.fa", "b.fa.gz"], 0, b">a1\nACGTACGTTTGACA\n>b1\nTTTTGGGGCCCC\n",
             []),
            ("a protein file and a truncated one among good ones",
             ["a.fa", "protein.fa", "cut.fa.gz", "b.fa.gz"], 0,
             b">a1\nACGTACGTTTGACA\n>b1\nTTTTGGGGCCCC\n", ["protein.fa", "cut.fa.gz"]),
            ("nothing left", ["protein.fa"], 1, b"", ["protein.fa"]),
        ]
        for what, files, code, joined, left_out in cases:
            with self.subTest(what):
                done = self.run_concat("--vet", dunsoral, *files)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(done.stdout, joined)
                stderr = done.stderr.decode()
                for name in files:
                    self.assertEqual("%s is left out of the shared background model: " % name
                                     in stderr, name in left_out, stderr)
                if "protein.fa" in left_out:
                    self.assertIn("protein.fa looks like protein", stderr)

    def test_a_gzip_file_that_breaks_off_fails(self):
        packed = gzip.compress(b">b1\n" + b"ACGT" * 10000 + b"\n")
        with open("cut.fa.gz", "wb") as out:
            out.write(packed[:len(packed) // 2])
        done = self.run_concat("cut.fa.gz")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cut.fa.gz", done.stderr)


class RunningSteps(Scratch):
    def test_the_line_that_says_why_a_program_failed(self):
        cases = [
            ("the refusal's text on the line after a bare Error",
             "Random seed: 1\nRead 1 sequences (36 letters).\nError\n Too few sequences in fasta "
             "file, there should be at least 2 sequences.\n",
             "Error: Too few sequences in fasta file, there should be at least 2 sequences."),
            ("the refusal before the reader's own error line",
             "Random seed: 1\n--Error-- FastaIO::FastaIO(): no '>' header line found in c.fa\n"
             "Error: the control set c.fa holds no sequence.\n",
             "Error: the control set c.fa holds no sequence."),
            ("an option refused in capitals", "ERROR: --width (9-4) should be MIN-MAX\n",
             "ERROR: --width (9-4) should be MIN-MAX"),
            ("an error line that is no refusal",
             "--Error-- FastaIO::FastaIO(): no '>' header line found in n.fa\n"
             "Dunsoral: no known nucleotide (A, C, G or T) in fastaFile:n.fa\n",
             "--Error-- FastaIO::FastaIO(): no '>' header line found in n.fa"),
            ("a program's own message, not its warning",
             "Dunsoral: warning: order 2 leaves about 2.2 letters per context\n"
             "Dunsoral: the background model could not be written to x.bg.\n",
             "Dunsoral: the background model could not be written to x.bg."),
            ("an unknown option, before the usage text",
             "/opt/bin/Plovane: unrecognized option '--bogus'\n\nUsage: Plovane <ARGS>\n"
             "  -f <fastaFile>  Sequences\nQuestions and Remarks: <x@example.org>\n",
             "/opt/bin/Plovane: unrecognized option '--bogus'"),
            ("nothing recognised: the last line", "something odd\nlast words\n", "last words"),
            ("nothing at all", "\n  \n", None),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                self.assertEqual(step.first_error_line(text), expected)

    def run_step(self, command, after=()):
        os.makedirs("logos", exist_ok=True)
        write(os.path.join("logos", "stale.svg"), "<svg/>")
        arguments = [sys.executable, os.path.join(SCRIPTS, "step.py"), "--step",
                     "shard (restarts 1-2)", "--log", "step.log", "--output", "out.txt",
                     "--folder", "logos"]
        for path in after:
            arguments += ["--after", path]
        return subprocess.run(arguments + ["--", "sh", "-c", command], capture_output=True,
                              text=True)

    def test_a_refusal_becomes_a_record_a_kill_fails_the_job(self):
        earlier = step.Failure("background", "Dunsoral: no known nucleotide", "logs/bg.log")
        step.write_record("earlier.bg", earlier)
        write("good.bg", "#a model\n")
        refusal = "echo 'Random seed: 1' >&2; echo 'Error: no sequence.' >&2; echo part > out.txt; "
        cases = [
            # (what, command, after, exit status, record in out.txt (None: none), logos kept)
            ("completes", "echo result > out.txt; echo 'Read 2 sequences' >&2", ["good.bg"], 0,
             None, True),
            ("refuses: its outputs say why", refusal + "exit 255", [], 0,
             step.Failure("shard (restarts 1-2)", "Error: no sequence.", "step.log"), False),
            ("fails without a word", "exit 1", [], 0,
             step.Failure("shard (restarts 1-2)", "exited with status 1 without a message",
                          "step.log"), False),
            ("after a failed step: not run, the failure passed on", "touch ran",
             ["good.bg", "earlier.bg"], 0, earlier, False),
            ("killed: the job fails, no record", "echo part > out.txt; kill -9 $$", [], 137, None,
             True),
        ]
        for what, command, after, exit_status, record, logos_kept in cases:
            with self.subTest(what):
                for leftover in ["out.txt", "ran"]:
                    if os.path.exists(leftover):
                        os.remove(leftover)
                done = self.run_step(command, after)
                self.assertEqual(done.returncode, exit_status, done.stderr)
                self.assertEqual(step.read_record("out.txt"), record)
                self.assertEqual(os.path.exists(os.path.join("logos", "stale.svg")), logos_kept)
                self.assertFalse(os.path.exists("ran"))
        # The killed program's log says so, for the summary of the run that stopped.
        self.assertEqual(step.reason_in_log("step.log"),
                         "Error: the program was stopped by signal 9 (SIGKILL)")
        self.assertIn("the shard (restarts 1-2) step was stopped by signal 9", done.stderr)


class SlurmStatus(unittest.TestCase):
    def test_states_of_sacct_and_scontrol(self):
        cases = [
            ("COMPLETED\n", "", "success"),
            ("RUNNING\n", "", "running"),
            ("PENDING\n", "", "running"),
            ("FAILED\n", "", "failed"),
            ("OUT_OF_MEMORY\n", "", "failed"),
            ("TIMEOUT\n", "", "failed"),
            ("CANCELLED by 1234\n", "", "failed"),
            ("NODE_FAIL\n", "", "failed"),
            # No accounting: the controller still knows the job.
            ("", "JobId=7 JobName=x JobState=OUT_OF_MEMORY Reason=OutOfMemory\n", "failed"),
            ("", "JobId=7 JobName=x JobState=COMPLETED Reason=None\n", "success"),
            # Nobody answers: asked again later rather than failed.
            ("", "", "running"),
        ]
        saved = status.ask
        try:
            for sacct, scontrol, expected in cases:
                with self.subTest(sacct=sacct, scontrol=scontrol):
                    status.ask = lambda command: sacct if command[0] == "sacct" else scontrol
                    self.assertEqual(status.status("7"), expected)
        finally:
            status.ask = saved


if __name__ == "__main__":
    unittest.main()
