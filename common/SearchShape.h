#pragma once

// The shape of a search, as its estimates of memory and time see it: how many sequences,
// letters and the longest sequence of its input and control, and the settings that change
// what it holds. Plain figures, so that every engine can say what it would take beside the
// code that allocates it, and a planner can ask for them without running anything.

// Number, total letters and longest of a set of sequences.
struct SequenceShape {
    long long sequences = 0;
    long long letters = 0;
    long long longest = 0;
};

struct SearchShape {
    bool discovery = false;
    SequenceShape input;
    // Discovery mode with --control: the control set's sequences (none read yet: empty).
    bool controlSet = false;
    SequenceShape control;
    bool bothStrands = true;
    int width = 8; // the motif width; in discovery without -w, the width candidates are searched at
    bool widthFitted = false; // discovery without -w: each motif's width is fitted afterwards
    // Discovery: threads given (or every core), and restarts per motif; the specified search
    // runs on one thread.
    int threads = 1;
    int restarts = 1;
    // The specified search: runs and motifs per run.
    int runs = 1;
    int motifs = 1;
};
