#!/usr/bin/env python3
"""Checks of the parts of tools/real_benchmark.py whose faults would make its figures wrong
without any run failing: the matrix similarity that decides which motif is the factor, the
planting that writes the truth, the drawing of promoters that keeps input and control apart,
and the readers of the TRANSFAC and MEME files. Needs no data and no program."""

import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_benchmark as rb  # noqa: E402


def word_matrix(word, strength=0.97):
    rest = (1.0 - strength) / 3
    return [[strength if letter == c else rest for c in "ACGT"] for letter in word]


class Similarity(unittest.TestCase):
    def test_cases(self):
        ctcf_like = word_matrix("CCGCGNGGNGGCAG".replace("N", "A"))
        cases = [
            # (what, first, second, lowest, highest)
            ("same matrix", ctcf_like, ctcf_like, 0.999, 1.001),
            ("reverse complement", ctcf_like, rb.reverse_complement_matrix(ctcf_like),
             0.999, 1.001),
            ("a core inside a wider motif with flat flanks",
             [[0.25] * 4] * 4 + word_matrix("TGACTCA") + [[0.25] * 4] * 3,
             word_matrix("TGACTCA"), 0.999, 1.001),
            ("the core on the other strand inside the wider motif",
             word_matrix("GGGTGACTCACCC"), word_matrix("TGAGTCA"), 0.999, 1.001),
            ("unrelated words", word_matrix("AAAACCCC"), word_matrix("GTGTGTGT"), -1.0, 0.5),
            # Half of the columns alike (CCCC, either strand): not the same motif.
            ("half of the columns", word_matrix("CCCCTGAC"), word_matrix("TGACGGGG"),
             -1.0, rb.SIMILAR - 0.1),
            # The best alignment faces only five of seven columns, all identical: scored
            # over the narrower width, five sevenths, not 1.
            ("shifted by two", word_matrix("GCTAGGA"), word_matrix("TAGGACC"),
             5 / 7 - 0.05, 5 / 7 + 0.01),
        ]
        for what, first, second, lowest, highest in cases:
            with self.subTest(what):
                value = rb.similarity(first, second)
                self.assertGreaterEqual(value, lowest)
                self.assertLessEqual(value, highest)
                self.assertAlmostEqual(value, rb.similarity(second, first), places=9)

    def test_flat_columns_count_as_nothing(self):
        self.assertEqual(rb.pearson([0.25] * 4, [0.7, 0.1, 0.1, 0.1]), 0.0)


class Planting(unittest.TestCase):
    def setUp(self):
        rng = random.Random(5)
        self.records = [("p%d" % i, "".join(rng.choice("ACGT") for _ in range(60)))
                        for i in range(40)]
        self.records[3] = ("p3", "N" * 50 + "ACGTACGTAC")  # one place free of N only
        self.matrix = rb.probabilities([[10, 0, 0, 0], [0, 10, 0, 0], [0, 0, 10, 0],
                                        [0, 0, 0, 10], [0, 0, 10, 0], [10, 0, 0, 0]] + [
                                           [0, 10, 0, 0]] * 4)

    def test_truth_matches_the_letters_written(self):
        planted, truth = rb.plant(random.Random(2), self.records, self.matrix, 0.5, "in")
        self.assertEqual(len(truth), 20)
        strands = set()
        letters = dict(planted)
        for name, start, end, strand, site in truth:
            written = letters[name][start - 1:end]
            self.assertEqual(end - start + 1, len(self.matrix))
            self.assertEqual(written if strand == "+" else rb.reverse_complement(written),
                             site)
            strands.add(strand)
        self.assertEqual(strands, {"+", "-"})
        # only the planted window changed, and every sequence kept its length
        originals = dict(("in%d_%s" % (i + 1, n), s) for i, (n, s) in enumerate(self.records))
        sites = {row[0]: row for row in truth}
        for name, text in planted:
            self.assertEqual(len(text), len(originals[name]))
            if name in sites:
                _, start, end, _, _ = sites[name]
                self.assertEqual(text[:start - 1], originals[name][:start - 1])
                self.assertEqual(text[end:], originals[name][end:])
            else:
                self.assertEqual(text, originals[name])

    def test_sites_avoid_unknown_letters_and_repeat_with_the_seed(self):
        first = rb.plant(random.Random(9), self.records, self.matrix, 1.0, "in")
        second = rb.plant(random.Random(9), self.records, self.matrix, 1.0, "in")
        self.assertEqual(first, second)
        originals = dict(("in%d_%s" % (i + 1, n), s) for i, (n, s) in enumerate(self.records))
        for name, start, end, _, _ in first[1]:
            self.assertNotIn("N", originals[name][start - 1:end])
        self.assertIn(("in4_p3", 51), [(row[0], row[1]) for row in first[1]])


class Reading(unittest.TestCase):
    def test_pool_drops_genome_overlaps_and_repeated_letters(self):
        records = [
            ("hg19_chr1_100_349_+", "A" * 10),
            ("hg19_chr1_300_549_-", "C" * 10),   # overlaps the first on the genome
            ("hg19_chr1_600_849_+", "G" * 10),
            ("hg19_chr2_100_349_+", "g" * 10),   # other place, same letters as the third
            ("hg19_chr2_400_649_+", "T" * 10),
        ]
        kept = [name for name, _ in rb.promoter_pool(records)]
        self.assertEqual(kept, ["hg19_chr1_100_349_+", "hg19_chr1_600_849_+",
                                "hg19_chr2_400_649_+"])

    def test_transfac_and_meme_files(self):
        with tempfile.TemporaryDirectory() as folder:
            transfac = os.path.join(folder, "m.transfac")
            with open(transfac, "w") as out:
                out.write("AC MA0001.1\nXX\nID ONE\nXX\nDE MA0001.1 ONE ; From JASPAR\n"
                          "PO\tA\tC\tG\tT\n01\t1.0\t2.0\t3.0\t4.0\n02\t4\t3\t2\t1\nXX\n"
                          "CC tax_group:vertebrates\n//\nAC MA0002.1\nID TWO\n"
                          "PO A C G T\n01 0 0 9 0\n//\n")
            self.assertEqual(rb.read_transfac(transfac), {
                "MA0001.1": ("ONE", [[1, 2, 3, 4], [4, 3, 2, 1]]),
                "MA0002.1": ("TWO", [[0, 0, 9, 0]])})
            meme = os.path.join(folder, "m.meme")
            with open(meme, "w") as out:
                out.write("MEME version 4\n\nALPHABET= ACGT\n\nBackground letter frequencies\n"
                          "A 0.3 C 0.2 G 0.2 T 0.3\n\nMOTIF box_1_1_AC AC\n"
                          "letter-probability matrix: alength= 4 w= 2 nsites= 5 E= 1e-3\n"
                          " 0.9 0.05 0.03 0.02\n 0.1 0.8 0.05 0.05\n\n"
                          "MOTIF box_1_2_G G\nletter-probability matrix: alength= 4 w= 1\n"
                          " 0 0 1 0\nURL x\n")
            self.assertEqual(rb.read_meme(meme), {
                "box_1_1_AC": [[0.9, 0.05, 0.03, 0.02], [0.1, 0.8, 0.05, 0.05]],
                "box_1_2_G": [[0, 0, 1, 0]]})


if __name__ == "__main__":
    unittest.main()
