#!/usr/bin/env python3
"""Runs one step of a data set's search (its background model, a shard, the merge) so that a
data set the programs refuse fails alone, without stopping the searches of the others:

    step.py --step NAME --log LOG [--after FILE]... [--output FILE]... [--folder DIR]...
            -- PROGRAM ARGUMENT...

The program's standard error goes to LOG. When it refuses the data set (exits with a status
of its own), every output of the step is written as a failure record: one line saying which
step failed, why (the first error line of its messages) and where its log is. A later step
of the same data set given such a file with --after does not run but passes the record on, so
that the data set's result file says why it has no result. The summary lists the data sets
whose result is a record, the workflow's last rule fails the run naming them, and the records
are then removed so that the next run searches those data sets again.

A program killed by a signal (out of memory, out of time, interrupted) is no verdict on the
data: the step then fails as a job, for Snakemake to retry or report, and leaves no record.

Imported by the Snakefile and summary.py for reading records and logs (standard library
only)."""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys

RECORD_MARK = "#failed\t"

# Signals a process can be killed by; a shell reports such a death as 128 + the signal.
HIGHEST_SIGNAL = 64


class Failure:
    """Why a data set has no result: the step that failed, the reason, and the log holding
    that step's messages (None when there is none, e.g. a file missing from the sheet)."""

    def __init__(self, step, reason, log=None):
        self.step = step
        self.reason = reason
        self.log = log

    def describe(self):
        text = "%s: %s" % (self.step, self.reason)
        return text + " (see %s)" % self.log if self.log else text

    def __eq__(self, other):
        return (self.step, self.reason, self.log) == (other.step, other.reason, other.log)

    def __repr__(self):
        return "Failure(%r, %r, %r)" % (self.step, self.reason, self.log)


def one_line(text):
    return " ".join(str(text).split())


def record_text(failure):
    fields = [("step", failure.step), ("reason", failure.reason)]
    if failure.log:
        fields.append(("log", failure.log))
    return RECORD_MARK + "\t".join("%s: %s" % (k, one_line(v)) for k, v in fields) + "\n"


def read_record(path):
    """The failure a file records, or None for a file that is no failure record (or none)."""
    try:
        with open(path, "rb") as handle:
            head = handle.read(len(RECORD_MARK))
            if head != RECORD_MARK.encode():
                return None
            line = head + handle.readline()
    except (FileNotFoundError, IsADirectoryError):
        return None
    fields = {}
    for field in line.decode("utf-8", "replace").rstrip("\r\n").split("\t")[1:]:
        key, _, value = field.partition(": ")
        fields[key] = value
    return Failure(fields.get("step", "?"), fields.get("reason", "?"), fields.get("log"))


def write_record(path, failure):
    """Writes the record in place of the file (beside it, then renamed: a record is whole or
    absent)."""
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    partial = path + ".failed"
    with open(partial, "w", encoding="utf-8") as out:
        out.write(record_text(failure))
    os.replace(partial, path)


# A refusal in the programs' own words: "Error: ..." (or "ERROR: ..."), or a bare "Error"
# line followed by its text on the next line.
REFUSAL = re.compile(r"^error\b", re.IGNORECASE)
BARE_ERROR = re.compile(r"^[-\s]*error[-:\s]*$", re.IGNORECASE)
# A program naming itself before its message ("Dunsoral: ...", "/path/Plovane: unrecognized
# option '--x'", "concat_fasta.py: ...").
PROGRAM_MESSAGE = re.compile(r"^\S*(Plovane|Dunsoral|\.py): ")


def first_error_line(text):
    """The line of a program's messages that says why it failed: its first refusal line,
    else the first line mentioning an error, else the first message it signed with its
    name, else its last line; None when it printed nothing."""
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    for k, line in enumerate(lines):
        if BARE_ERROR.match(line) and k + 1 < len(lines):
            return "Error: " + lines[k + 1]
        if REFUSAL.match(line):
            return line
    for line in lines:
        if "error" in line.lower():
            return line
    for line in lines:
        if PROGRAM_MESSAGE.match(line) and "warning" not in line.lower():
            return line
    return lines[-1] if lines else None


def reason_in_log(log):
    """first_error_line of a log file, or None when it is missing or empty."""
    try:
        with open(log, encoding="utf-8", errors="replace") as handle:
            return first_error_line(handle.read())
    except OSError:
        return None


def killed_by_signal(status):
    # Plovane and Dunsoral end with 0, 1 (an output could not be written) or 255 (refused).
    return status < 0 or 128 < status <= 128 + HIGHEST_SIGNAL


def write_failed_outputs(outputs, folders, failure):
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)  # no logo of a search that failed is kept
        os.makedirs(folder, exist_ok=True)
    for path in outputs:
        write_record(path, failure)


def run_step(step, log, after, outputs, folders, command):
    """Runs the command; returns the step's exit status (0 also when the data set failed and
    its outputs are failure records)."""
    for path in after:
        earlier = read_record(path)
        if earlier is not None:
            with open(log, "w", encoding="utf-8") as out:
                out.write("Not run: the data set failed at its %s\n" % earlier.describe())
            write_failed_outputs(outputs, folders, earlier)
            return 0
    for folder in folders:
        # A search that finds nothing writes no logo: the folder is made beforehand so that
        # such a data set completes like any other.
        os.makedirs(folder, exist_ok=True)
    try:
        with open(log, "w", encoding="utf-8") as errors:
            status = subprocess.run(command, stderr=errors).returncode
    except OSError as error:
        sys.stderr.write("Error: %s could not be run: %s\n" % (command[0], error))
        return 1
    except KeyboardInterrupt:
        # Interrupted or terminated (SIGTERM is turned into this): the program was stopped
        # with this script, and the step fails as a job.
        return 128 + signal.SIGINT
    if status == 0:
        return 0
    if killed_by_signal(status):
        number = -status if status < 0 else status - 128
        try:
            name = " (%s)" % signal.Signals(number).name
        except ValueError:
            name = ""
        message = "Error: the program was stopped by signal %d%s\n" % (number, name)
        with open(log, "a", encoding="utf-8") as out:
            out.write(message)
        sys.stderr.write("Error: the %s step was stopped by signal %d%s; see %s\n"
                         % (step, number, name, log))
        return 128 + number
    reason = reason_in_log(log) or "exited with status %d without a message" % status
    write_failed_outputs(outputs, folders, Failure(step, reason, log))
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--step", required=True, help="the step's name in messages")
    parser.add_argument("--log", required=True, help="file for the program's standard error")
    parser.add_argument("--after", action="append", default=[],
                        help="an output of an earlier step of the same data set")
    parser.add_argument("--output", action="append", default=[], help="an output file")
    parser.add_argument("--folder", action="append", default=[], help="an output folder")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args(argv)
    return run_step(args.step, args.log, args.after, args.output, args.folder, args.command)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    sys.exit(main(sys.argv[1:]))
