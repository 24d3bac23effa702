"""Data sets of a workflow run and what their jobs need: reading the sample sheet or the
folder of FASTA files, splitting the restarts of a search over shards, and estimating the
memory and run time a cluster job should ask for.

Imported by the Snakefile (standard library only, so it runs under whatever Python the
workflow engine brings)."""

import gzip
import math
import os
import re
import shlex

FASTA_SUFFIXES = (".fa", ".fasta", ".fna")

# A data set name becomes a folder under results/ and part of job names: letters, digits,
# '.', '_' and '-', not starting with a dot, '_' or '-' (results/_shared holds the shared
# background). These two names are taken by the workflow's own outputs.
NAME_PATTERN = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
RESERVED_NAMES = {"logs", "summary.tsv"}

GZIP_MAGIC = b"\x1f\x8b"


class DatasetError(Exception):
    """A sample sheet or folder the workflow cannot use; the message says why and where."""


class Dataset:
    """A data set: its FASTA file, the motif width its search keeps to (None: the search
    fits each motif's width) and its control sequences (None: shuffled copies of its own).
    missing says why it cannot be searched at all (a file its sheet names is not there), or
    is None."""

    def __init__(self, name, fasta, width=None, control=None, missing=None):
        self.name = name
        self.fasta = fasta
        self.width = width
        self.control = control
        self.missing = missing

    def __repr__(self):
        return "Dataset(%r, %r, %r, %r, %r)" % (self.name, self.fasta, self.width, self.control,
                                                self.missing)


def check_name(name, where):
    if not NAME_PATTERN.fullmatch(name):
        raise DatasetError(
            "%s: the data set name %r may hold only letters, digits, '.', '_' and '-', "
            "and must start with a letter or digit" % (where, name))
    if name in RESERVED_NAMES:
        raise DatasetError("%s: the data set name %r is taken by the workflow's own outputs"
                           % (where, name))


def parse_width(text, where):
    try:
        width = int(text)
    except ValueError:
        width = 0
    if width < 2:
        raise DatasetError("%s: the motif width %r should be a whole number of at least 2"
                           % (where, text))
    return width


# The columns of a sample sheet in the order they are read when it has no header line. With
# a header, its names say which column is which; name and fasta are needed, the others are
# optional, and so is a cell of them: a blank width or control means none for that data set.
SHEET_COLUMNS = ("name", "fasta", "width", "control")
REQUIRED_COLUMNS = SHEET_COLUMNS[:2]


def header_columns(fields, where):
    columns = [field.strip().lower() for field in fields]
    for column in columns:
        if column not in SHEET_COLUMNS:
            raise DatasetError("%s: unknown column %r (known: %s)"
                               % (where, column, ", ".join(SHEET_COLUMNS)))
        if columns.count(column) > 1:
            raise DatasetError("%s: the column %r is named twice" % (where, column))
    for column in REQUIRED_COLUMNS:
        if column not in columns:
            raise DatasetError("%s: the header names no %r column" % (where, column))
    return columns


def read_sample_sheet(path, default_width):
    """Data sets from a tab-separated sheet: name, FASTA path and, optionally, the motif
    width and a FASTA file of control sequences for that data set. Blank lines and lines
    starting with '#' are skipped; a first line starting with 'name' names the columns.
    Relative paths are taken from the working folder, as every path of the workflow is. A
    data set without a width of its own gets default_width (None: the search fits it).

    A fault of the sheet itself is refused; a FASTA or control file that is not there only
    fails its own data set (its missing says which), so that the others are searched."""
    datasets = []
    seen = {}
    columns = SHEET_COLUMNS
    first = True
    # "utf-8-sig": a byte-order mark, as some spreadsheets write one, is not part of the
    # first field.
    with open(path, encoding="utf-8-sig") as sheet:
        for number, line in enumerate(sheet, start=1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            where = "%s line %d" % (path, number)
            header, first = first and fields[0].strip().lower() == "name", False
            if header:
                columns = header_columns(fields, where)
                continue
            if not len(REQUIRED_COLUMNS) <= len(fields) <= len(columns):
                raise DatasetError("%s: expected %d to %d tab-separated fields (%s), found %d"
                                   % (where, len(REQUIRED_COLUMNS), len(columns),
                                      ", ".join(columns), len(fields)))
            cells = dict(zip(columns, (field.strip() for field in fields)))
            name, fasta = cells["name"], cells["fasta"]
            check_name(name, where)
            if name in seen:
                raise DatasetError("%s: the data set name %r is used on line %d already"
                                   % (where, name, seen[name]))
            width = cells.get("width", "")
            width = parse_width(width, where) if width else default_width
            control = cells.get("control", "") or None
            missing = None
            if not os.path.isfile(fasta):
                missing = "%s: no FASTA file %r" % (where, fasta)
            elif control is not None and not os.path.isfile(control):
                missing = "%s: no control FASTA file %r" % (where, control)
            seen[name] = number
            datasets.append(Dataset(name, operand(fasta), width,
                                    operand(control) if control is not None else None, missing))
    if not datasets:
        raise DatasetError("%s: the sample sheet lists no data set" % path)
    return datasets


def fasta_name(filename):
    """The data set name of a FASTA file in a folder, or None for other files."""
    lowered = filename.lower()
    stem = filename
    if lowered.endswith(".gz"):
        stem, lowered = stem[:-3], lowered[:-3]
    for suffix in FASTA_SUFFIXES:
        if lowered.endswith(suffix):
            return stem[:-len(suffix)]
    return None


def read_folder(folder, default_width):
    """One data set per FASTA file of the folder (.fa, .fasta, .fna, each also gzipped),
    named after the file without its suffixes, in the order of the names."""
    datasets = []
    files = {}
    for filename in sorted(os.listdir(folder)):
        name = fasta_name(filename)
        path = os.path.join(folder, filename)
        if name is None or filename.startswith(".") or not os.path.isfile(path):
            continue
        check_name(name, path)
        if name in files:
            raise DatasetError("%s and %s would both be the data set %r; list them in a sample "
                               "sheet under names of their own" % (files[name], path, name))
        files[name] = path
        datasets.append(Dataset(name, path, default_width))
    if not datasets:
        raise DatasetError("%s: no FASTA file (.fa, .fasta, .fna, also gzipped) in the folder"
                           % folder)
    return datasets


def read_datasets(source, default_width=None):
    """The data sets named by the configuration's input: a folder or a sample sheet. Data
    sets without a width of their own get default_width (None: the search fits it)."""
    if os.path.isdir(source):
        return read_folder(source, default_width)
    if not os.path.isfile(source):
        raise DatasetError("%s: the input is neither a sample sheet nor a folder" % source)
    return read_sample_sheet(source, default_width)


def split_restarts(restarts, shards):
    """The 1-based inclusive restart ranges of the shards: as even as possible, the longer
    ones first, and never an empty shard (fewer shards than asked when there are fewer
    restarts)."""
    shards = max(1, min(shards, restarts))
    base, longer = divmod(restarts, shards)
    ranges = []
    first = 1
    for k in range(shards):
        size = base + (1 if k < longer else 0)
        ranges.append((first, first + size - 1))
        first += size
    return ranges


class FastaShape:
    """Number of sequences, letters in all and letters of the longest, as Plovane counts them."""

    def __init__(self, sequences=0, letters=0, longest=0):
        self.sequences = sequences
        self.letters = letters
        self.longest = longest

    def __repr__(self):
        return "FastaShape(%d, %d, %d)" % (self.sequences, self.letters, self.longest)

    def __eq__(self, other):
        return (self.sequences, self.letters, self.longest) == \
            (other.sequences, other.letters, other.longest)


BYTE_ORDER_MARK = b"\xef\xbb\xbf"
# Blanks and line ends inside sequence lines, which are no positions of a sequence.
NOT_LETTERS = b" \t\r\f\n"


def fasta_shape(path):
    """The shape of a FASTA file, plain or gzip-compressed (known by its first bytes, not its
    name), read as Plovane reads it: records start at lines beginning with '>', anything
    before the first one is skipped, and blanks and line ends are not letters."""
    with open(path, "rb") as probe:
        compressed = probe.read(2) == GZIP_MAGIC
    shape = FastaShape()
    length = None  # of the current record; None before the first header
    with (gzip.open(path, "rb") if compressed else open(path, "rb")) as handle:
        for number, line in enumerate(handle):
            if number == 0 and line.startswith(BYTE_ORDER_MARK):
                line = line[len(BYTE_ORDER_MARK):]
            if line.startswith(b">"):
                if length is not None:
                    shape.longest = max(shape.longest, length)
                shape.sequences += 1
                length = 0
            elif length is not None:
                letters = len(line.translate(None, NOT_LETTERS))
                length += letters
                shape.letters += letters
    if length is not None:
        shape.longest = max(shape.longest, length)
    return shape


# What Plovane's discovery mode holds in memory at its peak, from the shape of its input:
# the same formula as search/MemoryEstimate.cpp, whose comments say where each figure comes
# from; a change there is made here too (tests/workflow checks that both agree).
MEGABYTE = 1 << 20
BASE_BYTES = 8 * MEGABYTE
SEQUENCE_BYTES_PER_LETTER = 2
SEQUENCE_BYTES = 256
TABLE_BYTES_PER_LETTER = 18
TABLE_BYTES_PER_SEQUENCE = 2048
THREAD_BYTES_PER_LONGEST_LETTER = 48
KEPT_BYTES_PER_LONGEST_LETTER = 48
MOST_KEPT_BYTES = 64 * MEGABYTE
SCRATCH_BYTES = 4 * MEGABYTE
SET_BYTES_PER_LETTER = 22
SET_BYTES_PER_SEQUENCE = 32
REFINEMENT_BYTES_PER_LONGEST_LETTER = 16
CALL_BYTES_PER_LONGEST_LETTER = 96
WORD_SEED_BYTES_PER_COLUMN = 32
WORD_SEED_BYTES = 192
# Discovery's own settings (discovery/Discovery.h and Discovery.cpp, WidthFit.cpp).
MIN_SEQUENCES_TO_HOLD_OUT = 50
MIN_SEQUENCES_TO_TEST = 5
FOLDS = 5
MAX_HELD_OUT_COPIES = 50
HELD_OUT_CONTROL_LETTERS = 1000000
WIDTH_FIT_LETTERS = 300000
SUBSET_LETTERS = 150000
SEED_WORD_LENGTHS = (6, 8)
SEED_WORDS_PER_LENGTH = 4
SEARCH_WIDTH = 12
SEARCHED_WIDTHS = (6, 20)


def control_copies(letters):
    """Shuffled copies of an input as control: about 200,000 letters in all, 1 to 20."""
    if letters <= 0:
        return 20
    return max(1, min(20, (2 * 200000 + letters) // (2 * letters)))


def search_memory_bytes(input_shape, control_shape=None, threads=1, restarts=8, width=None,
                        widths=None, both_strands=True):
    """Bytes a discovery search needs at its peak (background model not counted): input and
    control shapes (FastaShape; control None: shuffled copies), threads and restarts per
    motif, and the motif width (-w), or None with the widths searched ((MIN, MAX), None:
    Plovane's own)."""
    n, N, longest = input_shape.sequences, input_shape.letters, input_shape.longest
    if width is None:
        low, high = widths or SEARCHED_WIDTHS
        width = max(low, min(SEARCH_WIDTH, high))
        fitted = True
    else:
        fitted = False
    control = control_shape or FastaShape()
    if n >= MIN_SEQUENCES_TO_HOLD_OUT:
        parts = 2
    elif n >= MIN_SEQUENCES_TO_TEST:
        parts = 1 + FOLDS
    else:
        parts = 1
    if control_shape is not None:
        object_letters = N + control.letters
        objects = n + control.sequences
    else:
        copies = control_copies(N)
        object_letters = N * (1 + copies)
        objects = n * (1 + copies)
    set_letters = parts * object_letters
    sets = parts * objects
    if control_shape is None and n >= MIN_SEQUENCES_TO_HOLD_OUT:
        held = HELD_OUT_CONTROL_LETTERS
        held_out = n // FOLDS
        letters = min(MAX_HELD_OUT_COPIES * min(N, held_out * longest), held + held // 2)
        held_out_letters = max(1, N // FOLDS)
        wanted = (2 * held + held_out_letters) // (2 * held_out_letters)
        copies = held_out * min(wanted, MAX_HELD_OUT_COPIES)
        object_letters += letters
        set_letters += letters
        objects += copies
        sets += copies
    kept = (BASE_BYTES + object_letters * SEQUENCE_BYTES_PER_LETTER + objects * SEQUENCE_BYTES
            + set_letters * SET_BYTES_PER_LETTER + sets * SET_BYTES_PER_SEQUENCE)

    widest = max(longest, control.longest)
    seeds = len(SEED_WORD_LENGTHS) * SEED_WORDS_PER_LENGTH
    running = max(1, min(threads, restarts + seeds))
    subset = min(N, SUBSET_LETTERS + longest)
    subset_sequences = min(n, subset * n // max(N, 1) + 1)
    per_thread = (subset * (SEQUENCE_BYTES_PER_LETTER + TABLE_BYTES_PER_LETTER)
                  + subset_sequences * (SEQUENCE_BYTES + TABLE_BYTES_PER_SEQUENCE)
                  + longest * THREAD_BYTES_PER_LONGEST_LETTER
                  + min(longest * KEPT_BYTES_PER_LONGEST_LETTER, MOST_KEPT_BYTES) + SCRATCH_BYTES
                  + widest * REFINEMENT_BYTES_PER_LONGEST_LETTER)
    word_seeds = 0
    for k in SEED_WORD_LENGTHS:
        if k > width or k < 1 or k > 12:
            continue
        words = 1 << (2 * k)
        palindromes = 1 << k if k % 2 == 0 else 0
        count = (words + palindromes) // 2 if both_strands else words
        word_seeds += min(count, N // 5) * (WORD_SEED_BYTES_PER_COLUMN * width + WORD_SEED_BYTES)
    phase = max(word_seeds, running * per_thread, widest * CALL_BYTES_PER_LONGEST_LETTER)
    if fitted:
        sample = min(N, WIDTH_FIT_LETTERS + longest)
        phase = max(phase, sample * SET_BYTES_PER_LETTER
                    + longest * (REFINEMENT_BYTES_PER_LONGEST_LETTER + 8))
    needed = kept + phase
    return needed + needed // 4


# About how long Plovane's discovery mode takes, from the shape of its input: the same
# formula as SearchMinutes in search/MemoryEstimate.cpp (tests/workflow checks that both agree).
NANOSECONDS_PER_LETTER = 24.0
NANOSECONDS_PER_LETTER_AND_COLUMN = 1.2
NANOSECONDS_PER_COPY_AND_LETTER = 2.5
LETTERS_PER_SITE = 250000.0
ITERATIONS = 100.0
NANOSECONDS_PER_DISCOVERY_LETTER = 4000.0


def search_minutes(input_shape, control_shape=None, threads=1, restarts=8, width=None,
                   widths=None, both_strands=True):
    """Minutes a discovery search takes about (the first motif), with the arguments of
    search_memory_bytes."""
    n, N, longest = input_shape.sequences, float(input_shape.letters), float(input_shape.longest)
    if width is None:
        low, high = widths or SEARCHED_WIDTHS
        width = max(low, min(SEARCH_WIDTH, high))

    def sampler_nanoseconds(letters):
        per_iteration = (letters * (NANOSECONDS_PER_LETTER
                                    + NANOSECONDS_PER_LETTER_AND_COLUMN * width)
                         + (2.0 if both_strands else 1.0) * NANOSECONDS_PER_COPY_AND_LETTER
                         * letters * longest / LETTERS_PER_SITE)
        return ITERATIONS * per_iteration

    subset = min(N, float(SUBSET_LETTERS) + longest)
    running = max(1, min(threads, restarts))
    rounds = (restarts + running - 1) // running
    searches = 6 if MIN_SEQUENCES_TO_TEST <= n < MIN_SEQUENCES_TO_HOLD_OUT else 1
    control = (float(control_shape.letters) if control_shape is not None
               else N * control_copies(input_shape.letters))
    nanoseconds = searches * (rounds * sampler_nanoseconds(subset)
                              + NANOSECONDS_PER_DISCOVERY_LETTER * (N + control))
    return nanoseconds / 6e10


# The highest order of a background model Plovane estimates itself (background.order: auto),
# for sizing its jobs.
HIGHEST_ESTIMATED_ORDER = 2


def model_bytes(order):
    """Memory of a background model of order k, measured at about 20 bytes per word of
    k + 1 letters in both programs; 24 leaves some room."""
    return 24 * 4 ** (order + 1)


def memory_mb(search_bytes, margin_mb, model, attempt=1):
    """Memory for a job: what the search needs (search_memory_bytes), the background model's
    tables (model bytes) and a fixed margin, doubled on each retry of a job the cluster
    stopped."""
    total = search_bytes + model
    return int(math.ceil(margin_mb + total / 2**20)) * attempt


def runtime_minutes(letters, base_minutes, minutes_per_million, attempt=1, estimate=0.0):
    """Run time for a job: base_minutes, and per million letters or what Plovane estimates
    (search_minutes), whichever is longer; doubled on each retry of a job the cluster
    stopped."""
    return int(math.ceil(base_minutes + max(minutes_per_million * letters / 1e6, estimate))) \
        * attempt


def operand(path):
    """A file path as the programs must be given it: a path starting with "-" would be read
    as an option, and "-" itself as standard input."""
    return os.path.join(".", path) if path.startswith("-") else path


def extra_words(text):
    """The further options of config's search.extra as separate words, each to be quoted on
    its own: the text is split as a shell would split it, but never run by one, so that
    ";", "#" or "$(...)" reach the program as plain arguments."""
    try:
        return shlex.split(str(text or ""), comments=False)
    except ValueError as error:
        raise DatasetError("config: search.extra (%r) cannot be split into words: %s"
                           % (text, error))
