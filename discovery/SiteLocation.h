#pragma once

// Where a motif site lies: sequence index (load order), strand, and 0-based start on that
// strand (on the reverse strand, start s of a width-W site in a sequence of length L covers
// input positions L - s - W to L - s - 1).
struct SiteLocation {
    int sequence = 0;
    bool forward = true;
    int start = 0;

    bool operator==(const SiteLocation&) const = default;
};

// A called site and the width of its motif: what the search for later motifs keeps clear of,
// whatever width those are searched at.
struct SiteSpan {
    SiteLocation location;
    int width = 0;
};
