#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a motif search reports, as plain data: the writers of other file formats and the
// report take this, never the search engine's own objects.
//
// A site is a sequence index, a strand and a start on that strand (0-based), the
// convention of the whole system: on the reverse strand, start s of a site of width W in a
// sequence of length L covers input positions L - s - W to L - s - 1.
struct SearchReport {
    struct Site {
        int sequence = 0;    // index into sequenceIds / sequenceLengths (load order)
        bool forward = true; // true: input strand; false: reverse complement
        int start = 0;       // 0-based start on the site's own strand
        double score = 0.0;  // the weight written in the result file
        std::string letters; // the site read on its own strand
        // Discovery and scanning: the share of background windows (letters drawn independently at
        // SearchedFrequencies()) that score at least as well as this site under the motif's
        // log-odds against those frequencies (see ScoreDistribution).
        std::optional<double> pValue = std::nullopt;
        // Scanning known motifs: the smallest share of false sites, measured against the
        // control, of any score threshold that keeps this site (see ScanCalls).
        std::optional<double> qValue = std::nullopt;
        // The letters around the site, read on the site's own strand too: up to
        // kFlankLetters before it and after it, fewer where the sequence ends.
        // (Initialised here so that sites written as {sequence, forward, start, score,
        // letters, pValue} need not name them.)
        std::string leftFlank{};
        std::string rightFlank{};
    };
    static constexpr int kFlankLetters = 10;

    // A known motif (from a database given with --compare) that a reported motif resembles.
    struct Match {
        std::string targetId;
        std::string targetName;
        std::string database; // the file it was read from
        bool reverse = false; // true: the target's reverse complement faces the motif
        int offset = 0;       // the motif's column facing the (oriented) target's first column
        int overlap = 0;      // columns facing each other
        double pValue = 1.0;
        double eValue = 1.0; // p-value times the number of database motifs compared with
        double qValue = 1.0;
        // The target's rows as they face the motif (reverse-complemented when reverse).
        std::vector<std::array<double, 4>> targetProbabilities;
    };

    // Scanning known motifs: how the sequences with a site stand against the control's.
    struct Enrichment {
        int sequences = 0;                // sequences searched
        int controlSequencesWithSite = 0; // of the control (shuffled copies count one each)
        int controlSequences = 0;
        double pValue = 1.0; // one-sided Fisher exact test of more sequences with a site
    };

    struct Motif {
        std::string id;        // identifier of the result file, e.g. box_1_1_TGTGAnnnnnnTCACA
        std::string consensus; // IUPAC consensus
        // W rows of probabilities of A, C, G, T.
        std::vector<std::array<double, 4>> probabilities;
        // W rows of letter counts of the sites the matrix was built from (unknown letters
        // are not counted, so a row may sum to less than the number of sites).
        std::vector<std::array<double, 4>> counts;
        int sequencesWithSites = 0;
        int siteCount = 0;
        double consensusScore = 0.0;     // bits
        double informationContent = 0.0; // bits, mean per position
        double logLikelihood = 0.0;      // the result file's ll
        // Figures only discovery mode has.
        std::optional<double> eValue;
        std::optional<int> support;  // restarts that found this motif
        std::optional<int> restarts; // restarts run
        // Candidates compared to pick this motif (restarts and over-represented words): the
        // E-value is its p-value times this many.
        std::optional<int> candidatesTried;
        // Where the best candidate came from: "restart 3", or "word ACGTGA" for a search started
        // from an over-represented word.
        std::optional<std::string> origin;
        std::optional<double> fdr; // false-discovery rate estimated for the site calls
        // How the sites were called, with its threshold: "posterior>=0.70", "q<=0.1".
        std::optional<std::string> callingRule;
        // What the sites were weighed against: "shuffled" copies of the input, or the name of
        // the control set's file.
        std::optional<std::string> control;
        // How the width was chosen, when the search fitted it.
        std::optional<std::string> widthChoice;
        // Scanning known motifs: the factor's name as the motif file gives it, and the
        // enrichment of the sequences with a site.
        std::optional<std::string> name;
        std::optional<Enrichment> enrichment;
        std::vector<Site> sites;
        // Discovery in sequences of one length (peaks cut around summits): where the best
        // window of each sequence that holds a site of the motif lies, tested for a pile-up at
        // the centre (see CentralEnrichment).
        struct Central {
            long long sequences = 0; // whose best window reaches the motif's weakest site
            int windowLetters = 0;   // the central window where they pile up most
            long long inWindow = 0;
            double expected = 0.0;
            double logPValue = 0.0;           // corrected for the windows tried
            std::vector<long long> positions; // best windows by position, in equal bins
        };
        std::optional<Central> central;
        // A scanned motif of a report that keeps only its first sites: how many sites it has
        // and where all of them lie, as the report draws them (HtmlReportWriter::Spread).
        struct Spread {
            int sites = 0;
            // Site centres relative to their sequence's centre, in equal bins from -reach
            // to +reach (reach: half the longest sequence holding a site).
            double reach = 0.0;
            std::vector<int> centres;
            // Site middles in equal parts of each sequence's length.
            std::vector<long long> positions;
        };
        std::optional<Spread> spread;
        // With --compare: the known motifs it resembles, best (lowest E-value) first.
        std::vector<Match> matches;

        int Width() const { return static_cast<int>(probabilities.size()); }
    };

    // A candidate the discovery search turned down, with the reason in plain words ("not
    // significant: E-value 0.31 is above 0.05").
    struct Rejected {
        int search = 0; // which search for a motif turned it down, from 1
        std::string consensus;
        int width = 0;
        std::optional<double> eValue;
        std::optional<double> fdr;
        std::string reason;
    };

    // Scanning known motifs: every database motif ranked by the enrichment of the input
    // sequences holding a site over the control's, at a threshold chosen on other sequences
    // than those counted (see KnownMotifEnrichment). Probabilities as natural logarithms, so
    // that strong enrichments of large sets keep their value below the smallest double.
    struct KnownMotifRank {
        std::string id;
        std::string name;
        std::string consensus;
        int width = 0;
        double threshold = 0.0;       // best-window score a sequence needs (log-odds, nats)
        double thresholdPValue = 1.0; // the window p-value of that score
        long long inputWithSite = 0;  // at the threshold, of all input sequences
        long long inputSequences = 0;
        long long controlWithSite = 0; // at the threshold, of all control sequences
        long long controlSequences = 0;
        long long heldOutInputWithSite = 0; // counted at thresholds chosen on other folds
        long long heldOutControlWithSite = 0;
        double logPValue = 0.0; // one-sided Fisher exact test of the held-out counts
        double logEValue = 0.0; // p times the motifs ranked
        double logQValue = 0.0;
        // Central enrichment of the best sites (sequences of one length only).
        bool centred = false;
        int centralWindow = 0; // letters
        long long centralSites = 0;
        double centralExpected = 0.0;
        double centralLogPValue = 0.0;    // corrected for the windows tried
        std::vector<long long> positions; // best sites by position, in equal bins
    };
    std::vector<KnownMotifRank> ranking; // best first

    std::string programVersion;
    // Local date and time the search started, e.g. "2024-05-17 14:03:55 +0200"; empty when not
    // known.
    std::string startedAt;
    std::string commandLine;
    std::int64_t seed = 0;
    // The files the search read, as named on the command line ("-": standard input).
    std::optional<std::string> sequenceFile;
    std::optional<std::string> backgroundFile;
    std::vector<std::string> sequenceIds;
    std::vector<int> sequenceLengths;
    int backgroundOrder = 0;
    // Where the background came from, when not from a model file: "estimated from ...".
    std::optional<std::string> backgroundSource;
    // Discovery: what the motifs were weighed against (shuffled copies, or a control set).
    std::optional<std::string> control;
    // How the control set was fitted to the input before it was used (cut to the input's
    // length, thinned to follow its GC content); absent when it was used as read.
    std::optional<std::string> controlFit;
    std::array<double, 4> backgroundFrequencies{0.25, 0.25, 0.25, 0.25};
    bool bothStrands = true;
    // The browser exports place sites of sequences named chr:start-end in genome
    // coordinates; false keeps every position relative to its sequence.
    bool genomeCoordinates = true;
    // The motif databases every motif was compared with (--compare), in the order given.
    std::vector<std::string> databases;
    std::vector<Motif> motifs;
    // Discovery: the candidates turned down, in the order the search met them.
    std::vector<Rejected> rejected;

    // The letter frequencies of the windows searched: those of the background, made the same
    // for a letter and its complement when both strands were searched (each window is read
    // on both).
    std::array<double, 4> SearchedFrequencies() const {
        if (!bothStrands)
            return backgroundFrequencies;
        const double at = (backgroundFrequencies[0] + backgroundFrequencies[3]) / 2.0;
        const double cg = (backgroundFrequencies[1] + backgroundFrequencies[2]) / 2.0;
        return {at, cg, cg, at};
    }

    // 0-based input position of a site's leftmost letter, whichever its strand.
    int InputStart(const Site& site, int width) const {
        return site.forward ? site.start : sequenceLengths[site.sequence] - site.start - width;
    }
};
