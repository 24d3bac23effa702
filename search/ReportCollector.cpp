#include "ReportCollector.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <numeric>
#include <sstream>

#include "HtmlReportWriter.h"
#include "InstanceMap.h"
#include "Log.h"
#include "ProgramInfo.h"
#include "ScoreDistribution.h"

namespace {

// Gives an empty string when the clock or the conversion to local time fails, so the report has no
// start time instead of a wrong one.
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return "";
    char text[64];
    // strftime returns 0 when the text does not fit, and the buffer's content is then unspecified,
    // so it must not be used.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local) > 0 ? text : "";
}

std::string Plain(RejectedCandidate::Reason reason, const RejectedCandidate& rejected,
                  const DiscoverySettings& settings) {
    std::ostringstream text;
    switch (reason) {
    case RejectedCandidate::Reason::NoSites:
        text << "no site passed the calling threshold";
        break;
    case RejectedCandidate::Reason::NotSignificant:
        text << "not significant: its E-value is above " << settings.maxEValue;
        break;
    case RejectedCandidate::Reason::LowComplexity:
        text << "low complexity (" << rejected.detail << ")";
        break;
    case RejectedCandidate::Reason::Repeat:
        text << "a repeat of a motif reported already";
        break;
    }
    return text.str();
}

} // namespace

ReportCollector::ReportCollector(std::string commandLine, std::int64_t seed,
                                 ReportListener* listener, bool keepMotifs, bool keepEverySite)
    : _listener(listener), _keepMotifs(keepMotifs), _keepEverySite(keepEverySite) {
    _report.programVersion = kVersion;
    _report.startedAt = LocalTimeNow();
    _report.commandLine = std::move(commandLine);
    _report.seed = seed;
}

void ReportCollector::DescribeInput(const std::vector<const SequenceObject*>& sequences,
                                    const BackgroundModel& background, bool bothStrands) {
    _sequences = sequences;
    // Held beside the score tables through the whole search: sized once, not doubled.
    _report.sequenceIds.clear();
    _report.sequenceIds.reserve(sequences.size());
    _report.sequenceLengths.clear();
    _report.sequenceLengths.reserve(sequences.size());
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        _report.sequenceIds.push_back(sequences[i]->GetID());
        _report.sequenceLengths.push_back(sequences[i]->Length());
    }
    _byAddress.resize(sequences.size());
    std::iota(_byAddress.begin(), _byAddress.end(), 0);
    // Sorts the indices, not the sequences, so the report keeps load order: sequences at addresses
    // 300, 100 and 200 give 1, 2, 0. std::less is needed because a plain < between pointers to
    // unrelated objects has no guaranteed order.
    std::sort(_byAddress.begin(), _byAddress.end(), [this](int a, int b) {
        return std::less<const SequenceObject*>()(_sequences[a], _sequences[b]);
    });
    // An empty model is not asked for its order; the report then says 0.
    _report.backgroundOrder = background.IsEmpty() ? 0 : background.GetOrder();
    if (const double* snf = background.GetSNF())
        _report.backgroundFrequencies = {snf[0], snf[1], snf[2], snf[3]};
    _report.bothStrands = bothStrands;
}

// Binary search in the table DescribeInput sorted, with the same comparison, which must stay the
// same in both places. lower_bound stops at the first address that is not smaller, so an equality
// test has to follow; -1 means the sequence is not one of those described.
int ReportCollector::_IndexOf(const SequenceObject* sequence) const {
    const auto found =
        std::lower_bound(_byAddress.begin(), _byAddress.end(), sequence,
                         [this](int index, const SequenceObject* key) {
                             return std::less<const SequenceObject*>()(_sequences[index], key);
                         });
    return found != _byAddress.end() && _sequences[*found] == sequence ? *found : -1;
}

SearchReport::Motif ReportCollector::_Figures(PWM& matrix, const std::string& identifier,
                                              const double* frequencies) const {
    SearchReport::Motif motif;
    motif.id = identifier;
    motif.consensus = matrix.GetConsensus();
    for (int i = 0; i < matrix.Length(); ++i)
        motif.probabilities.push_back({matrix.GetValueAt(i, 0), matrix.GetValueAt(i, 1),
                                       matrix.GetValueAt(i, 2), matrix.GetValueAt(i, 3)});
    // One row of zeros for each matrix column: AddSpecifiedMotif adds to these in place, while
    // AddDiscoveredMotif replaces them with the counts discovery made.
    motif.counts.assign(motif.probabilities.size(), {0.0, 0.0, 0.0, 0.0});
    motif.consensusScore = matrix.ConsensusScore();
    motif.informationContent = frequencies ? matrix.InformationContent(frequencies) : 0.0;
    return motif;
}

std::string ReportCollector::_Letters(int sequence, bool forward, int start, int width) const {
    return _sequences[sequence]->GetSubSequenceString(forward ? plus_strand : minus_strand, start,
                                                      width);
}

void ReportCollector::_ReadAround(SearchReport::Site& site, int width) const {
    const int length = _sequences[site.sequence]->Length();
    // A site that does not lie inside its sequence has no letters around it to show.
    if (site.start < 0 || width < 0 || site.start > length - width)
        return;
    // Flanks are cut short at the ends of the sequence: a site of width 8 at start 12 in a
    // sequence of 20 letters ends at 20, so after is 0.
    const int before = std::min(SearchReport::kFlankLetters, site.start);
    const int end = site.start + width;
    const int after = std::min(SearchReport::kFlankLetters, length - end);
    site.leftFlank = _Letters(site.sequence, site.forward, site.start - before, before);
    site.rightFlank = _Letters(site.sequence, site.forward, end, after);
}

void ReportCollector::AddMotif(SearchReport::Motif motif) {
    const int width = static_cast<int>(motif.probabilities.size());
    for (SearchReport::Site& site : motif.sites)
        _ReadAround(site, width);
    _Add(std::move(motif));
    // The outputs written as the search goes have had every site; those written at the end
    // read the first ones and where all of them lie.
    if (_keepMotifs && !_keepEverySite) {
        SearchReport::Motif& kept = _report.motifs.back();
        kept.spread = HtmlReportWriter::Spread(_report, kept);
        const auto shown = static_cast<std::size_t>(HtmlReportWriter::kSitesShown);
        if (kept.sites.size() > shown) {
            kept.sites.resize(shown);
            kept.sites.shrink_to_fit();
        }
    }
}

void ReportCollector::AddSpecifiedMotif(PlovaneRun& run, PWM& matrix, const std::string& identifier,
                                        double logLikelihood, const double* frequencies) {
    SearchReport::Motif motif = _Figures(matrix, identifier, frequencies);
    motif.logLikelihood = logLikelihood;
    // These two totals are the run's own figures. They are not counted from the list built below,
    // which leaves out instances whose parent sequence is missing or was not described.
    motif.sequencesWithSites = run.NumberOfSequencesWithInstances();
    motif.siteCount = run.NumberOfInstances();
    const int width = matrix.Length();
    if (InstanceMap* map = run.GetInstanceMap()) {
        motif.sites.reserve(map->Size());
        for (const auto& instance : *map) {
            if (!instance || instance->ParentSequence() == nullptr)
                continue;
            const int index = _IndexOf(instance->ParentSequence());
            if (index < 0)
                continue;
            SearchReport::Site site;
            site.sequence = index;
            site.forward = instance->Strand() == plus_strand;
            site.start = instance->Start();
            site.score = instance->Score();
            // As the site shows them: the same letters as the sequence's wherever the site
            // fits, nothing where it does not.
            if (const std::string* letters = instance->PrintSite())
                site.letters = *letters;
            _ReadAround(site, width);
            // Codes outside 0 to 3 count for no letter, so a column's total can be below the
            // number of sites: codes 2, 0, 4 add one to counts[0][2] and counts[1][0] and nothing
            // to the third column. The loop stops at the shorter of the width and the code list.
            if (const std::vector<int>* codes = instance->Site())
                for (int k = 0; k < width && k < static_cast<int>(codes->size()); ++k)
                    if ((*codes)[k] >= 0 && (*codes)[k] <= 3)
                        motif.counts[k][(*codes)[k]] += 1.0;
            motif.sites.push_back(std::move(site));
        }
    }
    _Add(std::move(motif));
}

void ReportCollector::AddDiscoveredMotif(const DiscoveredMotif& discovered, PWM& matrix,
                                         const std::string& identifier, const double* frequencies,
                                         int width) {
    SearchReport::Motif motif = _Figures(matrix, identifier, frequencies);
    motif.logLikelihood = discovered.refined.logLikelihoodRatio;
    motif.counts = discovered.siteCounts;
    motif.siteCount = static_cast<int>(discovered.calls.sites.size());
    // A site's p-value: how often a background window, its letters drawn independently at
    // the searched frequencies, scores as well under the motif's log-odds against them. One
    // distribution per motif; the site's weight stays the search's own score.
    const std::array<double, 4> searched = _report.SearchedFrequencies();
    const std::vector<std::array<double, 4>> logOdds =
        ScoreDistribution::LogOdds(motif.probabilities, searched);
    // Built from the same log-odds table that scores each site's letters below. The two must
    // match, or a score would be looked up in the distribution of a different scale.
    const ScoreDistribution background(logOdds, searched);
    std::vector<int> withSites;
    for (const CalledSite& called : discovered.calls.sites) {
        SearchReport::Site site;
        site.sequence = called.location.sequence;
        site.forward = called.location.forward;
        site.start = called.location.start;
        site.score = called.score;
        site.letters = _Letters(site.sequence, site.forward, site.start, width);
        site.pValue = background.PValue(ScoreDistribution::ScoreLetters(logOdds, site.letters));
        _ReadAround(site, width);
        withSites.push_back(site.sequence);
        motif.sites.push_back(std::move(site));
    }
    // unique merges only neighbouring equals, so the indices are sorted first: sites in sequences
    // 4, 1, 4 become 1, 4, 4 and count as 2 sequences. This is a separate list so that motif.sites
    // keeps the call order.
    std::sort(withSites.begin(), withSites.end());
    motif.sequencesWithSites =
        static_cast<int>(std::unique(withSites.begin(), withSites.end()) - withSites.begin());
    motif.eValue = discovered.eValue;
    motif.support = discovered.support;
    motif.restarts = discovered.restartsRun;
    motif.candidatesTried = discovered.candidatesTried;
    if (!discovered.origin.empty())
        motif.origin = discovered.origin;
    motif.fdr = discovered.calls.fdr;
    motif.callingRule = discovered.calls.label;
    motif.control = _report.control;
    if (!discovered.widthChoice.empty())
        motif.widthChoice = discovered.widthChoice;
    // Naming has to come before _Add, as the listener may write the motif at once and would
    // otherwise write it without its names.
    if (_naming != nullptr) {
        _naming->Name(motif, _report.backgroundFrequencies);
        Log::Stream() << "Motif " << motif.id << ": " << MotifNaming::Summary(motif) << "."
                      << std::endl;
    }
    _Add(std::move(motif));
}

void ReportCollector::AddRejected(const std::vector<RejectedCandidate>& rejected,
                                  const DiscoverySettings& settings) {
    for (const RejectedCandidate& candidate : rejected)
        _report.rejected.push_back({candidate.search, candidate.consensus, candidate.width,
                                    candidate.eValue, candidate.fdr,
                                    Plain(candidate.reason, candidate, settings)});
}

// The motif is stored first so that the listener sees it as part of the report. The reference it
// receives holds only during the call: the motif may be removed right after, and a later push_back
// can move the stored ones.
void ReportCollector::_Add(SearchReport::Motif motif) {
    _report.motifs.push_back(std::move(motif));
    if (_listener != nullptr)
        _listener->MotifAdded(_report, _report.motifs.back());
    if (!_keepMotifs)
        _report.motifs.pop_back();
}
