#!/usr/bin/env python3
"""Job status for Snakemake's cluster mode on SLURM: prints running, success or failed for
the job id that sbatch --parsable printed (the part before any ';cluster').

Asks the accounting database (sacct) first, then the controller (scontrol), which still
knows recent jobs where accounting is off or behind. When neither answers, the job is taken
as running: Snakemake asks again, and a transient hiccup of the controller must not fail a
job that is fine.
"""

import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED",
           "REQUEUE_FED", "REQUEUE_HOLD", "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED",
           "RESV_DEL_HOLD", "SPECIAL_EXIT"}
FAILED = {"FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY", "BOOT_FAIL",
          "DEADLINE", "PREEMPTED", "REVOKED"}


def ask(command):
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return ""
    return done.stdout if done.returncode == 0 else ""


def sacct_state(job):
    # One line per job (-X: not its steps); a state may read "CANCELLED by 1234".
    lines = ask(["sacct", "-j", job, "-X", "-n", "-P", "-o", "State"]).split("\n")
    words = lines[0].split() if lines and lines[0].strip() else []
    return words[0] if words else ""


def scontrol_state(job):
    for word in ask(["scontrol", "-o", "show", "job", job]).split():
        if word.startswith("JobState="):
            return word[len("JobState="):]
    return ""


def status(job):
    state = (sacct_state(job) or scontrol_state(job)).rstrip("+")
    if state == "COMPLETED":
        return "success"
    if state in FAILED:
        return "failed"
    return "running"


if __name__ == "__main__":
    print(status(sys.argv[1].split(";")[0]))
