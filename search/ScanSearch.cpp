#include "ScanSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Diagnostic.h"
#include "EnrichmentTableWriter.h"
#include "KnownMotif.h"
#include "KnownMotifEnrichment.h"
#include "Log.h"
#include "LogProbabilityText.h"
#include "MotifFileReader.h"
#include "PWM.h"
#include "QValues.h"
#include "ScanCalls.h"
#include "ScanSequences.h"
#include "SearchInputs.h"
#include "SearchProgress.h"
#include "ShuffledControl.h"
#include "ShuffledCopiesTest.h"

namespace {

// Bytes a scan holds per letter of input and control: the sequences' codes on both strands,
// the scan's codes and triplets, with a margin for the shuffles.
constexpr long long kScanBytesPerLetter = 8;

using Sequences = std::vector<std::unique_ptr<SequenceObject>>;

std::vector<const SequenceObject*> View(const Sequences& sequences) {
    std::vector<const SequenceObject*> view;
    view.reserve(sequences.size());
    for (const auto& sequence : sequences)
        view.push_back(sequence.get());
    return view;
}

long long Letters(const Sequences& sequences) {
    long long letters = 0;
    for (const auto& sequence : sequences)
        letters += sequence->Length();
    return letters;
}

// Refused while a file is read as soon as its letters so far, beside the letters already
// held, could not be scanned in the memory left.
ReadingLimits ScanLimits(long long heldLetters) {
    ReadingLimits limits;
    limits.fits = [heldLetters, available = AvailableMemoryBytes()](long long letters, long long) {
        return TablesFitInMemory(heldLetters + letters,
                                 (heldLetters + letters) * kScanBytesPerLetter, available, 1, true);
    };
    return limits;
}

// The sequences to scan, empty with a message when the file is refused or holds none.
Sequences ReadSequences(const SearchRequest& request, std::vector<GenomeWindow>& windows) {
    const std::string path = request.fastaFile ? *request.fastaFile : *request.peaksFile;
    std::optional<Sequences> loaded = LoadInput(request, ScanLimits(0), false, windows);
    if (!loaded)
        return {};
    Sequences sequences = std::move(*loaded);
    if (sequences.empty() || Letters(sequences) == 0) {
        std::cerr << "Error: the sequence file " << (path == "-" ? "standard input" : path)
                  << " holds no sequence." << std::endl;
        sequences.clear();
        return sequences;
    }
    Log::Stream() << "Read " << sequences.size() << " sequences (" << Letters(sequences)
                  << " letters)." << std::endl;
    return sequences;
}

std::string Figure(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Identifiers a report can name each motif by: the file's, and for the second and later
// motifs that share one (the reader has warned of them) that id with the first of _2, _3...
// that no motif of the file has and no earlier motif was given: "X, X, X_2" become "X, X_3,
// X_2", never two motifs of one name.
std::vector<std::string> UniqueIds(const std::vector<KnownMotif>& motifs) {
    std::set<std::string> fileIds;
    for (const KnownMotif& motif : motifs)
        fileIds.insert(motif.id);
    std::set<std::string> given;
    std::map<std::string, int> lastSuffix; // per id, the suffix tried last
    std::vector<std::string> ids;
    ids.reserve(motifs.size());
    for (const KnownMotif& motif : motifs) {
        std::string id = motif.id;
        if (given.count(id) > 0) {
            int& suffix = lastSuffix.try_emplace(motif.id, 1).first->second;
            do
                id = motif.id + "_" + std::to_string(++suffix);
            while (fileIds.count(id) > 0 || given.count(id) > 0);
        }
        given.insert(id);
        ids.push_back(std::move(id));
    }
    return ids;
}

// The line that tells a motif's enrichment, on the log and to whoever follows the scan.
std::string EnrichmentLine(const std::string& id, const std::string& name,
                           const MotifScanCalls& calls, int sequences, int controlSequences) {
    auto share = [](int part, int whole) {
        return Figure("%.1f%%", whole > 0 ? 100.0 * part / whole : 0.0);
    };
    std::string line = id;
    if (name != id)
        line += " " + name;
    line += ": " + std::to_string(calls.sites.size()) + " sites in " +
            std::to_string(calls.sequencesWithSite) + " of " + std::to_string(sequences) +
            " sequences (" + share(calls.sequencesWithSite, sequences) + "), control " +
            std::to_string(calls.controlSequencesWithSite) + " of " +
            std::to_string(controlSequences) + " (" +
            share(calls.controlSequencesWithSite, controlSequences) + "); enrichment p " +
            (calls.enrichmentPValue > 0.0 ? "= " + Figure("%.2g", calls.enrichmentPValue)
                                          : std::string("< 1e-300"));
    return line;
}

// Rows of the ranking shown on standard error (all are in the table).
constexpr std::size_t kRankingLines = 5;

bool Asked(const SearchRequest& request, const std::string& longOption) {
    for (const OutputRow& row : OutputRows())
        if (row.longOption != nullptr && row.longOption == longOption && request.outputs[row])
            return true;
    return false;
}

// The row of a motif in the ranking by enrichment.
SearchReport::KnownMotifRank RankRow(const KnownMotif& known, const std::string& id,
                                     const KnownMotifEnrichment& measured,
                                     const std::array<double, 4>& frequencies) {
    SearchReport::KnownMotifRank row;
    row.id = id;
    row.name = known.name;
    row.consensus =
        PWM(known.Width(), ScanProbabilities(known.probabilities, frequencies)).GetConsensus();
    row.width = known.Width();
    row.threshold = measured.test.threshold;
    row.thresholdPValue = measured.thresholdPValue;
    row.inputWithSite = measured.test.inputHits;
    row.inputSequences = measured.test.inputSize;
    row.controlWithSite = measured.test.controlHits;
    row.controlSequences = measured.test.controlSize;
    row.heldOutInputWithSite = measured.test.heldOutInputHits;
    row.heldOutControlWithSite = measured.test.heldOutControlHits;
    row.logPValue = measured.test.logPValue;
    row.centred = measured.centred;
    row.centralWindow = measured.central.windowLetters;
    row.centralSites = measured.central.sitesInWindow;
    row.centralExpected = measured.central.expectedInWindow;
    row.centralLogPValue = measured.central.logPValue;
    row.positions = measured.central.histogram;
    return row;
}

// The motifs ranked best first (ties in file order), with E-values for the number of motifs
// ranked and q-values among them.
std::vector<SearchReport::KnownMotifRank> Ranked(std::vector<SearchReport::KnownMotifRank> rows) {
    std::vector<double> logP;
    for (const SearchReport::KnownMotifRank& row : rows)
        logP.push_back(row.logPValue);
    const std::vector<double> logQ = LogQValues(logP);
    const double logTested = std::log(static_cast<double>(std::max<std::size_t>(rows.size(), 1)));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k].logEValue = rows[k].logPValue + logTested;
        rows[k].logQValue = logQ[k];
    }
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const SearchReport::KnownMotifRank& a, const SearchReport::KnownMotifRank& b) {
            return a.logPValue < b.logPValue;
        });
    return rows;
}

struct ScanData {
    Sequences sequences;
    Sequences control; // the control set, or the shuffled copies
    std::string controlName;
    std::string controlFit; // how the control set was fitted to the input; empty: as read
    std::unique_ptr<BackgroundModel> background;
    std::optional<std::string> backgroundSource;
};

// The control set cut to the input's length and thinned to follow its GC content where it
// plainly differs (FitControlToInput), the sequences kept in their order.
void FitControl(const SearchRequest& request, ScanData& data) {
    FittedControl fitted = FitControlToInput(request, View(data.sequences), View(data.control));
    if (fitted.pieces.empty() && fitted.control.size() == data.control.size())
        return;
    Sequences owners = fitted.pieces.empty() ? std::move(data.control) : std::move(fitted.pieces);
    const std::unordered_set<const SequenceObject*> kept(fitted.control.begin(),
                                                         fitted.control.end());
    Sequences used;
    for (auto& sequence : owners)
        if (kept.contains(sequence.get()))
            used.push_back(std::move(sequence));
    data.control = std::move(used);
    data.controlFit = std::move(fitted.description);
}

// narrowest: the width of the narrowest motif scanned, which the control must be able to test.
std::optional<ScanData> ReadScanData(const SearchRequest& request, int narrowest) {
    ScanData data;
    std::vector<GenomeWindow> windows;
    data.sequences = ReadSequences(request, windows);
    if (data.sequences.empty())
        return std::nullopt;
    const long long letters = Letters(data.sequences);
    const bool controlSet = HasControlSet(request);
    if (controlSet) {
        // A scan draws nothing at random: a control drawn from the genome has a fixed seed,
        // as the shuffled copies do.
        std::optional<ControlSet> control = ReadSearchControl(
            request, windows, ShuffledControl::kScan.seed, ScanLimits(letters), {});
        if (!control)
            return std::nullopt;
        data.control = std::move(control->sequences);
        data.controlName = std::move(control->name);
        FitControl(request, data);
        if (!ControlCanTest(View(data.control), data.controlName, narrowest, View(data.sequences)))
            return std::nullopt;
        WarnOfControlLengths(View(data.sequences), View(data.control), data.controlName);
    }
    const long long controlLetters =
        controlSet ? Letters(data.control)
                   : letters * ShuffledControl::Copies(letters, ShuffledControl::kScan);
    if (!TablesFitInMemory(letters + controlLetters,
                           (letters + controlLetters) * kScanBytesPerLetter,
                           AvailableMemoryBytes()))
        return std::nullopt;

    SearchBackground background =
        PrepareBackground(request, View(data.sequences), View(data.control));
    data.background = std::move(background.model);
    data.backgroundSource = std::move(background.source);
    if (!data.background)
        return std::nullopt;

    if (!controlSet) {
        const int copies = static_cast<int>(controlLetters / letters);
        data.control = ShuffledControl::Make(View(data.sequences), copies, *data.background,
                                             ShuffledControl::kScan.seed);
        data.controlName = "shuffled";
        Log::Stream() << "Control: " << copies << " shuffled " << (copies == 1 ? "copy" : "copies")
                      << " of the input, " << ShuffledControl::Description() << "." << std::endl;
    }
    return data;
}

// Against shuffled copies, each motif's held-out counts are tested with the allowance for real
// DNA's excess over its copies, its spread measured across all the motifs.
void AllowForShuffledCopies(std::vector<KnownMotifEnrichment>& measures, long long controlLetters) {
    std::vector<CopiesCounts> counts;
    counts.reserve(measures.size());
    for (const KnownMotifEnrichment& measured : measures)
        counts.push_back(HeldOutCounts(measured.test));
    const double spread = ShuffleExcessSpread(counts, controlLetters);
    for (std::size_t m = 0; m < measures.size(); ++m)
        measures[m].test.logPValue = LogShuffledCopiesPValue(counts[m], controlLetters, spread);
    if (static_cast<int>(measures.size()) < kFewestMotifsForSpread) {
        Log::Stream() << "Real DNA's excess over its shuffled copies: " << measures.size()
                      << (measures.size() == 1 ? " motif is" : " motifs are")
                      << " too few to measure it (" << kFewestMotifsForSpread
                      << " needed); only the copies' credit of sites is allowed for." << std::endl;
        return;
    }
    Log::Stream() << "Real DNA's excess over its shuffled copies, measured across the "
                  << measures.size() << " motifs: spread " << Figure("%.3f", spread)
                  << (spread > 0.0 ? " (log odds ratio), allowed for in every motif's test"
                                   : ", none beyond counting")
                  << "." << std::endl;
}

// The rule the command line asks for: --pvalue or --fdr; absent, each motif's sites are
// called at the score where its enrichment is greatest.
std::optional<ScanRule> RuleOf(const SearchRequest& request) {
    ScanRule rule;
    if (request.scanPValue) {
        rule.by = ScanRule::By::PValue;
        rule.level = *request.scanPValue;
        return rule;
    }
    if (request.calls) {
        rule.level = request.calls->value;
        return rule;
    }
    return std::nullopt;
}

std::string RuleLabel(const ScanRule& rule) {
    return (rule.by == ScanRule::By::PValue ? "p<=" : "q<=") + Figure("%.3g", rule.level);
}

double EValueOf(const KnownMotifEnrichment& measured, std::size_t motifs) {
    return std::min(1.0, std::exp(measured.test.logPValue) * static_cast<double>(motifs));
}

// A motif's calling rule by enrichment: the score its sites reach, or why none is called.
std::string ScoreLabel(const KnownMotifEnrichment& measured, double eValue) {
    if (!std::isfinite(measured.test.threshold))
        return "no window weighed";
    if (eValue > kDefaultScanEValue)
        return "not enriched (E " + Figure("%.2g", eValue) + ")";
    return "score>=" + Figure("%.3f", measured.callScore);
}

SearchReport::Motif ReportedMotif(const KnownMotif& known, const std::string& id,
                                  const MotifScanCalls& calls, const Sequences& sequences,
                                  const std::array<double, 4>& frequencies) {
    const int width = known.Width();
    // The figures of the matrix as it is scored, a probability of 0 taken for a small one.
    const ValueRows scored = ScanProbabilities(known.probabilities, frequencies);
    PWM matrix(width, scored);
    SearchReport::Motif motif;
    motif.id = id;
    motif.name = known.name;
    motif.consensus = matrix.GetConsensus();
    motif.probabilities = known.probabilities;
    motif.counts.assign(known.probabilities.size(), {0.0, 0.0, 0.0, 0.0});
    motif.consensusScore = matrix.ConsensusScore();
    motif.informationContent = matrix.InformationContent(frequencies.data());
    motif.siteCount = static_cast<int>(calls.sites.size());
    motif.sequencesWithSites = calls.sequencesWithSite;
    motif.sites.reserve(calls.sites.size());
    for (const ScanSite& called : calls.sites) {
        const SequenceObject& sequence = *sequences[called.hit.sequence];
        SearchReport::Site site;
        site.sequence = called.hit.sequence;
        site.forward = called.hit.forward;
        site.start =
            site.forward ? called.hit.leftmost : sequence.Length() - called.hit.leftmost - width;
        site.score = called.hit.score;
        site.letters = sequence.GetSubSequenceString(site.forward ? plus_strand : minus_strand,
                                                     site.start, width);
        site.pValue = called.pValue;
        site.qValue = called.qValue;
        // The letters of the calls, for a logo of what was found.
        for (int k = 0; k < width; ++k) {
            const int code = NucleotideCode(static_cast<unsigned char>(site.letters[k]));
            if (code >= 0)
                motif.counts[k][code] += 1.0;
        }
        motif.sites.push_back(std::move(site));
    }
    return motif;
}

} // namespace

std::optional<SearchReport> RunScanSearch(const SearchRequest& request, ReportCollector report) {
    std::string format;
    const std::optional<std::vector<KnownMotif>> motifs =
        MotifFileReader::Read(*request.scanFile, &format);
    if (!motifs)
        return std::nullopt;
    Log::Stream() << "Read " << motifs->size() << (motifs->size() == 1 ? " motif" : " motifs")
                  << " (" << format << ") from " << *request.scanFile << "." << std::endl;
    int narrowest = motifs->empty() ? 1 : std::numeric_limits<int>::max();
    for (const KnownMotif& known : *motifs)
        narrowest = std::min(narrowest, known.Width());
    std::optional<ScanData> data = ReadScanData(request, narrowest);
    if (!data)
        return std::nullopt;

    const bool bothStrands = request.strand == both_strands;
    const std::vector<const SequenceObject*> input = View(data->sequences);
    report.DescribeInput(input, *data->background, bothStrands);
    report.DescribeDiscovery(data->backgroundSource, data->controlName);
    if (!data->controlFit.empty())
        report.DescribeControlFit(data->controlFit);
    const std::array<double, 4> frequencies = report.Report().SearchedFrequencies();
    const ScanSequences sequences(input);
    const ScanSequences control(View(data->control));
    const std::optional<ScanRule> rule = RuleOf(request);
    const ScanInput scanInput{&sequences, &control, frequencies, bothStrands};
    int longest = 0;
    for (const SequenceObject* sequence : input)
        longest = std::max(longest, sequence->Length());
    int longestControl = 0;
    for (const auto& sequence : data->control)
        longestControl = std::max(longestControl, sequence->Length());
    Log::Stream()
        << "Scanning " << (bothStrands ? "both strands" : "the input strand")
        << ", sites called at "
        << (rule ? RuleLabel(*rule)
                 : std::string(
                       "each enriched motif's most enriched score or window p 1e-4, the looser"))
        << " against "
        << (HasControlSet(request) ? "the control set " + data->controlName
                                   : std::string("the shuffled copies"))
        << "." << std::endl;

    // The ranking is measured for the enrichment table; the report leads with it when the
    // default rule has measured it anyway (under --pvalue or --fdr it would cost a second
    // scan of every motif).
    const bool ranking = Asked(request, "enrichment") || (!rule && Asked(request, "html"));
    std::vector<SearchReport::KnownMotifRank> rows;
    const std::vector<std::string> ids = UniqueIds(*motifs);
    // Every motif is measured before any is judged: against shuffled copies the test needs
    // the scatter of all of them (ShuffledCopiesTest). What is kept is a few figures per motif;
    // the sites are called and written one motif at a time below.
    std::vector<KnownMotifEnrichment> measures;
    if (!rule || ranking) {
        measures.reserve(motifs->size());
        for (const KnownMotif& known : *motifs)
            measures.push_back(MeasureKnownMotifEnrichment(known.probabilities, scanInput));
        if (!HasControlSet(request) && !measures.empty())
            AllowForShuffledCopies(measures, control.TotalLength());
    }
    for (std::size_t m = 0; m < motifs->size(); ++m) {
        const KnownMotif& known = (*motifs)[m];
        if (known.Width() > longest)
            Log::Errors() << "Warning: motif " << ids[m] << " (" << known.Width()
                          << " positions) is longer than every sequence; it has no site."
                          << std::endl;
        else if (known.Width() > longestControl)
            Report(Level::Warning,
                   "motif " + ids[m] + " (" + std::to_string(known.Width()) +
                       " positions) is longer than every control sequence",
                   "it cannot be tested against the control, and no site of it is called");
        const KnownMotifEnrichment* measured = measures.empty() ? nullptr : &measures[m];
        MotifScanCalls calls;
        if (rule) {
            calls = ScanMotif(known.probabilities, scanInput, *rule);
        } else if (EValueOf(*measured, motifs->size()) <= kDefaultScanEValue) {
            calls = ScanMotifAtScore(known.probabilities, scanInput, measured->callScore);
            // The threshold was chosen on these sequences: the honest figure is the test of
            // the sequences held out of each choice.
            calls.enrichmentPValue = std::exp(measured->test.logPValue);
        } else {
            // Not enriched: any threshold would call chance windows (the one chosen was the best
            // of many tries), so nothing is called.
            calls.enrichmentPValue = std::exp(measured->test.logPValue);
        }
        SearchReport::Motif motif =
            ReportedMotif(known, ids[m], calls, data->sequences, frequencies);
        motif.callingRule =
            rule ? RuleLabel(*rule) : ScoreLabel(*measured, EValueOf(*measured, motifs->size()));
        motif.control = data->controlName;
        motif.enrichment =
            SearchReport::Enrichment{sequences.Size(), calls.controlSequencesWithSite,
                                     control.Size(), calls.enrichmentPValue};
        const std::string line =
            EnrichmentLine(ids[m], known.name, calls, sequences.Size(), control.Size());
        Log::Stream() << line << std::endl;
        SearchProgress::Current().MotifConcluded(line);
        report.AddMotif(std::move(motif));
        if (ranking)
            rows.push_back(RankRow(known, ids[m], *measured, frequencies));
    }
    if (ranking) {
        std::vector<SearchReport::KnownMotifRank> ranked = Ranked(std::move(rows));
        Log::Stream() << "Known motifs by enrichment (of " << ranked.size()
                      << "; sequences with a site at each motif's threshold, input against "
                         "control):"
                      << std::endl;
        for (std::size_t k = 0; k < std::min(kRankingLines, ranked.size()); ++k) {
            const SearchReport::KnownMotifRank& row = ranked[k];
            Log::Stream() << "  " << k + 1 << ". " << row.id
                          << (row.name.empty() || row.name == row.id ? "" : " " + row.name) << ": "
                          << row.inputWithSite << " of " << row.inputSequences << " against "
                          << row.controlWithSite << " of " << row.controlSequences << ", E "
                          << LogProbabilityText(row.logEValue) << std::endl;
        }
        report.SetRanking(std::move(ranked));
    }
    return report.Take();
}
