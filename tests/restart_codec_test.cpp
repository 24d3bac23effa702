// Restart jobs are plain values: written as text, computed by a worker that holds nothing but
// its own copy of the input, and written back, they give the search exactly the candidates
// the threads of the search's own process give it. So a runner that sends jobs to other
// processes or machines needs nothing from discovery but the job and the codec.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "Discovery.h"
#include "RestartCodec.h"
#include "RestartWorker.h"
#include "SequenceLoader.h"
#include "ShardFile.h"
#include "TestSupport.h"
#include "ThreadRestartRunner.h"
#include "discovery_fixture.h"

namespace {

// Sends every job through the codec to a worker of its own, and the candidate back through
// the codec: what a runner of other processes does, with the pipe left out. It never computes
// against the context it is given, so the job alone must say what to compute. Jobs are
// computed last to first, then delivered in order.
class CodecRunner final : public RestartRunner {
  public:
    CodecRunner(RestartWorker& worker, std::uint64_t input) : _worker(&worker), _input(input) {}

    // What crossed: kind, fold, width and number of closed sites of every job.
    using Crossed = std::tuple<RestartJob::Kind, int, int, std::size_t>;
    std::shared_ptr<std::set<Crossed>> crossed = std::make_shared<std::set<Crossed>>();

    void Run(const RestartContext&, const std::vector<RestartJob>& jobs,
             const Deliver& deliver) const override {
        std::vector<RestartCandidate> candidates(jobs.size());
        for (std::size_t k = jobs.size(); k-- > 0;) {
            const RestartJob& job = jobs[k];
            crossed->emplace(job.kind, job.fold, job.width, job.ClosedSites().size());
            const std::string result = _worker->Serve(RestartCodec::EncodeJob(job, _input));
            const Status read = RestartCodec::DecodeResult(result, job, candidates[k]);
            if (read)
                throw std::runtime_error(DiagnosticText(*read));
        }
        for (std::size_t k = 0; k < jobs.size(); ++k)
            if (!deliver(static_cast<int>(k), std::move(candidates[k])))
                return;
    }

  private:
    RestartWorker* _worker;
    std::uint64_t _input;
};

std::vector<const SequenceObject*> View(const std::vector<std::unique_ptr<SequenceObject>>& owned) {
    std::vector<const SequenceObject*> view;
    for (const auto& sequence : owned)
        view.push_back(sequence.get());
    return view;
}

struct Outcome {
    std::string log;
    std::vector<DiscoveredMotif> motifs;
    std::vector<RejectedCandidate> rejected;
};

void ExpectSame(const Outcome& got, const Outcome& expected) {
    EXPECT_EQ(got.log, expected.log);
    ASSERT_EQ(got.motifs.size(), expected.motifs.size());
    for (std::size_t m = 0; m < got.motifs.size(); ++m) {
        const DiscoveredMotif& a = got.motifs[m];
        const DiscoveredMotif& b = expected.motifs[m];
        EXPECT_EQ(a.probabilities, b.probabilities);
        EXPECT_EQ(a.widthChoice, b.widthChoice);
        EXPECT_EQ(a.siteCounts, b.siteCounts);
        ASSERT_EQ(a.calls.sites.size(), b.calls.sites.size());
        for (std::size_t s = 0; s < a.calls.sites.size(); ++s)
            EXPECT_EQ(a.calls.sites[s].location, b.calls.sites[s].location);
        EXPECT_EQ(a.calls.fdr, b.calls.fdr);
        EXPECT_EQ(a.eValue, b.eValue);
        EXPECT_EQ(a.origin, b.origin);
        EXPECT_EQ(a.support, b.support);
        EXPECT_EQ(a.restartsRun, b.restartsRun);
        EXPECT_EQ(a.heldOutCalls, b.heldOutCalls);
    }
    ASSERT_EQ(got.rejected.size(), expected.rejected.size());
    for (std::size_t r = 0; r < got.rejected.size(); ++r) {
        EXPECT_EQ(got.rejected[r].consensus, expected.rejected[r].consensus);
        EXPECT_EQ(got.rejected[r].reason, expected.rejected[r].reason);
        EXPECT_EQ(got.rejected[r].eValue, expected.rejected[r].eValue);
    }
}

TEST(RestartJobsAsValues, AWorkerOfItsOwnGivesTheSearchTheSameResultsThroughTheCodec) {
    struct Case {
        const char* name;
        const char* fasta;
        int width;
        std::optional<WidthRange> widths;
        bool keepLog;
        // What the fixture must make cross, so that each part of a job is shown to matter.
        bool crossValidates;
    };
    const std::vector<Case> cases = {
        // 80 sequences, one hold-out; three motifs, so later searches close earlier sites;
        // with the sampler's own log.
        {"one hold-out, three motifs", "tests/golden/planted_two_motifs.fa", 12, std::nullopt, true,
         false},
        // 40 sequences: five folds, each searched on its own; widths fitted, so that the
        // folds are searched at another width than the motif.
        {"five folds, fitted width", "tests/data/planted_small.fa", 8, WidthRange{8, 12}, false,
         true},
    };
    const BackgroundModel background = discoveryfixture::OrderZero();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto owned =
            SequenceLoader::Load(testsupport::SourcePath(c.fasta), SequenceLoader::Echo::Silent);
        const std::vector<const SequenceObject*> sequences = View(owned);
        DiscoverySettings settings;
        settings.restart.width = c.width;
        settings.restart.keepLog = c.keepLog;
        settings.widths = c.widths;
        settings.motifs = 3;
        settings.restarts = 4;
        settings.seed = 7;
        // A small input is also searched on shuffled copies of itself, on threads of this
        // process; two of them keep that part of the result under test, and the test quick.
        settings.nullSearches = 2;

        auto discover = [&](int threads, bool throughCodec) {
            DiscoverySettings run = settings;
            run.threads = threads;
            Discovery discovery(sequences, background, run);
            Discovery far(sequences, background, run);
            RestartWorker worker(far);
            std::shared_ptr<std::set<CodecRunner::Crossed>> crossed;
            if (throughCodec) {
                auto runner = std::make_unique<CodecRunner>(worker, far.Fingerprint());
                crossed = runner->crossed;
                discovery.UseRunner(std::move(runner));
            }
            std::ostringstream log;
            Outcome outcome;
            outcome.motifs = discovery.Run(log);
            outcome.log = log.str();
            outcome.rejected = discovery.Rejected();
            return std::make_pair(outcome, crossed);
        };
        const Outcome reference = discover(1, false).first;
        ASSERT_FALSE(reference.motifs.empty()) << reference.log;
        ExpectSame(discover(3, false).first, reference);
        const auto [outcome, crossed] = discover(1, true);
        ExpectSame(outcome, reference);

        std::set<RestartJob::Kind> kinds;
        std::set<int> folds, widths;
        bool closed = false;
        for (const auto& [kind, fold, width, closedSites] : *crossed) {
            kinds.insert(kind);
            folds.insert(fold);
            widths.insert(width);
            closed = closed || closedSites > 0;
        }
        EXPECT_EQ(kinds.size(), 2u) << "restarts and word seeds both crossed";
        EXPECT_TRUE(closed) << "jobs with earlier motifs' sites closed crossed";
        // The search the motif is learnt from, and with five folds each fold's own search.
        EXPECT_EQ(folds.size(), c.crossValidates ? 6u : 1u);
        if (c.widths) {
            EXPECT_GT(widths.size(), 1u);
        }
    }
}

// A shard's restarts computed through the codec are written as the same bytes.
TEST(RestartJobsAsValues, AShardsRestartsThroughTheCodecWriteTheSameShard) {
    const auto owned = SequenceLoader::Load(testsupport::SourcePath("tests/data/planted_small.fa"),
                                            SequenceLoader::Echo::Silent);
    const BackgroundModel background = discoveryfixture::OrderZero();
    DiscoverySettings settings;
    settings.restart.width = 10;
    settings.restarts = 5;
    auto shardOf = [&](bool throughCodec) {
        Discovery discovery(View(owned), background, settings);
        Discovery far(View(owned), background, settings);
        RestartWorker worker(far);
        if (throughCodec)
            discovery.UseRunner(std::make_unique<CodecRunner>(worker, far.Fingerprint()));
        Shard shard;
        shard.fingerprint = discovery.Fingerprint();
        shard.restarts = settings.restarts;
        shard.first = 2;
        shard.last = 4;
        shard.candidates = discovery.RunRestarts(2, 4);
        std::ostringstream out;
        EXPECT_TRUE(ShardFile::Write(shard, out));
        return out.str();
    };
    const std::string reference = shardOf(false);
    EXPECT_NE(reference.find("restart 4 "), std::string::npos) << reference;
    EXPECT_EQ(shardOf(true), reference);
}

RestartJob SampleJob(RestartJob::Kind kind) {
    RestartJob job;
    job.kind = kind;
    job.motif = 2;
    job.search = 3;
    job.fold = 2;
    job.width = 11;
    job.closedSites = std::make_shared<std::vector<SiteSpan>>(
        std::vector<SiteSpan>{{{4, true, 17}, 12}, {{0, false, 0}, 9}});
    if (kind == RestartJob::Kind::Restart) {
        job.restart = 6;
        job.seed = 2147483646;
    } else {
        job.word = "ACGTNNRTA"; // a gapped word with a degenerate letter
        // Figures with no short decimal form: only exact writing brings them back.
        job.start = {{0.1, 0.2, 0.3, 0.4}, {1.0 / 3, 1.0 / 3, 1.0 / 6, 1.0 / 6}};
    }
    return job;
}

RestartCandidate SampleCandidate(const RestartJob& job) {
    RestartCandidate c;
    if (job.kind == RestartJob::Kind::Restart) {
        c.restart.number = job.restart;
        c.restart.seed = job.seed;
        c.restart.sequencesSearched = 31;
        c.restart.sites = {{3, true, 5}, {9, false, 40}};
        // The sampler's log may hold anything, the closing line of the codec too, and need not
        // end with a line break.
        c.restart.log = "---- restart 6\n#end\nlast line without a break";
        c.phaseShift = -2;
    } else {
        c.seedWord = job.word;
    }
    c.found = true;
    c.refined.probabilities = {{0.7, 0.1, 0.1, 0.1}, {1.0 / 3, 1.0 / 3, 1.0 / 6, 1.0 / 6}};
    c.refined.counts = {{12.25, 0.1, 1e-300, 3.0}, {0.0, 0.0, 0.0, 7.0 / 3}};
    c.refined.fraction = 0.6180339887498949;
    c.refined.logLikelihoodRatio = 123.456789;
    c.refined.rounds = 7;
    c.controlLogLikelihoodRatio = -0.1;
    c.excess = 123.556789;
    return c;
}

TEST(RestartCodec, JobsAndResultsComeBackExactly) {
    for (RestartJob::Kind kind : {RestartJob::Kind::Restart, RestartJob::Kind::WordSeed}) {
        SCOPED_TRACE(kind == RestartJob::Kind::Restart ? "a restart" : "a word seed");
        const RestartJob job = SampleJob(kind);
        const std::string text = RestartCodec::EncodeJob(job, 0x0123456789abcdefULL);
        RestartJob back;
        std::uint64_t input = 0;
        ASSERT_FALSE(RestartCodec::DecodeJob(text, back, input)) << text;
        EXPECT_EQ(input, 0x0123456789abcdefULL);
        EXPECT_EQ(back.kind, job.kind);
        EXPECT_EQ(std::tie(back.motif, back.search, back.fold, back.width, back.restart, back.seed),
                  std::tie(job.motif, job.search, job.fold, job.width, job.restart, job.seed));
        ASSERT_EQ(back.ClosedSites().size(), 2u);
        EXPECT_EQ(back.ClosedSites()[1].location, job.ClosedSites()[1].location);
        EXPECT_EQ(back.ClosedSites()[1].width, 9);
        EXPECT_EQ(back.word, job.word);
        EXPECT_EQ(back.start, job.start);
        EXPECT_EQ(RestartCodec::EncodeJob(back, input), text);

        const RestartCandidate candidate = SampleCandidate(job);
        const std::string result = RestartCodec::EncodeResult(candidate);
        RestartCandidate read;
        ASSERT_FALSE(RestartCodec::DecodeResult(result, job, read)) << result;
        EXPECT_EQ(read.restart.number, candidate.restart.number);
        EXPECT_EQ(read.restart.seed, candidate.restart.seed);
        EXPECT_EQ(read.restart.sites, candidate.restart.sites);
        EXPECT_EQ(read.restart.log, candidate.restart.log);
        EXPECT_EQ(read.seedWord, candidate.seedWord);
        EXPECT_EQ(read.refined.probabilities, candidate.refined.probabilities);
        EXPECT_EQ(read.refined.counts, candidate.refined.counts);
        EXPECT_EQ(read.refined.fraction, candidate.refined.fraction);
        EXPECT_EQ(read.excess, candidate.excess);
        EXPECT_EQ(RestartCodec::EncodeResult(read), result);
    }
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(RestartCodec, DamagedTextsAndResultsOfOtherJobsAreRefusedSayingWhy) {
    const RestartJob job = SampleJob(RestartJob::Kind::Restart);
    const RestartJob seed = SampleJob(RestartJob::Kind::WordSeed);
    const std::string jobText = RestartCodec::EncodeJob(job, 42);
    const std::string seedText = RestartCodec::EncodeJob(seed, 42);
    const std::string result = RestartCodec::EncodeResult(SampleCandidate(job));
    struct Case {
        const char* name;
        std::string text;
        bool isJob;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"job of another version", Replace(jobText, "job 1", "job 2"), true,
         "line 0: not a restart job of version 1"},
        {"job cut short", jobText.substr(0, jobText.size() - 5), true, "cut short"},
        {"word seed without its word", Replace(seedText, "word ACGTNNRTA", "word -"), true,
         "a word for a word seed"},
        {"word of other letters", Replace(seedText, "word ACGTNNRTA", "word ACGX"), true,
         "a word of the letters A, C, G, T and their IUPAC codes"},
        {"closed site without its width", Replace(jobText, " 0 9\n", " 0\n"), true,
         "every closed site"},
        {"result of another restart", Replace(result, "restart 6 ", "restart 5 "), false,
         "line 1: restart 6"},
        {"result of another seed", Replace(result, " 2147483646 ", " 2147483645 "), false,
         "the result of another job"},
        {"result not a number", Replace(result, "0x1.6666666666666p-1", "nan"), false,
         "four finite numbers"},
        {"log shorter than said", Replace(result, "without a break\n", "\n"), false,
         "a log of the size given"},
        {"result cut short", result.substr(0, result.size() - 5), false, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Status status;
        if (c.isJob) {
            RestartJob read;
            std::uint64_t input = 0;
            status = RestartCodec::DecodeJob(c.text, read, input);
        } else {
            RestartCandidate read;
            status = RestartCodec::DecodeResult(c.text, job, read);
        }
        ASSERT_TRUE(status) << c.text;
        EXPECT_EQ(status->level, Level::Error);
        EXPECT_NE(status->why.find(c.why), std::string::npos) << status->why;
    }
}

// A worker computes only jobs of its own input, at the parts they name; why it computes none
// reaches the runner as the job's result.
TEST(RestartCodec, AWorkerAnswersEveryJobWithItsCandidateOrWhyThereIsNone) {
    const auto owned = SequenceLoader::Load(testsupport::SourcePath("tests/data/planted_small.fa"),
                                            SequenceLoader::Echo::Silent);
    const BackgroundModel background = discoveryfixture::OrderZero();
    DiscoverySettings settings;
    settings.restart.width = 10;
    Discovery discovery(View(owned), background, settings);
    RestartWorker worker(discovery);
    const std::uint64_t input = discovery.Fingerprint();

    RestartJob job;
    job.width = 9; // not the width the parts are held at now
    job.restart = 1;
    job.seed = 5;
    RestartJob noFold = job;
    noFold.fold = 7;
    struct Case {
        const char* name;
        std::string job;
        const char* failure; // empty: a candidate
    };
    const std::vector<Case> cases = {
        {"another input", RestartCodec::EncodeJob(job, input ^ 1),
         "cannot compute a restart job: it was made on another input, background or settings"},
        {"a damaged job", "#Veldarine restart job 1\ninput 12\n",
         "cannot read a restart job: line 1: a fingerprint of 16 hexadecimal digits"},
        {"a fold that is not tested", RestartCodec::EncodeJob(noFold, input),
         "cannot compute a restart job: a restart job for parts this search does not hold"},
        {"another width: the worker brings its parts there", RestartCodec::EncodeJob(job, input),
         ""},
    };
    // Computed directly, a job at parts not held is refused, not computed on the wrong parts.
    EXPECT_THROW(discovery.Compute(job), std::invalid_argument);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartCandidate candidate;
        const Status status = RestartCodec::DecodeResult(worker.Serve(c.job), job, candidate);
        if (*c.failure != '\0') {
            ASSERT_TRUE(status);
            EXPECT_EQ(DiagnosticText(*status), c.failure);
            continue;
        }
        ASSERT_FALSE(status) << DiagnosticText(*status);
        EXPECT_EQ(candidate.restart.number, 1);
        EXPECT_EQ(candidate.restart.seed, 5);
        EXPECT_EQ(candidate.refined.probabilities.size(), candidate.found ? 9u : 0u);
    }

    // A failure is carried on one line whatever its cause held.
    RestartCandidate candidate;
    const Status carried = RestartCodec::DecodeResult(
        RestartCodec::EncodeFailure({Level::Error, "cannot compute a restart job", "no\nmemory"}),
        job, candidate);
    ASSERT_TRUE(carried);
    EXPECT_EQ(DiagnosticText(*carried), "cannot compute a restart job: no memory");
}

} // namespace
