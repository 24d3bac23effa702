#include "ReportCollector.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "InstanceMap.h"
#include "ScoreDistribution.h"

ReportCollector::ReportCollector(std::string commandLine, std::int64_t seed,
                                 ReportListener* listener, bool keepMotifs)
    : _listener(listener), _keepMotifs(keepMotifs) {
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
    std::sort(_byAddress.begin(), _byAddress.end(), [this](int a, int b) {
        return std::less<const SequenceObject*>()(_sequences[a], _sequences[b]);
    });
    _report.backgroundOrder = background.IsEmpty() ? 0 : background.GetOrder();
    if (const double* snf = background.GetSNF())
        _report.backgroundFrequencies = {snf[0], snf[1], snf[2], snf[3]};
    _report.bothStrands = bothStrands;
}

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
    motif.counts.assign(motif.probabilities.size(), {0.0, 0.0, 0.0, 0.0});
    motif.consensusScore = matrix.ConsensusScore();
    motif.informationContent = frequencies ? matrix.InformationContent(frequencies) : 0.0;
    return motif;
}

std::string ReportCollector::_Letters(int sequence, bool forward, int start, int width) const {
    return _sequences[sequence]->GetSubSequenceString(forward ? plus_strand : minus_strand, start,
                                                      width);
}

void ReportCollector::AddSpecifiedMotif(PlovaneRun& run, PWM& matrix, const std::string& identifier,
                                        double logLikelihood, const double* frequencies) {
    SearchReport::Motif motif = _Figures(matrix, identifier, frequencies);
    motif.logLikelihood = logLikelihood;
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
        withSites.push_back(site.sequence);
        motif.sites.push_back(std::move(site));
    }
    std::sort(withSites.begin(), withSites.end());
    motif.sequencesWithSites =
        static_cast<int>(std::unique(withSites.begin(), withSites.end()) - withSites.begin());
    motif.eValue = discovered.eValue;
    motif.support = discovered.support;
    motif.restarts = discovered.restartsRun;
    motif.fdr = discovered.calls.fdr;
    motif.callingRule = discovered.calls.label;
    motif.control = _report.control;
    if (!discovered.widthChoice.empty())
        motif.widthChoice = discovered.widthChoice;
    _Add(std::move(motif));
}

void ReportCollector::_Add(SearchReport::Motif motif) {
    _report.motifs.push_back(std::move(motif));
    if (_listener != nullptr)
        _listener->MotifAdded(_report, _report.motifs.back());
    if (!_keepMotifs)
        _report.motifs.pop_back();
}
