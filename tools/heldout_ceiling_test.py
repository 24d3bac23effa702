#!/usr/bin/env python3
"""Checks of tools/heldout_ceiling.py where a fault would give a wrong verdict without failing:
the Fisher tail, the threshold choice, the split into learning and held-out sequences as
discovery makes it, the scoring of both strands, and the whole test on sets made here, one
with a planted word and one without. Needs no data and no program."""

import math
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import heldout_ceiling as hc  # noqa: E402


def word_matrix(word, strength=0.91):
    rest = (1.0 - strength) / 3
    return [[strength if letter == c else rest for c in "ACGT"] for letter in word]


def random_letters(rng, length):
    return "".join(rng.choice("ACGT") for _ in range(length))


class FisherTail(unittest.TestCase):
    def test_against_enumerated_tails(self):
        cases = [
            # (hits, size, control hits, control size, p)
            ((3, 3, 0, 3), 1.0 / 20),  # all three with a site among three of six
            ((2, 4, 1, 4), (6 * 4 + 4 * 1) / 56.0),  # x >= 2 of 3 drawn from 4 + 4
            ((0, 10, 5, 10), 1.0),  # no hit in the input: nothing to see
            ((0, 5, 0, 5), 1.0),  # nobody has a site
        ]
        for args, p in cases:
            with self.subTest(args=args):
                self.assertAlmostEqual(math.exp(hc.log_fisher_greater(*args)), p, places=12)

    def test_more_input_hits_never_raise_p(self):
        tails = [hc.log_fisher_greater(x, 120, 30, 300) for x in range(0, 121)]
        self.assertTrue(all(b <= a + 1e-12 for a, b in zip(tails, tails[1:])))


class Threshold(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, input scores, control scores, threshold)
            ("the score only input sequences reach", [5, 5, 1, 0], [1, 0, 0, 0], 5),
            ("equal scores pass together", [7, 7, 7, 0, 0], [0, 0, 0, 0, 0], 7),
            # 9, reached by a single sequence, would separate best (p 0.5 against 0.61 at 3);
            # one sequence is no threshold.
            ("too few sequences at the top", [9, 3, 3, 0, 0, 0], [3, 3, 3, 0, 0, 0], 3),
            ("no score reached by two sequences", [4], [0, 0], None),
        ]
        for what, inputs, controls, expected in cases:
            with self.subTest(what):
                self.assertEqual(hc.best_threshold(inputs, controls), expected)


class Split(unittest.TestCase):
    def test_held_out_sequences_are_discoverys(self):
        inputs = ["i%d" % i for i in range(10)]
        controls = ["c%d" % i for i in range(6)]
        learning, held, control_learning, control_held = hc.split(inputs, controls)
        self.assertEqual(held, ["i4", "i9"])
        self.assertEqual(len(learning), 8)
        self.assertNotIn("i4", learning)
        self.assertEqual(control_held, ["c0", "c2", "c4"])
        self.assertEqual(control_learning, ["c1", "c3", "c5"])


class Scoring(unittest.TestCase):
    def setUp(self):
        rng = random.Random(3)
        self.background = hc.Background([random_letters(rng, 400) for _ in range(5)])
        self.rows = hc.log_rows(word_matrix("GATTACA"))

    def test_either_strand_and_unknown_letters(self):
        forward = "CCCCGATTACACCCC"
        reverse = "CCCCTGTAATCCCCC"  # GATTACA on the other strand
        score = hc.best_window_score(forward, self.rows, self.background)
        self.assertGreater(score, 5.0)
        self.assertAlmostEqual(hc.best_window_score(reverse, self.rows, self.background), score,
                               delta=1.0)
        # A window holding an unknown letter is no site; lower case is read as upper.
        self.assertLess(hc.best_window_score("CCCCGATNACACCCC", self.rows, self.background),
                        score - 3.0)
        self.assertEqual(hc.best_window_score(forward.lower(), self.rows, self.background), score)
        self.assertEqual(hc.best_window_score("GATT", self.rows, self.background), -math.inf)


class WholeTest(unittest.TestCase):
    def sets(self, planted_share, seed):
        rng = random.Random(seed)
        inputs = []
        for _ in range(100):
            letters = random_letters(rng, 120)
            if rng.random() < planted_share:
                at = rng.randrange(0, 110)
                letters = letters[:at] + "GATTACA" + letters[at + 7:]
            inputs.append(letters)
        controls = [random_letters(rng, 120) for _ in range(100)]
        return inputs, controls

    def test_planted_word_is_significant_and_none_is_not(self):
        matrix = word_matrix("GATTACA")
        planted = hc.ceiling(*self.sets(0.6, 1), matrix, candidates=11)
        self.assertLess(planted["e"], hc.MAX_E)
        self.assertGreaterEqual(planted["hits"], 8)  # 20 held out, about 12 planted
        nothing = hc.ceiling(*self.sets(0.0, 2), matrix, candidates=11)
        self.assertGreater(nothing["e"], hc.MAX_E)
        # The threshold chosen on the held-out sequences themselves is never worse.
        for figures in (planted, nothing):
            self.assertLessEqual(figures["hindsight_log_p"], figures["log_p"] + 1e-12)

    def test_small_sets_are_refused(self):
        with self.assertRaises(ValueError):
            hc.ceiling(["ACGT"] * 20, ["ACGT"] * 20, word_matrix("ACG"))


class RunLog(unittest.TestCase):
    def test_candidates_of_the_first_search(self):
        log = ("Random seed: 1\n"
               "Motif 1:\n"
               "  word CAACCA: refined llr 1.00 (1.00 over the control), candidate 1 (new)\n"
               "  word YCGYAA: refined llr 1.00 (1.00 over the control), candidate 1\n"
               "  restart 1 (seed 14, 480 sequences): 661 sites, phase 0, refined llr 3\n"
               "  candidate 1 reached by 3 restarts: no further restarts\n"
               "  widths 6-20: searched at 12, refined at 18; width 10\n"
               "Motif 1: word CAACCA, 75 sites in 71 sequences, support 1/1; E 11.1\n"
               "Motif 1:\n"
               "  word CAACCA: refined llr 1.00 (1.00 over the control), candidate 1 (new)\n")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "run.log")
            with open(path, "w") as handle:
                handle.write(log)
            self.assertEqual(hc.candidates_in_log(path), 3)
            self.assertIsNone(hc.candidates_in_log(os.path.join(folder, "none.log")))


if __name__ == "__main__":
    unittest.main()
