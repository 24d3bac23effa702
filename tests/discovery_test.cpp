// Discovery as a library: the runner of the restarts changes no result, the settings
// choose the site-calling rule by name, and the candidates it turns down are listed.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Discovery.h"
#include "Log.h"
#include "SequenceLoader.h"
#include "TestSupport.h"
#include "ThreadRestartRunner.h"
#include "discovery_fixture.h"

namespace {

// Computes every job first, last to first, then delivers them in order: as far from the
// order of a plain loop as a runner can be.
class BackwardsRunner final : public RestartRunner {
  public:
    void Run(const RestartContext& context, const std::vector<RestartJob>& jobs,
             const Deliver& deliver) const override {
        std::vector<RestartCandidate> candidates(jobs.size());
        for (std::size_t k = jobs.size(); k-- > 0;)
            candidates[k] = context.Compute(jobs[k]);
        for (std::size_t k = 0; k < jobs.size(); ++k)
            if (!deliver(static_cast<int>(k), std::move(candidates[k])))
                return;
    }
};

// 40 sequences of 200 letters with a 10-letter motif planted in most of them.
class PlantedDiscovery : public ::testing::Test {
  protected:
    PlantedDiscovery()
        : _owned(SequenceLoader::Load(testsupport::SourcePath("tests/data/planted_small.fa"),
                                      SequenceLoader::Echo::Silent)),
          _background(discoveryfixture::OrderZero()) {
        for (const auto& sequence : _owned)
            _sequences.push_back(sequence.get());
        _settings.restart.width = 10;
        _settings.restarts = 4;
    }

    struct Outcome {
        std::vector<DiscoveredMotif> motifs;
        std::string log;
    };
    Outcome Discover(const DiscoverySettings& settings,
                     std::unique_ptr<RestartRunner> runner = nullptr) const {
        Discovery discovery(_sequences, _background, settings);
        if (runner)
            discovery.UseRunner(std::move(runner));
        std::ostringstream log;
        Outcome outcome;
        outcome.motifs = discovery.Run(log);
        outcome.log = log.str();
        return outcome;
    }

    std::vector<std::unique_ptr<SequenceObject>> _owned;
    std::vector<const SequenceObject*> _sequences;
    BackgroundModel _background;
    DiscoverySettings _settings;
};

std::vector<SiteLocation> Sites(const DiscoveredMotif& motif) {
    std::vector<SiteLocation> sites;
    for (const CalledSite& site : motif.calls.sites)
        sites.push_back(site.location);
    return sites;
}

TEST_F(PlantedDiscovery, NoRunnerChangesAResult) {
    // Stopping at the first restart to reach the best motif, so that the stop, and the work
    // under way when it comes, are part of what must not change.
    _settings.stopAtSupport = 1;
    const Outcome reference = Discover(_settings);
    ASSERT_EQ(reference.motifs.size(), 1u) << reference.log;
    const DiscoveredMotif& motif = reference.motifs[0];
    EXPECT_GE(motif.calls.sites.size(), 30u);
    EXPECT_NE(reference.log.find("no further restarts"), std::string::npos) << reference.log;

    struct Case {
        const char* name;
        int threads;
        std::unique_ptr<RestartRunner> runner;
    };
    Case cases[] = {
        {"three threads", 3, nullptr},
        {"computed backwards", 1, std::make_unique<BackwardsRunner>()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoverySettings settings = _settings;
        settings.threads = c.threads;
        const Outcome outcome = Discover(settings, std::move(c.runner));
        EXPECT_EQ(outcome.log, reference.log);
        ASSERT_EQ(outcome.motifs.size(), 1u);
        EXPECT_EQ(outcome.motifs[0].probabilities, motif.probabilities);
        EXPECT_EQ(Sites(outcome.motifs[0]), Sites(motif));
        EXPECT_EQ(outcome.motifs[0].support, motif.support);
        EXPECT_EQ(outcome.motifs[0].eValue, motif.eValue);
    }

    // The restarts of one shard, too.
    Discovery discovery(_sequences, _background, _settings);
    const std::vector<RestartCandidate> restarts = discovery.RunRestarts(2, 4);
    discovery.UseRunner(std::make_unique<BackwardsRunner>());
    const std::vector<RestartCandidate> backwards = discovery.RunRestarts(2, 4);
    ASSERT_EQ(restarts.size(), 3u);
    ASSERT_EQ(backwards.size(), 3u);
    for (std::size_t k = 0; k < restarts.size(); ++k) {
        EXPECT_EQ(restarts[k].restart.number, static_cast<int>(k) + 2);
        EXPECT_EQ(backwards[k].restart.number, restarts[k].restart.number);
        EXPECT_EQ(backwards[k].refined.probabilities, restarts[k].refined.probabilities);
    }
}

// A restart whose result is no longer wanted gives up when asked, after any iteration of its
// sampling; asking changes nothing while the answer is no.
TEST_F(PlantedDiscovery, ARestartGivesUpWhenAskedAndAskingAloneChangesNothing) {
    const RestartSettings& settings = _settings.restart;
    const RestartOutcome plain = RunRestart(_sequences, _background, {}, settings, 1, 7);
    ASSERT_FALSE(plain.sites.empty());
    int asked = 0;
    const RestartOutcome never = RunRestart(_sequences, _background, {}, settings, 1, 7, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(never.sites, plain.sites);
    EXPECT_EQ(asked, 20 + 70 + 10); // once per iteration
    asked = 0;
    const RestartOutcome givenUp =
        RunRestart(_sequences, _background, {}, settings, 1, 7, [&] { return ++asked == 30; });
    EXPECT_TRUE(givenUp.sites.empty());
    EXPECT_EQ(asked, 30);
}

TEST_F(PlantedDiscovery, TheSettingsNameTheSiteCallingRule) {
    struct Case {
        const char* name;
        SiteCallChoice calls;
        const char* label;
    };
    const std::vector<Case> cases = {
        {"the default", _settings.calls, "posterior>=0.70"},
        {"q-values by name", {"fdr", 0.05}, "q<=0.05"},
        {"a posterior by name", {"posterior", 0.9}, "posterior>=0.90"},
    };
    // Four sequences are enough to call sites, and too few for held-out tests, which are
    // not what this is about; any motif with sites is reported.
    _sequences.resize(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoverySettings settings = _settings;
        settings.maxEValue = 1.0;
        settings.motifs = 1;
        settings.calls = c.calls;
        const Outcome outcome = Discover(settings);
        ASSERT_EQ(outcome.motifs.size(), 1u) << outcome.log;
        EXPECT_EQ(outcome.motifs[0].calls.label, c.label);
    }

    DiscoverySettings unknown = _settings;
    unknown.calls = {"bayes", 0.5};
    // A refusal is not progress: it reaches the error stream, which -q does not silence.
    std::ostringstream errors;
    const Log::Redirect redirect(errors);
    const Outcome outcome = Discover(unknown);
    EXPECT_TRUE(outcome.motifs.empty());
    EXPECT_EQ(outcome.log, "");
    EXPECT_EQ(errors.str(), "Error: no site-calling rule named \"bayes\"\n");
}

// The candidates a search turns down are listed in the order, and for the reasons, its log
// gives; each with the figures that decided it.
TEST_F(PlantedDiscovery, TurnedDownCandidatesAreListedAsTheLogTellsThem) {
    _settings.motifs = 3;
    Discovery discovery(_sequences, _background, _settings);
    std::ostringstream log;
    const std::vector<DiscoveredMotif> motifs = discovery.Run(log);
    ASSERT_EQ(motifs.size(), 1u) << log.str();

    using Reason = RejectedCandidate::Reason;
    struct Expected {
        Reason reason;
        std::string consensus; // when the log names it
    };
    std::vector<Expected> expected;
    std::istringstream lines(log.str());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t passed = line.find(": passed over ");
        if (passed != std::string::npos) {
            const std::size_t from = passed + 14;
            expected.push_back({line.find("a motif reported already") != std::string::npos
                                    ? Reason::Repeat
                                    : Reason::LowComplexity,
                                line.substr(from, line.find(' ', from) - from)});
        } else if (const std::size_t weak = line.find(": not significant ");
                   weak != std::string::npos) {
            const std::size_t from = weak + 18;
            expected.push_back(
                {Reason::NotSignificant, line.substr(from, line.find(' ', from) - from)});
        } else if (line.find("not found (no site passes") != std::string::npos) {
            expected.push_back({Reason::NoSites, ""});
        }
    }
    ASSERT_FALSE(expected.empty()) << log.str();
    const std::vector<RejectedCandidate>& rejected = discovery.Rejected();
    ASSERT_EQ(rejected.size(), expected.size()) << log.str();
    int search = 1; // the reported motif's
    for (std::size_t k = 0; k < rejected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rejected[k].reason, expected[k].reason);
        if (!expected[k].consensus.empty()) {
            EXPECT_EQ(rejected[k].consensus, expected[k].consensus);
        }
        EXPECT_EQ(rejected[k].width, static_cast<int>(rejected[k].consensus.size()));
        EXPECT_GT(rejected[k].search, search);
        search = rejected[k].search;
        EXPECT_EQ(rejected[k].eValue.has_value(), expected[k].reason != Reason::NoSites);
        if (expected[k].reason == Reason::NotSignificant) {
            EXPECT_GT(*rejected[k].eValue, _settings.maxEValue);
        }
    }
}

// A small input without a control set is also judged against the same search run on copies
// of it shuffled piece by piece: a motif planted in all of eight sequences stands far above
// what those searches reach, while eight random sequences give a best like theirs and nothing
// is reported. With a control set, or from 50 sequences on, no such search is made.
TEST(SmallInputDiscovery, IsJudgedAgainstSearchesOfItsShuffledCopies) {
    const std::string motif = "TGACGTCAGGTA";
    std::vector<std::string> planted, random;
    for (unsigned k = 0; k < 8; ++k) {
        std::string letters = discoveryfixture::RandomLetters(150, 100 + k);
        random.push_back(letters);
        letters.replace(20 + 13 * k, motif.size(), motif);
        planted.push_back(letters);
    }
    const BackgroundModel background = discoveryfixture::OrderZero();
    DiscoverySettings settings;
    settings.restart.width = static_cast<int>(motif.size());
    settings.restarts = 4;
    settings.nullSearches = 8;
    settings.wordSeeds.lengths = {6};

    struct Case {
        const char* name;
        const std::vector<std::string>& letters;
        bool reported;
    };
    const Case cases[] = {{"planted in every sequence", planted, true},
                          {"nothing planted", random, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const discoveryfixture::Sequences sequences(c.letters);
        Discovery discovery(sequences.Pointers(), background, settings);
        EXPECT_EQ(discovery.NullSearches(), 8);
        std::ostringstream log;
        const std::vector<DiscoveredMotif> found = discovery.Run(log);
        EXPECT_NE(log.str().find("searched 8 shuffled copies of the input"), std::string::npos)
            << log.str();
        // The null searches are made once and serve every candidate of the run.
        EXPECT_EQ(log.str().find("searched 8", log.str().find("searched 8") + 1),
                  std::string::npos);
        ASSERT_EQ(found.size(), c.reported ? 1u : 0u) << log.str();
        if (c.reported) {
            ASSERT_TRUE(found[0].nullTest.has_value());
            EXPECT_EQ(found[0].nullTest->searches, 8);
            EXPECT_EQ(found[0].nullTest->atLeast, 0);
            EXPECT_GT(found[0].searchExcess, found[0].nullTest->mean);
            EXPECT_LT(found[0].eValue, settings.maxEValue);
        } else {
            ASSERT_FALSE(discovery.Rejected().empty()) << log.str();
            EXPECT_GT(*discovery.Rejected()[0].eValue, settings.maxEValue);
        }
    }

    // Not with a control set, nor without null searches, nor from 50 sequences on.
    const discoveryfixture::Sequences sequences(planted);
    EXPECT_EQ(
        Discovery(sequences.Pointers(), background, settings, sequences.Pointers()).NullSearches(),
        0);
    DiscoverySettings none = settings;
    none.nullSearches = 0;
    EXPECT_EQ(Discovery(sequences.Pointers(), background, none).NullSearches(), 0);
    std::vector<std::string> many;
    for (unsigned k = 0; k < Discovery::kMinSequencesToHoldOut; ++k)
        many.push_back(discoveryfixture::RandomLetters(60, 300 + k));
    const discoveryfixture::Sequences large(many);
    EXPECT_EQ(Discovery(large.Pointers(), background, settings).NullSearches(), 0);
}

} // namespace
