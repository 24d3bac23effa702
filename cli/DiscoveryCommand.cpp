/*
 * Runs a motif discovery from parsed options, either whole, as one range of restarts, or merged
 * from such ranges. Prepare loads the sequences and background, refuses input that cannot be
 * searched and fills in the settings; RunShard and RunDiscovery both start from it, so their
 * fingerprints can be compared. RunShard saves its restarts to a file. ReadShards reads such files
 * back and has to succeed before the shards go to RunDiscovery, which puts the restarts in order,
 * lets Discovery finish the search and writes each motif to the result file and, when given, the
 * matrix file and the report.
 */
#include "DiscoveryCommand.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Discovery.h"
#include "Instance.h"
#include "Log.h"
#include "OutputFile.h"
#include "PWM.h"
#include "SearchInputs.h"
#include "SequenceLoader.h"

namespace {

// Exit status when the input, the shards or the output path are turned down before the search
// runs; a shard whose writing fails afterwards gives 1 instead.
constexpr int kRefused = 255;
constexpr const char* kProgramName = "Plovane";
constexpr int kDefaultRestarts = 8;
// Restarts that must find the best motif before the remaining ones are skipped; Prepare passes 0
// in its place when early stopping is off.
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

// The format must hold exactly one conversion, for a double. snprintf cuts the text at 63
// characters; "%.2e" turns 0.00012 into "1.20e-04".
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
    // Each added field starts with a tab and its own label, so the fields MotifComment wrote keep
    // their places.
    line += "\tE: " + Formatted("%.2e", motif.eValue);
    line += "\tsupport: " + std::to_string(motif.support) + "/" + std::to_string(motif.restartsRun);
    line += "\tfdr: " + Formatted("%.3f", motif.calls.fdr);
    // The sign follows the rule: a posterior must reach the threshold, a q-value must not exceed
    // it. A threshold of 0.7 reads "posterior>=0.70", one of 0.05 reads "q<=0.05".
    line += rule == CallRule::Posterior
                ? "\tthreshold: posterior>=" + Formatted("%.2f", motif.calls.threshold)
                : "\tthreshold: q<=" + Formatted("%.3g", motif.calls.threshold);
    return line;
}

} // namespace

namespace {

// What a discovery search needs before it starts: the sequences, the background and the
// settings, each refused with its message when it cannot be had.
struct Prepared {
    // Owns the sequences; input below points into them, so this must live as long as any Discovery
    // or Instance built on input.
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    // Same order as sequences; the sequence number of a site is an index into this vector.
    std::vector<const SequenceObject*> input;
    std::unique_ptr<BackgroundModel> background;
    DiscoverySettings settings;
};

// The checks run from cheap to costly, and each needs the one before: the longest sequence bounds
// the motif length, and the letter total bounds the memory, before the background is loaded.
// Callers must have set fastaFile and bgFile, which are dereferenced here. On false, prepared may
// be partly filled and should be dropped.
bool Prepare(const PlovaneOptions& options, std::int64_t seed, Prepared& prepared) {
    prepared.sequences = SequenceLoader::Load(*options.fastaFile, SequenceLoader::Echo::Silent);
    long long letters = 0;
    int longest = 0;
    for (const auto& sequence : prepared.sequences) {
        prepared.input.push_back(sequence.get());
        letters += sequence->Length();
        longest = std::max(longest, sequence->Length());
    }
    Log::Stream() << "Read " << prepared.sequences.size() << " sequences (" << letters
                  << " letters)." << std::endl;
    // A single sequence is refused as well as an empty file.
    if (prepared.sequences.size() <= 1) {
        ReportTooFewSequences();
        return false;
    }
    if (!MotifFits(options.motifLength, longest))
        return false;
    if (!TablesFitInMemory(letters, kDiscoveryBytesPerLetter, AvailableMemoryBytes()))
        return false;
    // From here on the settings come from this adjusted copy, which depends on the longest
    // sequence; options keeps what the user typed.
    const PlovaneOptions effective = EffectiveSettings(options, longest);
    prepared.background = LoadSearchBackground(*options.bgFile);
    if (!prepared.background)
        return false;

    DiscoverySettings& settings = prepared.settings;
    settings.restart.width = effective.motifLength;
    settings.restart.strand = effective.strand;
    settings.restart.prior = effective.prior;
    settings.restart.maxSites = effective.maxSites;
    settings.restart.overlap = effective.overlap;
    settings.restart.subsetLetters = kRestartLetters;
    settings.restart.keepLog = effective.verbose;
    settings.motifs = effective.motifs;
    settings.restarts = effective.runs.value_or(kDefaultRestarts);
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the floor of 1
    // below.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    settings.threads = effective.threads.value_or(std::max(cores, 1));
    settings.seed = seed;
    // Giving an fdr level is what selects the q-value rule; a posterior given beside it is still
    // stored but does not change the rule.
    settings.rule = effective.fdrLevel ? CallRule::QValue : CallRule::Posterior;
    settings.fdrLevel = effective.fdrLevel.value_or(0.05);
    settings.posteriorThreshold = effective.posterior.value_or(kPosteriorThreshold);
    settings.stopAtSupport = effective.earlyStop ? kSupportToStop : 0;
    settings.maxEValue = effective.maxEValue.value_or(kMaxEValue);
    return true;
}

// Sites and matrices of merged restarts must fit the input they claim to come from (a
// fingerprint match makes that near certain; this keeps a forged shard from reading past a
// sequence).
bool ShardSitesFit(const std::vector<RestartCandidate>& restarts, const SequenceSet& set,
                   const std::vector<std::string>& files) {
    for (const RestartCandidate& candidate : restarts) {
        // A restart that found nothing may have a matrix of another size, but its sites are
        // checked all the same.
        bool fits =
            candidate.refined.probabilities.size() == static_cast<std::size_t>(set.Width()) ||
            !candidate.found;
        // The order of the tests matters: the sequence number is checked first, so that Windows is
        // asked only about a sequence that exists. Starts run from 0 to Windows - 1.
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

} // namespace

// Needs at least one file, and shards empty on entry: the messages rely on shards[k] having come
// from files[k]. On false, shards may hold those read so far.
bool ReadShards(const std::vector<std::string>& files, std::vector<Shard>& shards) {
    for (const std::string& file : files) {
        std::optional<Shard> shard = ShardFile::Read(file);
        if (!shard)
            return false;
        // The first shard is the reference for the others. Whether it belongs to the present input
        // is only known later, when RunDiscovery compares fingerprints.
        if (!shards.empty() && (shard->fingerprint != shards[0].fingerprint ||
                                shard->restarts != shards[0].restarts)) {
            std::cerr << "Error: " << file << " is a shard of another search than " << files[0]
                      << " (other input, settings or number of restarts)." << std::endl;
            return false;
        }
        shards.push_back(std::move(*shard));
    }
    // Every restart exactly once, whatever the order the shards were given in.
    const int restarts = shards[0].restarts;
    // Indexed by restart number, which starts at 1, so slot 0 stays unused. A slot holds the index
    // of the covering shard plus 1, and 0 means not covered yet. With ranges 1-4 and 4-8, slot 4
    // already holds 1 when the second shard reaches it, and the message names files[0] and
    // files[1].
    std::vector<int> covered(static_cast<std::size_t>(restarts) + 1, 0);
    for (std::size_t k = 0; k < shards.size(); ++k) {
        for (int r = shards[k].first; r <= shards[k].last; ++r) {
            if (covered[r]) {
                std::cerr << "Error: restart " << r << " is in " << files[covered[r] - 1]
                          << " and in " << files[k] << "." << std::endl;
                return false;
            }
            covered[r] = static_cast<int>(k) + 1;
        }
    }
    // Overlaps are ruled out by now, so a slot still at 0 is a gap between the shards or at either
    // end.
    for (int r = 1; r <= restarts; ++r) {
        if (!covered[r]) {
            std::cerr << "Error: no shard holds restart " << r << " of " << restarts << "."
                      << std::endl;
            return false;
        }
    }
    return true;
}

// Needs shardOut and restartRange to be set.
int RunShard(const PlovaneOptions& options, std::int64_t seed) {
    Log::Stream() << "Random seed: " << seed << std::endl;
    OutputFile output(*options.shardOut);
    {
        // Appending creates the file if need be without emptying it. Trying this before Prepare
        // refuses a bad path before any sequence is read, and the block closes the probe before
        // the real writing.
        std::ofstream probe(output.WritePath(), std::ios::out | std::ios::app);
        if (!probe) {
            std::cerr << "Error: unable to open " << *options.shardOut << " for writing."
                      << std::endl;
            return kRefused;
        }
    }
    Prepared prepared;
    if (!Prepare(options, seed, prepared))
        return kRefused;
    // Both ends are included.
    const auto [first, last] = *options.restartRange;
    Discovery discovery(prepared.input, *prepared.background, prepared.settings);
    Log::Stream() << "Restarts " << first << " to " << last << " of " << prepared.settings.restarts
                  << "." << std::endl;
    Shard shard;
    // Lets a merge recognise shards of the same search; RunDiscovery compares it with the
    // fingerprint of its own Discovery.
    shard.fingerprint = discovery.Fingerprint();
    shard.restarts = prepared.settings.restarts;
    shard.first = first;
    shard.last = last;
    shard.candidates = discovery.RunRestarts(first, last);
    bool written;
    {
        std::ofstream out(output.WritePath(), std::ios::out | std::ios::trunc);
        written = ShardFile::Write(shard, out);
        // Closing flushes what is still buffered, so a full disk may show only here; fail() is
        // therefore asked after close and before Commit.
        out.close();
        written = written && !out.fail();
    }
    // Commit is not called after a failed write, so an incomplete shard is never put in place.
    if (!written || !output.Commit()) {
        std::cerr << "Error: writing the shard " << *options.shardOut << " failed." << std::endl;
        return 1;
    }
    return 0;
}

// An empty shards means that this process runs the restarts itself. matrixWriter and report may be
// null, and their output is then left out.
int RunDiscovery(const PlovaneOptions& options, std::int64_t seed, GFFWriter& gff,
                 PWMIO* matrixWriter, ReportCollector* report, const std::vector<Shard>& shards) {
    Prepared prepared;
    if (!Prepare(options, seed, prepared))
        return kRefused;
    DiscoverySettings& settings = prepared.settings;
    const std::vector<const SequenceObject*>& input = prepared.input;
    const std::unique_ptr<BackgroundModel>& background = prepared.background;
    if (!shards.empty()) {
        // A merged search equals one process that ran every restart.
        settings.restarts = shards[0].restarts;
        // Set before Discovery is built from these settings. Stopping early would leave some of
        // the merged restarts out of account.
        settings.stopAtSupport = 0;
    }

    Discovery discovery(input, *background, settings);
    if (!shards.empty()) {
        // Checking one shard is enough, since ReadShards has found the fingerprints of all the
        // others equal to it.
        if (shards[0].fingerprint != discovery.Fingerprint()) {
            std::cerr << "Error: the shards " << options.mergeFiles[0]
                      << " and the rest were made from other sequences, background or "
                         "settings than this search."
                      << std::endl;
            return kRefused;
        }
        // One slot per restart, placed by its number less 1: restart 1 goes to slot 0. The result
        // thus does not depend on the order in which the shards were named.
        std::vector<RestartCandidate> restarts(static_cast<std::size_t>(settings.restarts));
        for (const Shard& shard : shards)
            for (const RestartCandidate& candidate : shard.candidates)
                restarts[candidate.restart.number - 1] = candidate;
        if (!ShardSitesFit(restarts, discovery.Sequences(), options.mergeFiles))
            return kRefused;
        // Has to come before Run, and only after both checks above have passed.
        discovery.UseRestarts(std::move(restarts));
    }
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
        // std::unique drops only neighbouring repeats, so the count relies on the sites of one
        // sequence standing together: 0, 0, 2, 2, 5 leaves three sequences.
        withSites.erase(std::unique(withSites.begin(), withSites.end()), withSites.end());

        const std::string comment =
            Comment(identifier, matrix, motif, static_cast<int>(withSites.size()),
                    background->GetSNF(), settings.rule);
        // The comment line goes out before the sites it introduces.
        gff.AddComment(&comment);
        for (const CalledSite& site : motif.calls.sites) {
            Instance instance(input[site.location.sequence],
                              site.location.forward ? plus_strand : minus_strand,
                              site.location.start, width);
            instance.SetScore(site.score);
            // Takes the address of identifier, which outlives instance within this pass of the
            // loop.
            instance.SetID(&identifier);
            gff.WriteInstance(instance, programName);
        }
        if (matrixWriter != nullptr) {
            // The same log-likelihood ratio as in the comment line, so the two files agree.
            matrix.SetScore(motif.refined.logLikelihoodRatio);
            matrix.SetID(identifier);
            matrixWriter->WriteMatrix(matrix);
        }
        if (report)
            report->AddDiscoveredMotif(motif, matrix, identifier, background->GetSNF(), width);
    }
    // Finding no motif is a valid outcome and also ends with 0.
    return 0;
}
