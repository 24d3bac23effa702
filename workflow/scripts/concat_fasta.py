#!/usr/bin/env python3
"""Writes FASTA files one after another on standard output, uncompressed, for building one
background model from every data set: gzip files (known by their first bytes) are
decompressed, and a file whose last line lacks its newline gets one, so that the next
file's first header is never glued to a sequence line.

    concat_fasta.py FILE...
"""

import gzip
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


def main(paths):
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
