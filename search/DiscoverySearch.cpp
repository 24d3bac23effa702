#include "DiscoverySearch.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <string>

#include "GFFWriter.h"
#include "Log.h"
#include "MotifCentrality.h"
#include "PWM.h"
#include "ScanCalls.h"
#include "ScanSequences.h"
#include "ScoreDistribution.h"
#include "SearchInputs.h"
#include "ShuffledControl.h"

namespace {

// The control set, read like the input; absent, with a message, when it is refused, holds no
// sequence or the search (its shape given with the input's, and completed with the control
// set's) would not fit in memory with it. Refused while it is read as soon as what has come
// of it could not fit, as the input is.
std::optional<ControlSet> ReadControlSequences(const SearchRequest& request,
                                               const std::vector<GenomeWindow>& windows,
                                               std::int64_t seed, SearchShape& shape,
                                               bool verbose) {
    const long long available = AvailableMemoryBytes();
    ReadingLimits limits;
    limits.fits = [&](long long letters, long long longest) {
        SearchShape soFar = shape;
        soFar.control = ShapeReadSoFar(letters, longest);
        return TablesFitInMemory(shape.input.letters + letters, SearchMemoryBytes(soFar), available,
                                 shape.threads, true);
    };
    return ReadSearchControl(request, windows, static_cast<std::uint64_t>(seed), std::move(limits),
                             [&](const SequenceShape& control) {
                                 shape.control = control;
                                 return SearchFitsInMemory(shape, verbose);
                             });
}

// Shared by PrepareDiscovery, which needs the minimum for its length check, and SettingsOf, so
// both work from the same range.
WidthRange WidthRangeOf(const SearchRequest& request) {
    if (request.widthRange)
        return {request.widthRange->first, request.widthRange->second};
    return DiscoverySettings().searchedWidths;
}

DiscoverySettings SettingsOf(const SearchRequest& request, std::int64_t seed) {
    DiscoverySettings settings;
    settings.restart.width = request.motifLength;
    if (!request.motifLengthGiven) {
        settings.widths = WidthRangeOf(request);
        settings.restart.width =
            std::clamp(settings.searchWidth, settings.widths->min, settings.widths->max);
    }
    settings.restart.strand = request.strand;
    settings.restart.prior = request.prior;
    settings.restart.maxSites = request.maxSites;
    settings.restart.overlap = request.overlap;
    settings.restart.keepLog = request.verbose;
    settings.motifs = MotifsOf(request);
    if (request.runs)
        settings.restarts = *request.runs;
    settings.threads = ThreadsOf(request);
    settings.seed = seed;
    if (request.calls)
        settings.calls = *request.calls;
    if (!request.earlyStop)
        settings.stopAtSupport = 0;
    if (request.maxEValue)
        settings.maxEValue = *request.maxEValue;
    if (request.stopAfter)
        settings.stopAfter = *request.stopAfter;
    return settings;
}

// Sites and matrices of merged restarts must fit the input they claim to come from (a
// fingerprint match makes that near certain; this keeps a forged shard from reading past a
// sequence).
bool ShardSitesFit(const std::vector<RestartCandidate>& restarts, const SequenceSet& set,
                   const std::vector<std::string>& files) {
    for (const RestartCandidate& candidate : restarts) {
        // A candidate that found nothing may have a matrix of another size, but its sites, if it
        // lists any, are still checked below.
        bool fits =
            candidate.refined.probabilities.size() == static_cast<std::size_t>(set.Width()) ||
            !candidate.found;
        // The order of the tests matters: Windows is asked about a sequence after its index has
        // proved to be in range. With 11 windows, starts 0 to 10 pass and 11 is refused.
        for (const SiteLocation& site : candidate.restart.sites)
            fits = fits && site.sequence >= 0 && site.sequence < set.Size() && site.start >= 0 &&
                   site.start < set.Windows(site.sequence);
        if (!fits) {
            std::cerr << "Error: restart " << candidate.restart.number << " in the shards "
                      << files[0] << " and the rest does not fit the input." << std::endl;
            return false;
        }
    }
    return true;
}

// Uses the restarts of the shards in place of the discovery's own; false, with a message,
// when the shards are of another search or do not fit the input.
bool UseShards(Discovery& discovery, const DiscoverySettings& settings,
               const std::vector<Shard>& shards, const std::vector<std::string>& files) {
    // Needs at least one shard, which the caller makes sure of. The fingerprint is compared before
    // any restart is looked at, since sites mean nothing against other sequences.
    if (shards[0].fingerprint != discovery.Fingerprint()) {
        std::cerr << "Error: the shards " << files[0]
                  << " and the rest were made from other sequences, background or "
                     "settings than this search."
                  << std::endl;
        return false;
    }
    // One slot per restart of the whole search, filled by number, so the order in which the shards
    // are given does not matter. Numbers count from 1: restart 1 goes to slot 0. If two shards
    // hold the same number, the later one stays.
    std::vector<RestartCandidate> restarts(static_cast<std::size_t>(settings.restarts));
    for (const Shard& shard : shards)
        for (const RestartCandidate& candidate : shard.candidates)
            restarts[candidate.restart.number - 1] = candidate;
    if (!ShardSitesFit(restarts, discovery.Sequences(), files))
        return false;
    // Handed over after both checks have passed, so refused shards leave the discovery unchanged.
    discovery.UseRestarts(std::move(restarts));
    return true;
}

void AnnounceDiscovery(const Discovery& discovery, const DiscoverySettings& settings,
                       const std::string& control) {
    std::ostream& log = Log::Stream();
    log << "Discovery: ";
    if (settings.widths)
        log << "widths " << settings.widths->min << "-" << settings.widths->max
            << " (candidates searched at " << settings.restart.width << ", each motif's width "
            << "fitted)";
    else
        log << "motif length " << settings.restart.width;
    log << ", " << (settings.restart.strand == both_strands ? "both strands" : "input strand")
        << ", up to " << settings.restarts << " restarts per motif on " << settings.threads
        << " threads, ";
    if (discovery.HasControlSet())
        log << "the control set " << control << " as control; ";
    else
        log << discovery.ControlCopyCount() << " shuffled copies ("
            << ShuffledControl::Description() << ") as control; ";
    if (discovery.CrossValidates()) {
        log << "motifs tested by five further searches, each on four fifths of the input";
        if (discovery.NullSearches() > 0)
            log << ", and against the same search on " << discovery.NullSearches()
                << " copies of the input shuffled piece by piece";
        log << "." << std::endl;
    } else if (discovery.HeldOutCount() > 0)
        log << discovery.HeldOutCount() << " sequences held out to test the motifs." << std::endl;
    else
        log << "too few sequences to hold any out: significance is measured on the "
               "sequences the motif was learnt from."
            << std::endl;
}

} // namespace

std::optional<DiscoveryInput> PrepareDiscovery(const SearchRequest& request, std::int64_t seed) {
    // Without -w, the narrowest width searched must fit in a sequence.
    SearchRequest checked = request;
    if (!request.motifLengthGiven)
        checked.motifLength = WidthRangeOf(request).min;
    std::optional<SearchSequences> read = ReadSearchSequences(checked, SearchMode::Discovery);
    if (!read)
        return std::nullopt;
    DiscoveryInput prepared;
    prepared.sequences = std::move(read->sequences);
    for (const auto& sequence : prepared.sequences)
        prepared.input.push_back(sequence.get());
    SearchShape shape = ShapeOfSearch(request, true, ShapeOf(prepared.sequences));
    if (HasControlSet(request)) {
        std::optional<ControlSet> control =
            ReadControlSequences(request, read->windows, seed, shape, request.verbose);
        if (!control)
            return std::nullopt;
        prepared.controlSequences = std::move(control->sequences);
        for (const auto& sequence : prepared.controlSequences)
            prepared.control.push_back(sequence.get());
        prepared.controlName = std::move(control->name);
        FittedControl fitted = FitControlToInput(request, prepared.input, prepared.control);
        prepared.controlPieces = std::move(fitted.pieces);
        prepared.control = std::move(fitted.control);
        prepared.controlFit = std::move(fitted.description);
        // Candidates are searched and tested at this width (within the longest sequence).
        const int width = static_cast<int>(std::min<long long>(shape.width, shape.input.longest));
        if (!ControlCanTest(prepared.control, prepared.controlName, width, prepared.input))
            return std::nullopt;
        WarnOfControlLengths(prepared.input, prepared.control, prepared.controlName);
    }
    NoteLongSearch(shape, request.verbose);
    SearchBackground background = PrepareBackground(request, prepared.input, prepared.control);
    prepared.background = std::move(background.model);
    prepared.backgroundSource = std::move(background.source);
    if (!prepared.background)
        return std::nullopt;
    prepared.settings = SettingsOf(read->settings, seed);
    if (prepared.settings.widths) {
        // The search width, too, must fit in the longest sequence.
        int longest = 0;
        for (const SequenceObject* sequence : prepared.input)
            longest = std::max(longest, sequence->Length());
        prepared.settings.restart.width = std::min(prepared.settings.restart.width, longest);
        prepared.settings.widths->max = std::min(prepared.settings.widths->max, longest);
    }
    return prepared;
}

namespace {

// In sequences of one length (windows cut around peak summits), whether each reported motif's
// best windows pile up at the centre: a sequence counts when its best window scores at least
// as well as the motif's weakest called site, scored as a scan scores it.
void MeasureCentrality(ReportCollector& report, const std::vector<const SequenceObject*>& input,
                       bool bothStrands) {
    const SearchReport& seen = report.Report();
    if (seen.motifs.empty())
        return;
    const ScanSequences sequences(input);
    const std::array<double, 4> frequencies = seen.SearchedFrequencies();
    for (std::size_t m = 0; m < seen.motifs.size(); ++m) {
        const SearchReport::Motif& motif = seen.motifs[m];
        if (motif.sites.empty())
            continue;
        const std::vector<std::array<double, 4>> scores = ScoreDistribution::LogOdds(
            ScanProbabilities(motif.probabilities, frequencies), frequencies);
        double weakest = std::numeric_limits<double>::infinity();
        for (const SearchReport::Site& site : motif.sites)
            weakest = std::min(weakest, ScoreDistribution::ScoreLetters(scores, site.letters));
        const std::optional<CentralEnrichmentTest> central =
            MotifCentrality(scores, bothStrands, sequences, weakest);
        if (!central || central->sites == 0)
            continue;
        SearchReport::Motif::Central figures;
        figures.sequences = central->sites;
        figures.windowLetters = central->windowLetters;
        figures.inWindow = central->sitesInWindow;
        figures.expected = central->expectedInWindow;
        figures.logPValue = central->logPValue;
        figures.positions = central->histogram;
        report.SetCentral(m, std::move(figures));
    }
}

} // namespace

// The motifs of a search are found one after another, each in what the earlier ones left; the
// order says which pattern the sampler and the seeds settled on first, not which is the most
// significant. On promoters the GC box, made of many weak sites, is found first, and a factor
// held by fewer but sharper sites follows it with a far smaller E. Motifs are reported best
// first (equal E-values in the order found), renumbered, and the log says so when the order
// changed.
void OrderByEValue(std::vector<DiscoveredMotif>& motifs, std::ostream& log) {
    std::stable_sort(
        motifs.begin(), motifs.end(),
        [](const DiscoveredMotif& a, const DiscoveredMotif& b) { return a.eValue < b.eValue; });
    bool moved = false;
    for (std::size_t k = 0; k < motifs.size(); ++k)
        moved = moved || motifs[k].number != static_cast<int>(k) + 1;
    if (!moved)
        return;
    log << "Motifs reported best first, by E-value:";
    for (std::size_t k = 0; k < motifs.size(); ++k) {
        DiscoveredMotif& motif = motifs[k];
        const int width = static_cast<int>(motif.probabilities.size());
        PWM matrix(width, ValueRows(motif.probabilities.begin(), motif.probabilities.end()));
        log << (k == 0 ? " " : "; ") << k + 1 << " is motif " << motif.number << " of the search ("
            << matrix.GetConsensus() << ", E " << motif.eValue << ")";
        motif.number = static_cast<int>(k) + 1;
    }
    log << std::endl;
}

std::optional<SearchReport> RunDiscoverySearch(const SearchRequest& request, std::int64_t seed,
                                               const std::vector<Shard>& shards,
                                               ReportCollector report) {
    std::optional<DiscoveryInput> prepared = PrepareDiscovery(request, seed);
    if (!prepared)
        return std::nullopt;
    DiscoverySettings& settings = prepared->settings;
    const BackgroundModel& background = *prepared->background;
    if (!shards.empty()) {
        // A merged search equals one process that ran every restart.
        settings.restarts = shards[0].restarts;
        settings.stopAtSupport = 0;
    }
    Discovery discovery(prepared->input, background, settings, prepared->control);
    if (!shards.empty() && !UseShards(discovery, settings, shards, request.mergeFiles))
        return std::nullopt;
    AnnounceDiscovery(discovery, settings, prepared->controlName);
    std::vector<DiscoveredMotif> motifs = discovery.Run(Log::Stream());
    OrderByEValue(motifs, Log::Stream());

    report.DescribeInput(prepared->input, background, settings.restart.strand == both_strands);
    report.DescribeDiscovery(prepared->backgroundSource,
                             discovery.HasControlSet() ? prepared->controlName : "shuffled");
    if (!prepared->controlFit.empty())
        report.DescribeControlFit(prepared->controlFit);
    for (const DiscoveredMotif& motif : motifs) {
        const int width = static_cast<int>(motif.probabilities.size());
        PWM matrix(width, ValueRows(motif.probabilities.begin(), motif.probabilities.end()));
        const std::string identifier =
            GFFWriter::MotifIdentifier(1, motif.number, matrix.GetConsensus());
        report.AddDiscoveredMotif(motif, matrix, identifier, background.GetSNF(), width);
    }
    MeasureCentrality(report, prepared->input, settings.restart.strand == both_strands);
    report.AddRejected(discovery.Rejected(), settings);
    return report.Take();
}
