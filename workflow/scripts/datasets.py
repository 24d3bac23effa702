"""Data sets of a workflow run and what their jobs need: reading the sample sheet or the
folder of FASTA files, splitting the restarts of a search over shards, and estimating the
memory and run time a cluster job should ask for.

Imported by the Snakefile (standard library only, so it runs under whatever Python the
workflow engine brings)."""

import math
import os
import re
import shlex
import subprocess

FASTA_SUFFIXES = (".fa", ".fasta", ".fna")

# A data set name becomes a folder under results/ and part of job names: letters, digits,
# '.', '_' and '-', not starting with a dot, '_' or '-' (results/_shared holds the shared
# background). These two names are taken by the workflow's own outputs.
NAME_PATTERN = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
RESERVED_NAMES = {"logs", "summary.tsv"}


class DatasetError(Exception):
    """A sample sheet or folder the workflow cannot use; the message says why and where."""


class Dataset:
    """A data set: its FASTA file, or its peaks file and the genome FASTA the windows around
    the peaks are cut from (fasta None), the motif width its search keeps to (None: the
    search fits each motif's width) and its control sequences (None: shuffled copies of its
    own; for peaks, a control drawn from the genome). missing says why it cannot be searched
    at all (a file its sheet names is not there), or is None."""

    def __init__(self, name, fasta, width=None, control=None, missing=None, peaks=None,
                 genome=None):
        self.name = name
        self.fasta = fasta
        self.width = width
        self.control = control
        self.missing = missing
        self.peaks = peaks
        self.genome = genome

    def inputs(self):
        """The files its sequences are read from."""
        return [self.fasta] if self.fasta is not None else [self.genome, self.peaks]

    def input_words(self):
        """The options that give Plovane its sequences."""
        if self.fasta is not None:
            return ["-f", self.fasta]
        return ["--genome", self.genome, "--peaks", self.peaks]

    def __repr__(self):
        return "Dataset(%r, %r, %r, %r, %r, %r, %r)" % (
            self.name, self.fasta, self.width, self.control, self.missing, self.peaks,
            self.genome)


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
# a header, its names say which column is which; name and fasta are needed (or peaks and
# genome in place of fasta: the peaks of a BED or narrowPeak file cut from a genome FASTA),
# the others are optional, and so is a cell of them: a blank width or control means none for
# that data set; a blank fasta, a data set of peaks.
SHEET_COLUMNS = ("name", "fasta", "width", "control")
GENOME_COLUMNS = ("peaks", "genome")
REQUIRED_COLUMNS = SHEET_COLUMNS[:2]


def header_columns(fields, where):
    columns = [field.strip().lower() for field in fields]
    for column in columns:
        if column not in SHEET_COLUMNS + GENOME_COLUMNS:
            raise DatasetError("%s: unknown column %r (known: %s)"
                               % (where, column, ", ".join(SHEET_COLUMNS + GENOME_COLUMNS)))
        if columns.count(column) > 1:
            raise DatasetError("%s: the column %r is named twice" % (where, column))
    genome = all(column in columns for column in GENOME_COLUMNS)
    if any(column in columns for column in GENOME_COLUMNS) and not genome:
        raise DatasetError("%s: the header names one of 'peaks' and 'genome'; the peaks are "
                           "cut from the genome, give both columns" % where)
    for column in REQUIRED_COLUMNS:
        if column not in columns and not (column == "fasta" and genome):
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
            name, fasta = cells["name"], cells.get("fasta", "")
            peaks, genome = cells.get("peaks", ""), cells.get("genome", "")
            check_name(name, where)
            if fasta and (peaks or genome):
                raise DatasetError("%s: the data set %r gives a FASTA file and peaks; give its "
                                   "sequences as one or the other" % (where, name))
            if not fasta and (peaks or genome) and not (peaks and genome):
                raise DatasetError("%s: the data set %r gives %s alone; its peaks are cut from "
                                   "a genome, give both" % (where, name,
                                                            "peaks" if peaks else "a genome"))
            from_genome = bool(peaks and genome)
            if name in seen:
                raise DatasetError("%s: the data set name %r is used on line %d already"
                                   % (where, name, seen[name]))
            width = cells.get("width", "")
            width = parse_width(width, where) if width else default_width
            control = cells.get("control", "") or None
            missing = None
            if not from_genome and not os.path.isfile(fasta):
                missing = "%s: no FASTA file %r" % (where, fasta)
            elif peaks and not os.path.isfile(peaks):
                missing = "%s: no peaks file %r" % (where, peaks)
            elif genome and not os.path.isfile(genome):
                missing = "%s: no genome FASTA file %r" % (where, genome)
            elif control is not None and not os.path.isfile(control):
                missing = "%s: no control FASTA file %r" % (where, control)
            seen[name] = number
            control = operand(control) if control is not None else None
            if not from_genome:
                datasets.append(Dataset(name, operand(fasta), width, control, missing))
            else:
                datasets.append(Dataset(name, None, width, control, missing,
                                        peaks=operand(peaks), genome=operand(genome)))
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


class Estimate:
    """What Plovane estimates a search takes (Plovane --estimate): the memory it needs at its
    peak in bytes (background model not counted), about how many minutes it runs, and the
    letters it reads (its input's and its control set's)."""

    def __init__(self, memory_bytes, minutes, letters):
        self.memory_bytes = memory_bytes
        self.minutes = minutes
        self.letters = letters

    def __repr__(self):
        return "Estimate(%d, %r, %d)" % (self.memory_bytes, self.minutes, self.letters)


def estimate_command(plovane, sequences, search_words, threads):
    """The Plovane command that prints the estimate of a data set's discovery search with
    the options of its jobs (search_words: the words of those options) on `threads`.
    sequences: a FASTA file, or the words that give them (Dataset.input_words)."""
    words = ["-f", sequences] if isinstance(sequences, str) else list(sequences)
    return [plovane, "--discover"] + words + [str(w) for w in search_words] + \
        ["--threads", str(threads), "--estimate"]


def parse_estimate(text):
    """The Estimate in what Plovane --estimate prints (a name, a tab and a figure a line);
    None when a figure is missing or is no number."""
    figures = {}
    for line in text.splitlines():
        name, tab, value = line.partition("\t")
        if tab:
            figures[name.strip()] = value.strip()
    try:
        return Estimate(int(figures["memory_bytes"]), float(figures["minutes"]),
                        int(figures["letters"]))
    except (KeyError, ValueError):
        return None


def ask_estimate(command):
    """Plovane's estimate of a search (the command of estimate_command), or None when it
    cannot be had: a data set whose files cannot be read is sized by the fixed figures alone,
    and its search job fails on its own, saying why, while the other data sets run."""
    try:
        run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    except OSError:
        return None
    if run.returncode != 0:
        return None
    return parse_estimate(run.stdout)


# The highest order of a background model Plovane estimates itself (background.order: auto),
# for sizing its jobs.
HIGHEST_ESTIMATED_ORDER = 2


def model_bytes(order):
    """Memory of a background model of order k, measured at about 20 bytes per word of
    k + 1 letters in both programs; 24 leaves some room."""
    return 24 * 4 ** (order + 1)


def memory_mb(search_bytes, margin_mb, model, attempt=1):
    """Memory for a job: what the search needs (Estimate.memory_bytes), the background model's
    tables (model bytes) and a fixed margin, doubled on each retry of a job the cluster
    stopped."""
    total = search_bytes + model
    return int(math.ceil(margin_mb + total / 2**20)) * attempt


def runtime_minutes(letters, base_minutes, minutes_per_million, attempt=1, estimate=0.0):
    """Run time for a job: base_minutes, and per million letters or what Plovane estimates
    (Estimate.minutes), whichever is longer; doubled on each retry of a job the cluster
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
