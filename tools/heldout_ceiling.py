#!/usr/bin/env python3
"""How well could discovery's held-out test judge the planted factor, were the factor's own
matrix the motif discovery found? A reference for the planted_control cases of
tools/real_benchmark.py.

With a control set and 50 or more input sequences, Plovane --discover holds out every fifth
input sequence (index 4, 9, 14, ...) and the even-numbered control sequences; the motif is
chosen on the rest. It is judged by one sequence-level test: the threshold on the best window
score of each sequence that separates the learning sequences from the learning control best
(by the one-sided Fisher test, reached by at least two learning sequences), and at that
threshold, held-out sequences with a site against held-out control sequences with one, by the
same test; E is that p times the candidates the search tried (8 word seeds and 3 to 8
restarts at the default settings). A motif is reported when E <= 0.05.

This script puts the factor's JASPAR matrix through that test, on the very sets of a benchmark
run, and also gives the held-out p at the threshold that suits the held-out sequences best,
chosen with hindsight. A motif fitted to the set can do somewhat better than the factor's own
matrix (discovery's FOXA1 motifs do), but where even the hindsight threshold leaves the own
matrix well short of significance, the planted sites are too few, or too like words the
control holds as often, for the held-out sequences to show them: better seeds or refinement
cannot be expected to make such a case report its factor; only a different test could.

Scores are log-odds against a background of order 2 (by default) estimated from the whole
control set on both strands, as Plovane estimates it without -b; its pseudo-counts are not
the program's, so the figures may differ a little from what Plovane would give the matrix.

    python3 tools/heldout_ceiling.py --bench /work/bench/final-real
    python3 tools/heldout_ceiling.py --input in.fa --control ctl.fa --factor KLF4
"""

import argparse
import glob
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_benchmark as rb  # noqa: E402

FOLDS = 5
MIN_SEQUENCES_TO_HOLD_OUT = 50
MIN_LEARNING_HITS = 2
MAX_E = 0.05
CODE = {"A": 0, "C": 1, "G": 2, "T": 3}


# ---------------------------------------------------------------- statistics
def log_choose(n, k):
    return math.lgamma(n + 1) - math.lgamma(k + 1) - math.lgamma(n - k + 1)


def log_fisher_greater(hits, size, control_hits, control_size):
    """ln of the one-sided Fisher p: at least `hits` of the `hits + control_hits` sequences
    with a site among the `size` input sequences, by the hypergeometric upper tail."""
    total = hits + control_hits
    everyone = size + control_size
    terms = [log_choose(size, x) + log_choose(control_size, total - x) - log_choose(everyone, total)
             for x in range(hits, min(size, total) + 1) if total - x <= control_size]
    if not terms:
        return 0.0
    top = max(terms)
    return min(0.0, top + math.log(sum(math.exp(t - top) for t in terms)))


def count_at_least(scores, threshold):
    return sum(1 for score in scores if score >= threshold)


def best_threshold(input_scores, control_scores, min_hits=MIN_LEARNING_HITS):
    """The input score, reached by at least `min_hits` input sequences, at which input and
    control are told apart best (the smallest Fisher p; the highest of equals); None when no
    score is reached by enough sequences."""
    best, best_log_p = None, math.inf
    ordered = sorted(input_scores, reverse=True)
    k = 0
    while k < len(ordered):
        threshold = ordered[k]
        while k < len(ordered) and ordered[k] == threshold:
            k += 1
        if k < min_hits:
            continue
        log_p = log_fisher_greater(k, len(input_scores), count_at_least(control_scores, threshold),
                                   len(control_scores))
        if log_p < best_log_p:
            best, best_log_p = threshold, log_p
    return best


# ---------------------------------------------------------------- scoring
class Background:
    """A Markov chain of `order` over A, C, G, T from both strands of `sequences`, with one
    pseudo-count a context and letter; a window's first letters use the letters before it."""

    def __init__(self, sequences, order=2):
        self.order = order
        self.log_p = {}
        for k in range(order + 1):
            counts = {}
            for letters in sequences:
                for strand in (letters.upper(), rb.reverse_complement(letters.upper())):
                    for i in range(k, len(strand)):
                        word = strand[i - k:i + 1]
                        if all(c in CODE for c in word):
                            counts[word] = counts.get(word, 0) + 1
            for word, _ in list(counts.items()):
                context = word[:-1]
                total = sum(counts.get(context + c, 0) + 1 for c in "ACGT")
                self.log_p[word] = math.log((counts[word] + 1) / total)

    def log_letter(self, strand, i):
        k = min(self.order, i)
        while k >= 0:
            word = strand[i - k:i + 1]
            if word in self.log_p:
                return self.log_p[word]
            k -= 1
        return math.log(0.25)


def log_rows(probabilities):
    return [[math.log(p) for p in row] for row in probabilities]


def best_window_score(letters, rows, background):
    """The highest log-odds score of any window on either strand (-inf when none fits)."""
    width = len(rows)
    best = -math.inf
    for strand in (letters.upper(), rb.reverse_complement(letters.upper())):
        background_terms = [background.log_letter(strand, i) if strand[i] in CODE else None
                            for i in range(len(strand))]
        for start in range(len(strand) - width + 1):
            score = 0.0
            for j in range(width):
                c = strand[start + j]
                if c not in CODE:
                    score = None
                    break
                score += rows[j][CODE[c]] - background_terms[start + j]
            if score is not None and score > best:
                best = score
    return best


# ---------------------------------------------------------------- the test
def split(inputs, controls):
    """(learning input, held-out input, learning control, held-out control), as discovery
    splits them with one hold-out."""
    learning = [s for i, s in enumerate(inputs) if i % FOLDS != FOLDS - 1]
    held = [s for i, s in enumerate(inputs) if i % FOLDS == FOLDS - 1]
    control_learning = [s for i, s in enumerate(controls) if i % 2 == 1]
    control_held = [s for i, s in enumerate(controls) if i % 2 == 0]
    return learning, held, control_learning, control_held


def ceiling(inputs, controls, probabilities, order=2, candidates=11):
    """The held-out test of a given matrix: a dict of its figures."""
    if len(inputs) < MIN_SEQUENCES_TO_HOLD_OUT:
        raise ValueError("fewer than %d input sequences: discovery tests in five folds there"
                         % MIN_SEQUENCES_TO_HOLD_OUT)
    background = Background(controls, order)
    rows = log_rows(probabilities)
    learning, held, control_learning, control_held = (
        [best_window_score(s, rows, background) for s in part]
        for part in split(inputs, controls))
    result = {"held": len(held), "control_held": len(control_held)}
    threshold = best_threshold(learning, control_learning)
    result["threshold"] = threshold
    if threshold is None:
        result.update(hits=0, control_hits=0, log_p=0.0)
    else:
        result["hits"] = count_at_least(held, threshold)
        result["control_hits"] = count_at_least(control_held, threshold)
        result["log_p"] = log_fisher_greater(result["hits"], len(held), result["control_hits"],
                                             len(control_held))
    result["e"] = min(1.0, math.exp(result["log_p"])) * candidates
    hindsight = best_threshold(held, control_held)
    result["hindsight_log_p"] = 0.0 if hindsight is None else log_fisher_greater(
        count_at_least(held, hindsight), len(held), count_at_least(control_held, hindsight),
        len(control_held))
    result["hindsight_e"] = min(1.0, math.exp(result["hindsight_log_p"])) * candidates
    return result


def candidates_in_log(path):
    """The candidates the first motif's search tried, from a Plovane log; None without one."""
    if not os.path.exists(path):
        return None
    count, started = 0, False
    with open(path) as handle:
        for line in handle:
            if line.startswith("Motif 1:") and not started:
                started = True
            elif line.startswith("Motif "):
                break
            elif started and re.match(r"  (word |restart \d+ )", line):
                count += 1
    return count or None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bench", help="a tools/real_benchmark.py --out folder: every "
                        "planted_control case in it")
    parser.add_argument("--input", help="input FASTA (with --control and --factor)")
    parser.add_argument("--control", help="control FASTA")
    parser.add_argument("--factor", help="one of " + ", ".join(rb.FACTORS))
    parser.add_argument("--order", type=int, default=2, help="background order (default 2)")
    parser.add_argument("--candidates", type=int, default=11,
                        help="candidates tried, where no run log tells (default 11)")
    args = parser.parse_args()
    matrices = rb.read_transfac(rb.JASPAR)
    cases = []
    if args.bench:
        for path in sorted(glob.glob(os.path.join(args.bench, "sets", "planted_control_*.fa"))):
            if path.endswith(".control.fa"):
                continue
            name = os.path.basename(path)[:-3]
            factor = name[len("planted_control_"):].split("_r")[0]
            log = os.path.join(args.bench, "runs", name + ".log")
            cases.append((name, path, path[:-3] + ".control.fa", factor, log))
    elif args.input and args.control and args.factor:
        cases.append((os.path.basename(args.input), args.input, args.control, args.factor, ""))
    else:
        parser.error("give --bench, or --input, --control and --factor")
    print("\t".join(["case", "candidates", "held_out_with_site", "control_with_site", "p", "E",
                     "significant", "p_hindsight", "E_hindsight"]))
    for name, input_path, control_path, factor, log in cases:
        if factor not in rb.FACTORS:
            parser.error("unknown factor %s" % factor)
        _, counts = matrices[rb.FACTORS[factor]]
        inputs = [letters for _, letters in rb.read_fasta(input_path)]
        controls = [letters for _, letters in rb.read_fasta(control_path)]
        candidates = candidates_in_log(log) or args.candidates
        figures = ceiling(inputs, controls, rb.probabilities(counts), args.order, candidates)
        print("\t".join([
            name, str(candidates),
            "%d/%d" % (figures["hits"], figures["held"]),
            "%d/%d" % (figures["control_hits"], figures["control_held"]),
            "%.3g" % math.exp(figures["log_p"]), "%.3g" % figures["e"],
            "yes" if figures["e"] <= MAX_E else "no",
            "%.3g" % math.exp(figures["hindsight_log_p"]), "%.3g" % figures["hindsight_e"]]))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
