#pragma once

#include <array>

#include "strand_modes.h"

// Between the motifs of a run, and around the sites discovery has called, the starts near a
// site are closed so that a later site shares fewer than `overlap` letters with it (with
// overlap 0 it does not even touch it), on either strand: a site on one strand covers the
// same input letters as the window at the mirrored start of the other strand.
//
// On the site's own strand the closed starts are those within width - overlap of its start,
// 2 * (width - overlap) + 1 of them (none when the overlap exceeds the width). On the other
// strand the site starts at length - start - width, and the same range is closed around that.

// Starts first .. end-1 of one strand. first is never below 0: a range reaching in front of
// the strand loses that part without sliding into it. end is not clipped: each store of starts
// keeps the part it holds (the sampler's masks one per letter, discovery's sets one per whole
// window). An empty range has end <= first.
struct ClosedStarts {
    strand_modes strand = plus_strand;
    int first = 0;
    int end = 0;

    int Count() const { return end - first; }
};

// The starts closed around a site of `width` letters at `start` of `strand`, in a sequence of
// `length` letters: the site's own strand first, then the other one. A strand other than plus
// or minus closes nothing.
std::array<ClosedStarts, 2> StartsClosedBySite(int start, strand_modes strand, int width,
                                               int overlap, int length);
// The same for windows of another width than the site's (discovery fits each motif's width):
// windows of `windowWidth` from windowWidth - overlap before the site's start to siteWidth -
// overlap after it.
std::array<ClosedStarts, 2> StartsClosedBySite(int start, strand_modes strand, int siteWidth,
                                               int windowWidth, int overlap, int length);
