#!/usr/bin/env python3
"""The end of a workflow run: fails, naming every data set that failed and why, when the
summary table lists any, so that a run with a failed data set never passes for a success;
otherwise writes the stamp file saying every data set was searched.

    verdict.py results/summary.tsv results/logs/verdict.txt
"""

import os
import sys

import summary


def failure_report(failures, datasets, table):
    """What a run with failed data sets ends with: how many, then one line per data set."""
    return ("Error: %d of %d data sets failed (%s gives the reason of each):\n%s"
            % (len(failures), datasets, table,
               "".join("  %s: %s\n" % (name, why) for name, why in failures)))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: verdict.py SUMMARY.tsv STAMP\n")
        return 2
    table, stamp = argv
    try:
        rows = summary.read_table(table)
    except OSError as error:
        sys.stderr.write("verdict.py: %s\n" % error)
        return 1
    datasets = len({row["dataset"] for row in rows})
    failures = summary.failed_rows(rows)
    if failures:
        sys.stderr.write(failure_report(failures, datasets, table))
        sys.stderr.write("Mend their cause and run the same command again: only the failed "
                         "data sets are searched again.\n")
        return 1
    with open(stamp + ".partial", "w", encoding="utf-8") as out:
        out.write("%d data sets searched, none failed (%s)\n" % (datasets, table))
    os.replace(stamp + ".partial", stamp)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
