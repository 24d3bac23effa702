#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "Discovery.h"
#include "MotifNaming.h"
#include "PWM.h"
#include "PlovaneRun.h"
#include "SearchReport.h"
#include "SequenceObject.h"

// Told of each motif as the search adds it to its report, so that outputs written as the
// search goes need not wait for its end.
class ReportListener {
  public:
    virtual void MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) = 0;

  protected:
    ~ReportListener() = default;
};

// Gathers what a search reports, from the engine's objects, into the plain data every
// output is written from.
class ReportCollector {
  public:
    // listener, when given, hears of every motif added (and must outlive the collector).
    // With keepMotifs false, a motif is handed to the listener and then let go: a search of
    // many runs whose outputs are all written as it goes holds no site beyond its motif.
    // The report is stamped with the program's version and the local time of construction.
    // With keepEverySite false, a motif made by the search itself (AddMotif) is kept with
    // its first HtmlReportWriter::kSitesShown sites and where all of them lie: a scan of many
    // motifs then holds no more sites than its report shows.
    ReportCollector(std::string commandLine, std::int64_t seed, ReportListener* listener,
                    bool keepMotifs = true, bool keepEverySite = true);

    // The files the search reads, as the command line names them.
    void NameFiles(std::optional<std::string> sequenceFile,
                   std::optional<std::string> backgroundFile) {
        _report.sequenceFile = std::move(sequenceFile);
        _report.backgroundFile = std::move(backgroundFile);
    }

    // The searched sequences (in load order) and the background they were scored against.
    void DescribeInput(const std::vector<const SequenceObject*>& sequences,
                       const BackgroundModel& background, bool bothStrands);
    // Discovery: where the background came from when no model file was given, and what the
    // motifs are weighed against; the comment line of every motif repeats the latter.
    void DescribeDiscovery(std::optional<std::string> backgroundSource, std::string control) {
        _report.backgroundSource = std::move(backgroundSource);
        _report.control = std::move(control);
    }
    // How the control set was fitted to the input ("cut into ...; 245 of them kept, ...").
    void DescribeControlFit(std::string fit) { _report.controlFit = std::move(fit); }
    // Whether the browser exports place sites of sequences named chr:start-end on the genome.
    void PlaceInGenome(bool genomeCoordinates) { _report.genomeCoordinates = genomeCoordinates; }
    // Names every motif added after the known motifs it resembles (and must outlive the
    // collector).
    void NameMotifsWith(MotifNaming* naming) {
        _naming = naming;
        _report.databases = naming->Files();
    }
    // A motif of the specified search: the run's final alignment, in alignment order, and
    // the matrix built from it. Each site keeps the letters the run's site shows.
    void AddSpecifiedMotif(PlovaneRun& run, PWM& matrix, const std::string& identifier,
                           double logLikelihood, const double* frequencies);
    // A motif of discovery mode, its sites the calls in call order with their p-values, with
    // the label of the rule that called them ("posterior>=0.70"). DescribeInput comes first:
    // the p-values need its letter frequencies and strands.
    void AddDiscoveredMotif(const DiscoveredMotif& motif, PWM& matrix,
                            const std::string& identifier, const double* frequencies, int width);

    // Discovery: the candidates it turned down, the reasons in plain words.
    void AddRejected(const std::vector<RejectedCandidate>& rejected,
                     const DiscoverySettings& settings);
    // A motif made by the search itself (a scanned motif, its sites the calls). Its sites get
    // the letters around them, as the sites of the other modes do.
    void AddMotif(SearchReport::Motif motif);
    // Discovery: the central enrichment of motif `index` (in report order).
    void SetCentral(std::size_t index, SearchReport::Motif::Central central) {
        _report.motifs[index].central = std::move(central);
    }
    // Scanning: the known motifs ranked by enrichment, best first.
    void SetRanking(std::vector<SearchReport::KnownMotifRank> ranking) {
        _report.ranking = std::move(ranking);
    }

    const SearchReport& Report() const { return _report; }
    // The report gathered, for the caller to keep; the collector is done with.
    SearchReport Take() { return std::move(_report); }

  private:
    SearchReport::Motif _Figures(PWM& matrix, const std::string& identifier,
                                 const double* frequencies) const;
    std::string _Letters(int sequence, bool forward, int start, int width) const;
    // The letters flanking a site, on its strand.
    void _ReadAround(SearchReport::Site& site, int width) const;
    void _Add(SearchReport::Motif motif);

    SearchReport _report;
    ReportListener* _listener;
    bool _keepMotifs;
    bool _keepEverySite;
    std::vector<const SequenceObject*> _sequences;
    // The sequences' indices in the order of their addresses: a site names its sequence by
    // address. A sorted table rather than a hash map, as it is held through the search beside
    // the score tables (4 bytes a sequence).
    std::vector<int> _byAddress;
    int _IndexOf(const SequenceObject* sequence) const;
    MotifNaming* _naming = nullptr;
};
