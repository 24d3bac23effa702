#!/usr/bin/env python3
"""Writes FASTA files one after another on standard output, uncompressed, for building one
background model from every data set: gzip files (known by their first bytes) are
decompressed, and a file whose last line lacks its newline gets one, so that the next
file's first header is never glued to a sequence line.

    concat_fasta.py [--vet DUNSORAL] FILE...

With --vet, each file is first given to Dunsoral on its own (order 0, the model discarded):
a file it refuses (protein, damaged, unreadable) is left out, with a line on standard error
naming it and Dunsoral's reason, so that one bad data set never changes the shared model of
the good ones. The join fails when every file is left out.
"""

import gzip
import subprocess
import sys

GZIP_MAGIC = b"\x1f\x8b"


def open_fasta(path):
    with open(path, "rb") as probe:
        compressed = probe.read(2) == GZIP_MAGIC
    return gzip.open(path, "rb") if compressed else open(path, "rb")


def copy(path, out):
    """Copies one file; returns whether its last byte was a newline (True when empty)."""
    last = b"\n"
    with open_fasta(path) as source:
        while True:
            block = source.read(1 << 20)
            if not block:
                return last == b"\n"
            out.write(block)
            last = block[-1:]


def refusal(dunsoral, path):
    """Why Dunsoral refuses to build a model from the file alone; None when it builds one."""
    done = subprocess.run([dunsoral, "-f", path, "-b", "/dev/null", "-o", "0", "-q"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    if done.returncode == 0:
        return None
    lines = [line.strip() for line in done.stderr.decode(errors="replace").splitlines()]
    reasons = [line for line in lines if line]
    return reasons[0] if reasons else "Dunsoral ended with status %d" % done.returncode


def main(arguments):
    paths = list(arguments)
    dunsoral = None
    if paths[:1] == ["--vet"] and len(paths) > 1:
        dunsoral, paths = paths[1], paths[2:]
    if dunsoral is not None:
        kept = []
        for path in paths:
            why = refusal(dunsoral, path)
            if why is None:
                kept.append(path)
            else:
                sys.stderr.write("concat_fasta.py: %s is left out of the shared background "
                                 "model: %s\n" % (path, why))
        if not kept:
            sys.stderr.write("concat_fasta.py: no file is left to build the shared model from\n")
            return 1
        paths = kept
    out = sys.stdout.buffer
    for path in paths:
        try:
            if not copy(path, out):
                out.write(b"\n")
        except (OSError, EOFError) as error:
            # A truncated gzip file raises EOFError; either way the model would be built
            # from part of the data, so nothing is built.
            sys.stderr.write("concat_fasta.py: %s: %s\n" % (path, error))
            return 1
    out.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
