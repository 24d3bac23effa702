#include "DiscoveryCommand.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Discovery.h"
#include "FastaIO.h"
#include "Instance.h"
#include "Log.h"
#include "PWM.h"
#include "SearchInputs.h"

namespace {

constexpr int kRefused = 255;
constexpr const char* kProgramName = "Plovane";
constexpr int kDefaultRestarts = 8;
constexpr int kSupportToStop = 3;
// Restarts search a random subset of about this many letters when the input is larger;
// refinement, calls and controls always use every sequence. Measured on 2,000 x 500 letters
// with a motif in half the sequences: at 100,000 two restarts in five missed the motif, at
// 150,000 none; 300,000 and all 1,000,000 gave the same calls in 2 to 4 times the time.
// (A restart costs time in proportion to the letters it searches.)
constexpr long long kRestartLetters = 150000;
// Motifs are reported when significant at 5%, unless --evalue says otherwise.
constexpr double kMaxEValue = 0.05;
// Posterior a site must reach to be called, unless --posterior says otherwise.
constexpr double kPosteriorThreshold = 0.7;

std::vector<std::unique_ptr<SequenceObject>> LoadSequences(const std::string& path) {
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    FastaIO reader(path);
    while (reader.HasNext()) {
        std::unique_ptr<SequenceObject> sequence = reader.NextSequence();
        if (!sequence)
            break;
        sequences.push_back(std::move(sequence));
    }
    return sequences;
}

std::string Formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The result file's comment line of a discovered motif: the search's own fields, then the
// figures only discovery has.
std::string Comment(const std::string& identifier, PWM& matrix, const DiscoveredMotif& motif,
                    int sequencesWithSites, const double* frequencies, CallRule rule) {
    std::string line = GFFWriter::MotifComment(
        identifier, matrix.GetConsensus(), sequencesWithSites,
        static_cast<int>(motif.calls.sites.size()), matrix.ConsensusScore(),
        matrix.InformationContent(frequencies), motif.refined.logLikelihoodRatio);
    line += "\tE: " + Formatted("%.2e", motif.eValue);
    line += "\tsupport: " + std::to_string(motif.support) + "/" + std::to_string(motif.restartsRun);
    line += "\tfdr: " + Formatted("%.3f", motif.calls.fdr);
    line += rule == CallRule::Posterior
                ? "\tthreshold: posterior>=" + Formatted("%.2f", motif.calls.threshold)
                : "\tthreshold: q<=" + Formatted("%.3g", motif.calls.threshold);
    return line;
}

} // namespace

int RunDiscovery(const PlovaneOptions& options, std::int64_t seed, GFFWriter& gff,
                 PWMIO* matrixWriter, ReportCollector* report) {
    const std::vector<std::unique_ptr<SequenceObject>> sequences =
        LoadSequences(*options.fastaFile);
    long long letters = 0;
    int longest = 0;
    std::vector<const SequenceObject*> input;
    for (const auto& sequence : sequences) {
        input.push_back(sequence.get());
        letters += sequence->Length();
        longest = std::max(longest, sequence->Length());
    }
    Log::Stream() << "Read " << sequences.size() << " sequences (" << letters << " letters)."
                  << std::endl;
    if (sequences.size() <= 1) {
        ReportTooFewSequences();
        return kRefused;
    }
    if (!MotifFits(options.motifLength, longest))
        return kRefused;
    const PlovaneOptions effective = EffectiveSettings(options, longest);
    const std::unique_ptr<BackgroundModel> background = LoadSearchBackground(*options.bgFile);
    if (!background)
        return kRefused;

    DiscoverySettings settings;
    settings.restart.width = effective.motifLength;
    settings.restart.strand = effective.strand;
    settings.restart.prior = effective.prior;
    settings.restart.maxSites = effective.maxSites;
    settings.restart.overlap = effective.overlap;
    settings.restart.subsetLetters = kRestartLetters;
    settings.restart.keepLog = effective.verbose;
    settings.motifs = effective.motifs;
    settings.restarts = effective.runs.value_or(kDefaultRestarts);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    settings.threads = effective.threads.value_or(std::max(cores, 1));
    settings.seed = seed;
    settings.rule = effective.fdrLevel ? CallRule::QValue : CallRule::Posterior;
    settings.fdrLevel = effective.fdrLevel.value_or(0.05);
    settings.posteriorThreshold = effective.posterior.value_or(kPosteriorThreshold);
    settings.stopAtSupport = effective.earlyStop ? kSupportToStop : 0;
    settings.maxEValue = effective.maxEValue.value_or(kMaxEValue);

    Discovery discovery(input, *background, settings);
    Log::Stream() << "Discovery: motif length " << settings.restart.width << ", "
                  << (settings.restart.strand == both_strands ? "both strands" : "input strand")
                  << ", up to " << settings.restarts << " restarts per motif on "
                  << settings.threads << " threads, " << discovery.ControlCopyCount()
                  << " shuffled copies as control; ";
    if (discovery.CrossValidates())
        Log::Stream() << "motifs tested by five further searches, each on four fifths of the input."
                      << std::endl;
    else if (discovery.HeldOutCount() > 0)
        Log::Stream() << discovery.HeldOutCount() << " sequences held out to test the motifs."
                      << std::endl;
    else
        Log::Stream() << "too few sequences to hold any out: significance is measured on the "
                         "sequences the motif was learnt from."
                      << std::endl;
    const std::vector<DiscoveredMotif> motifs = discovery.Run(Log::Stream());
    if (report)
        report->DescribeInput(input, *background, settings.restart.strand == both_strands);

    const std::string programName = kProgramName;
    const int width = settings.restart.width;
    for (const DiscoveredMotif& motif : motifs) {
        PWM matrix(width, ValueRows(motif.probabilities.begin(), motif.probabilities.end()));
        const std::string identifier =
            GFFWriter::MotifIdentifier(1, motif.number, matrix.GetConsensus());
        std::vector<int> withSites;
        for (const CalledSite& site : motif.calls.sites)
            withSites.push_back(site.location.sequence);
        withSites.erase(std::unique(withSites.begin(), withSites.end()), withSites.end());

        const std::string comment =
            Comment(identifier, matrix, motif, static_cast<int>(withSites.size()),
                    background->GetSNF(), settings.rule);
        gff.AddComment(&comment);
        for (const CalledSite& site : motif.calls.sites) {
            Instance instance(input[site.location.sequence],
                              site.location.forward ? plus_strand : minus_strand,
                              site.location.start, width);
            instance.SetScore(site.score);
            instance.SetID(&identifier);
            gff.WriteInstance(instance, programName);
        }
        if (matrixWriter != nullptr) {
            matrix.SetScore(motif.refined.logLikelihoodRatio);
            matrix.SetID(identifier);
            matrixWriter->WriteMatrix(matrix);
        }
        if (report)
            report->AddDiscoveredMotif(motif, matrix, identifier, background->GetSNF(), width);
    }
    return 0;
}
