#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Diagnostic.h"
#include "PeakReader.h"

// A stretch of a chromosome to read, 0-based and end-exclusive; reverse when its letters are
// to be read as the reverse complement (a peak on the minus strand).
struct GenomeWindow {
    std::string chromosome;
    long long start = 0;
    long long end = 0;
    bool reverse = false;
    int line = 0; // the peak's line in its file, 0 for windows not cut from a peak

    long long Length() const { return end - start; }
    // The name the sequence cut from it carries, chrom:start-end with a 0-based start (and
    // (-) for a reverse window), the interval the site exports place sites back on.
    std::string Name() const;
};

// How long the windows are: `letters` centred on each peak's summit (narrowPeak) or middle
// (BED), or each peak's interval as given when absent.
struct WindowSize {
    std::optional<long long> letters;
};

// What planning did besides giving windows, each kind with a count and its first case.
struct WindowPlan {
    std::vector<GenomeWindow> windows; // in peak order
    long long clipped = 0;             // cut short at a chromosome end
    int firstClippedLine = 0;
    long long pastEnd = 0; // peaks starting at or after their chromosome's end: no window
    int firstPastEndLine = 0;
    // Peaks that start on their chromosome but end past its end (their window may still
    // fit): coordinates of another assembly, most likely.
    long long overhanging = 0;
    int firstOverhangingLine = 0;
    long long unknownChromosome = 0; // peaks on a chromosome the genome lacks: no window
    int firstUnknownLine = 0;
    std::string firstUnknownChromosome;
    long long sameWindow = 0; // peaks whose window another peak already gave: dropped
    int firstSameWindowLine = 0;
};

// Cuts the windows for peaks of a genome whose chromosome lengths are given.
class WindowPlanner {
  public:
    static WindowPlan Plan(const std::vector<Peak>& peaks, WindowSize size,
                           const std::unordered_map<std::string, long long>& chromosomeLengths);

    // One warning per kind of peak that lost letters or gave no window, naming the first:
    //   peaks.bed: 3 windows run off a chromosome end and were clipped: first: line 12
    static std::vector<Diagnostic> Problems(const WindowPlan& plan, const std::string& name);

    // The reading of --size: a whole number of letters (at least 1), or "given".
    static std::optional<WindowSize> ParseSize(const std::string& text);
};
