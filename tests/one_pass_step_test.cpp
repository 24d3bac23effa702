// A sampling step rescores, updates and draws each sequence in one pass; as two passes
// (rescore every sequence, then draw) it must print, draw and keep exactly the same. Whole
// searches are run both ways over a table of settings and compared byte for byte.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "Log.h"
#include "PlovaneRun.h"
#include "RandomNumber.h"
#include "SequenceObject.h"

namespace {

// One row of the settings table. Search builds a whole run from it, so a new row needs nothing but
// its values here.
struct Setting {
    const char* name;
    strand_modes strand;
    int W;
    double prior;
    int maxSites; // 0: unbounded
    bool awkward; // add a sequence shorter than W, one with N's and one fully masked
};

// Draws all come from the caller's generator, so an equally seeded one gives the same set again.
std::vector<std::unique_ptr<SequenceObject>> Sequences(std::mt19937& rng, bool awkward) {
    const std::string motif = "TTGACGCAGT";
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    for (int i = 0; i < 24; ++i) {
        std::string text;
        const int length = 80 + static_cast<int>(rng() % 120);
        for (int k = 0; k < length; ++k)
            text += "ACGT"[rng() % 4];
        // The bound is drawn anew before each pass, so a sequence gets no copy with chance 1/3,
        // one with 4/9 and two with 2/9; a third never passes, as the draw is at most 2.
        for (int copy = 0; copy < static_cast<int>(rng() % 3); ++copy) {
            // The start stays below length minus motif length, so the replacement fits and the
            // length is unchanged.
            const std::size_t at = rng() % (text.size() - motif.size());
            text.replace(at, motif.size(), motif);
        }
        if (awkward && i == 3)
            text = "ACGTA"; // shorter than every width used
        // N at 10, 19, 28 and so on leaves 8 known letters between two: at width 9 only starts 0
        // and 1 avoid an N, at width 12 none does.
        if (awkward && i == 5)
            for (std::size_t k = 10; k < text.size(); k += 9)
                text[k] = 'N';
        sequences.push_back(std::make_unique<SequenceObject>(text));
        sequences.back()->SetID("s" + std::to_string(i));
    }
    return sequences;
}

struct Outcome {
    std::string log;
    std::vector<std::string> sites; // strand, start, score and held weight of every site
    double logLikelihood = 0.0;
};

// Both generators are seeded afresh with fixed values, so two calls with one setting differ only
// in onePass.
Outcome Search(const Setting& setting, bool onePass) {
    std::mt19937 rng(17);
    const std::array<double, 4> snf = {0.3, 0.2, 0.2, 0.3};
    std::vector<std::array<double, 4>> rows(4);
    for (auto& row : rows)
        row = {0.25 + 0.1 * (rng() % 3), 0.2, 0.2, 0.0};
    // The last entry takes what is left, so each row sums to 1: 0.45, 0.2, 0.2 leaves 0.15.
    for (auto& row : rows)
        row[3] = 1.0 - row[0] - row[1] - row[2];
    const BackgroundModel background(1, rows, {0.25, 0.25, 0.25, 0.25}, snf);

    std::ostringstream log;
    // Declared after the stream it writes to, so it is destroyed first.
    Log::Redirect redirect(log);
    PlovaneRun run(Sequences(rng, setting.awkward), setting.strand);
    run.SetOnePassSteps(onePass);
    run.SetMotifLength(setting.W);
    run.SetOneInstancePrior(setting.prior);
    run.SetBackgroundModel(&background);
    run.UpdateBackgroundScores();
    if (setting.awkward)
        for (strand_modes strand : {plus_strand, minus_strand})
            run.GetComputation(7).GetMask(strand)->ClearMask();
    RandomNumber::InitRandomNumber(9);
    // The random numbers are not reseeded between rounds, so one draw too many in the first round
    // also shifts the second, which starts from the masks the first left.
    for (int round = 0; round < 2; ++round) {
        run.InitializationStep(20);
        if (setting.maxSites > 0) {
            run.CoreMaxSizeSamplingStep(setting.maxSites, 70, 15, 3);
            run.MaxSizeConvergenceStep(setting.maxSites, 10);
        } else {
            run.CoreSamplingStep(70, 15, 3);
            run.ConvergenceStep(10);
        }
        run.UpdateMasksFromInstanceMap();
    }
    Outcome outcome;
    outcome.logLikelihood = run.LogLikelihoodScore();
    for (const auto& instance : *run.GetInstanceMap()) {
        std::ostringstream site;
        // 17 significant digits tell any two different doubles apart; the default 6 would hide
        // small differences.
        site.precision(17);
        site << instance->SequenceIndex() << " " << instance->Strand() << " " << instance->Start()
             << " " << instance->Score() << " " << instance->HeldWeight();
        outcome.sites.push_back(site.str());
    }
    outcome.log = log.str();
    return outcome;
}

TEST(OnePassSteps, WholeSearchesMatchTheTwoPassesByteForByte) {
    const Setting settings[] = {
        {"both strands", both_strands, 10, 0.5, 0, false},
        {"input strand", plus_strand, 8, 0.5, 0, false},
        {"bounded", both_strands, 10, 0.3, 2, false},
        {"short, unknown and masked sequences", both_strands, 9, 0.5, 0, true},
        {"bounded with those", plus_strand, 12, 0.7, 3, true},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const Outcome one = Search(setting, true);
        const Outcome two = Search(setting, false);
        EXPECT_EQ(one.log, two.log);
        EXPECT_EQ(one.sites, two.sites);
        // Exact equality on purpose: a tolerance would let a changed order of summation pass.
        EXPECT_EQ(one.logLikelihood, two.logLikelihood);
        // Two empty searches would also match, so sites must have been found.
        EXPECT_FALSE(one.sites.empty());
    }
}

} // namespace
