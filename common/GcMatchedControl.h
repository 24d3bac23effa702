#pragma once

#include <cstddef>
#include <vector>

#include "SequenceObject.h"

// A control set thinned so that its GC content follows the input's.
//
// Motifs are judged by how many input sequences hold a site against how many control sequences
// do. When the two sets differ in composition (A/T-rich enhancers against GC-rich promoters,
// say), every A/T-rich pattern holds more input than control sequences, and discovery reports
// the difference in composition instead of a motif. The control is therefore drawn to match:
// sequences are grouped by their share of G and C in bins of kBinWidth, and each bin keeps as
// many control sequences as the input has there times one ratio, the largest ratio that the
// bins holding nine tenths of the input can give; the bins that cannot give it keep all they
// have. The sets are only thinned when their GC contents plainly differ (a two-sample
// Kolmogorov-Smirnov test, p below kMostPValue and distance at least kLeastDistance): two sets
// drawn from one pool are used whole, as they were.
//
// Which sequences a bin keeps is drawn from a seed of its own, never the search's, so that the
// control of an input is the same whatever -S is; the kept sequences keep their order.
struct GcMatchedControl {
    static constexpr double kBinWidth = 0.05;
    static constexpr double kMostPValue = 1e-3;
    static constexpr double kLeastDistance = 0.1;
    // The share of the input the chosen ratio must serve in full.
    static constexpr double kInputServed = 0.9;

    std::vector<std::size_t> kept; // indices into the control, in its order
    bool thinned = false;          // whether any control sequence was left out
    double inputGc = 0.0;          // the mean share of G and C, per sequence
    double controlGc = 0.0;
    double keptGc = 0.0;
    double distance = 0.0; // the Kolmogorov-Smirnov distance of the two sets' GC shares
    double pValue = 1.0;
};

// The control sequences to use with `input`: all of them when the GC contents match, else the
// matched subset described above.
GcMatchedControl MatchGcContent(const std::vector<const SequenceObject*>& input,
                                const std::vector<const SequenceObject*>& control);

// The share of G and C among a sequence's known letters; one half when it has none.
double GcShare(const SequenceObject& sequence);
