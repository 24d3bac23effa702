#include "GenomeInput.h"

#include <algorithm>
#include <unordered_set>

#include "Diagnostic.h"
#include "GenomeFasta.h"
#include "Log.h"
#include "MatchedBackground.h"
#include "PeakReader.h"

namespace {

// The genome opened for reading, or absent having said why; a note when its index was made.
std::unique_ptr<GenomeFasta> OpenGenome(const std::string& path) {
    GenomeFasta::Opening opening = GenomeFasta::Open(path);
    if (!opening.genome) {
        Report(*opening.refused);
        return nullptr;
    }
    if (opening.genome->IndexMade())
        Report(Level::Note, "made the index " + opening.genome->IndexPath() + " of genome " + path);
    return std::move(opening.genome);
}

std::string Shown(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

// The peaks of a file planned into windows of the genome, every problem said as a warning;
// absent, with a message, when the peaks are refused or give no window.
struct PlannedWindows {
    WindowPlan plan;
    long long onSummits = 0; // windows centred on a narrowPeak summit, the rest on a middle
    WindowSize size;
};

std::optional<PlannedWindows> PlanWindows(const SearchRequest& request, const GenomeFasta& genome,
                                          const std::string& peaksPath) {
    const std::string name = Shown(peaksPath);
    const PeakReading reading = PeakReader::ReadFile(peaksPath);
    for (const Diagnostic& problem : PeakReader::Problems(reading, name))
        Report(problem);
    if (reading.refused) {
        Report(*reading.refused);
        return std::nullopt;
    }
    PlannedWindows planned;
    // The option was checked when read; without it, windows of the default length.
    planned.size = request.windowSize ? WindowPlanner::ParseSize(*request.windowSize).value()
                                      : WindowSize{kDefaultWindowLetters};
    planned.plan = WindowPlanner::Plan(reading.peaks, planned.size, genome.Lengths());
    for (const Diagnostic& problem : WindowPlanner::Problems(planned.plan, name))
        Report(problem);
    std::unordered_set<int> summitLines;
    for (const Peak& peak : reading.peaks)
        if (peak.summit)
            summitLines.insert(peak.line);
    for (const GenomeWindow& window : planned.plan.windows)
        planned.onSummits += summitLines.count(window.line) > 0;
    if (planned.plan.windows.empty()) {
        Report(Level::Error, "no peak of " + name + " gives a window of genome " + genome.Path(),
               "every peak was skipped (see the warnings above); are the peaks of this genome's "
               "assembly?");
        return std::nullopt;
    }
    return planned;
}

SequenceShape WindowsShape(const std::vector<GenomeWindow>& windows) {
    SequenceShape shape;
    shape.sequences = static_cast<long long>(windows.size());
    for (const GenomeWindow& window : windows) {
        shape.letters += window.Length();
        shape.longest = std::max(shape.longest, window.Length());
    }
    return shape;
}

// "Cut 300 windows of 200 bp around the summits of peaks.narrowPeak from hg38.fa".
std::string WhatWasCut(const PlannedWindows& planned, const std::string& peaksPath,
                       const std::string& genomePath) {
    const std::size_t count = planned.plan.windows.size();
    std::string text = "cut " + std::to_string(count) + (count == 1 ? " window" : " windows");
    const long long onMiddles = static_cast<long long>(count) - planned.onSummits;
    if (planned.size.letters)
        text += " of " + std::to_string(*planned.size.letters) + " bp around the " +
                (onMiddles == 0 ? std::string("summits")
                 : planned.onSummits == 0
                     ? std::string("middles")
                     : "summits (" + std::to_string(planned.onSummits) + " peaks) or middles (" +
                           std::to_string(onMiddles) + ")");
    else
        text += " as given by the intervals";
    text += " of " + Shown(peaksPath) + " from " + genomePath;
    if (planned.plan.clipped > 0)
        text += "; " + std::to_string(planned.plan.clipped) +
                " clipped at a chromosome end (first: line " +
                std::to_string(planned.plan.firstClippedLine) + ")";
    return text;
}

} // namespace

bool InputFromGenome(const SearchRequest& request) {
    return request.peaksFile.has_value();
}

bool CheckGenomeOptions(const SearchRequest& request) {
    const auto refuse = [](const std::string& what, const std::string& why) {
        Report(Level::Error, what, why);
        return false;
    };
    if (request.fastaFile && request.peaksFile)
        return refuse("-f and --peaks are two inputs",
                      "give the sequences with -f, or the peaks of a genome with --peaks and "
                      "--genome");
    if (request.peaksFile && !request.genomeFile)
        return refuse("--peaks needs --genome", "give the genome FASTA the peaks lie on");
    if (request.genomeFile && !request.peaksFile)
        return refuse("--genome needs --peaks",
                      "give the peaks (BED or narrowPeak) to cut from it");
    if (request.windowSize && !request.peaksFile)
        return refuse("--size needs --peaks", "it sets the windows cut around the peaks");
    if (request.controlPeaksFile && !request.peaksFile)
        return refuse("--control-peaks needs --peaks and --genome",
                      "the control regions are cut from the genome of the peaks");
    if (request.controlPeaksFile && request.controlFile)
        return refuse("--control and --control-peaks are two controls", "give one of them");
    // Standard input holds one input; the modes check their own, this the peaks'.
    const bool peaksOnStandardInput =
        (request.peaksFile && *request.peaksFile == "-") ||
        (request.controlPeaksFile && *request.controlPeaksFile == "-");
    int onStandardInput = (request.peaksFile && *request.peaksFile == "-") +
                          (request.controlPeaksFile && *request.controlPeaksFile == "-") +
                          (request.controlFile && *request.controlFile == "-") +
                          (request.scanFile && *request.scanFile == "-");
    for (const std::string& database : request.compareFiles)
        onStandardInput += database == "-";
    if (peaksOnStandardInput && onStandardInput > 1)
        return refuse("standard input (-) is given for more than one input",
                      "only one of the peaks, the control and the motif files can be read "
                      "from it");
    return true;
}

std::optional<GenomeSequences>
CutGenomeWindows(const SearchRequest& request, const std::string& peaksPath,
                 const std::function<bool(long long letters, long long longest)>& fits, bool echo) {
    const std::unique_ptr<GenomeFasta> genome = OpenGenome(*request.genomeFile);
    if (!genome)
        return std::nullopt;
    std::optional<PlannedWindows> planned = PlanWindows(request, *genome, peaksPath);
    if (!planned)
        return std::nullopt;
    const SequenceShape shape = WindowsShape(planned->plan.windows);
    if (fits && !fits(shape.letters, shape.longest))
        return std::nullopt;
    GenomeSequences cut;
    if (Status failed = genome->Sequences(planned->plan.windows, cut.sequences)) {
        Report(*failed);
        return std::nullopt;
    }
    Report(Level::Note, WhatWasCut(*planned, peaksPath, genome->Path()));
    if (echo) {
        // The announcements the specified search makes of a sequence file's records.
        Log::Stream() << "Open sequence file for reading." << std::endl;
        for (const auto& sequence : cut.sequences)
            Log::Stream() << "Next sequence: " << sequence->GetID() << std::endl;
    }
    cut.windows = std::move(planned->plan.windows);
    return cut;
}

std::optional<GenomeControl> GenomeControlSet(const SearchRequest& request,
                                              const std::vector<GenomeWindow>& peaks,
                                              std::uint64_t seed) {
    GenomeControl control;
    if (request.controlPeaksFile) {
        std::optional<GenomeSequences> cut =
            CutGenomeWindows(request, *request.controlPeaksFile, {});
        if (!cut)
            return std::nullopt;
        control.sequences = std::move(cut->sequences);
        control.name = Shown(*request.controlPeaksFile);
        return control;
    }
    const std::unique_ptr<GenomeFasta> genome = OpenGenome(*request.genomeFile);
    if (!genome)
        return std::nullopt;
    BackgroundRequest drawing;
    drawing.seed = seed;
    DrawnBackground drawn = MatchedBackground::Draw(*genome, peaks, drawing);
    if (drawn.refused) {
        Report(*drawn.refused);
        return std::nullopt;
    }
    if (Status failed = genome->Sequences(drawn.controls, control.sequences)) {
        Report(*failed);
        return std::nullopt;
    }
    Report(Level::Note, "control: " + drawn.summary);
    control.name = genome->Path() + " (" + std::to_string(drawn.controls.size()) +
                   " windows matched in GC to the peaks)";
    return control;
}

std::optional<SequenceShape> GenomeWindowsShape(const SearchRequest& request,
                                                const std::string& peaksPath) {
    const std::unique_ptr<GenomeFasta> genome = OpenGenome(*request.genomeFile);
    if (!genome)
        return std::nullopt;
    const std::optional<PlannedWindows> planned = PlanWindows(request, *genome, peaksPath);
    if (!planned)
        return std::nullopt;
    return WindowsShape(planned->plan.windows);
}

int DrawnControlsPerPeak() {
    return BackgroundRequest().perPeak;
}
