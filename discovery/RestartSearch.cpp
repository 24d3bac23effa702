#include "RestartSearch.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <sstream>
#include <unordered_map>

#include "ClosedStarts.h"
#include "Log.h"
#include "MotifSchedule.h"
#include "PlovaneRun.h"
#include "RandomNumber.h"
#include "SplitMix64.h"

namespace {

std::vector<int> ChooseSubset(const std::vector<const SequenceObject*>& sequences,
                              long long letters, std::int64_t seed) {
    std::vector<int> all(sequences.size());
    std::iota(all.begin(), all.end(), 0);
    long long total = 0;
    for (const SequenceObject* sequence : sequences)
        total += sequence->Length();
    // With no limit, or an input that fits within it, every sequence is used in input order and
    // nothing is drawn.
    if (letters <= 0 || total <= letters)
        return all;
    SplitMix64 random(static_cast<std::uint64_t>(seed) ^ 0x5ab5e7ULL);
    for (std::size_t i = all.size(); i > 1; --i)
        std::swap(all[i - 1], all[random.Below(i)]);
    std::vector<int> chosen;
    long long taken = 0;
    for (int index : all) {
        // Tested before adding, so the last sequence may overshoot: a limit of 1000 with sequences
        // of 400 letters takes three, 1200 letters.
        if (taken >= letters)
            break;
        chosen.push_back(index);
        taken += sequences[index]->Length();
    }
    // Puts the shuffled picks back in input order.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

} // namespace

std::int64_t RestartSeed(std::int64_t seed, int number) {
    const std::uint64_t mixed =
        SplitMix64::Mix(static_cast<std::uint64_t>(seed) * 0x9e3779b97f4a7c15ULL +
                        static_cast<std::uint64_t>(number));
    // The remainder is 0 to kMaxSeed - 1, so adding one gives 1 to kMaxSeed and never 0.
    return static_cast<std::int64_t>(mixed % static_cast<std::uint64_t>(kMaxSeed)) + 1;
}

RestartOutcome RunRestart(const std::vector<const SequenceObject*>& sequences,
                          const BackgroundModel& background,
                          const std::vector<SiteSpan>& closedSites, const RestartSettings& settings,
                          int number, std::int64_t seed, const std::function<bool()>& giveUp) {
    RestartOutcome outcome;
    outcome.number = number;
    outcome.seed = seed;

    std::ostringstream buffer;
    Log::Redirect redirect(settings.keepLog ? static_cast<std::ostream&>(buffer) : Log::Discard());

    const std::vector<int> subset = ChooseSubset(sequences, settings.subsetLetters, seed);
    std::vector<std::unique_ptr<SequenceObject>> copies;
    copies.reserve(subset.size());
    std::unordered_map<int, int> local; // global index -> index in the run
    for (int index : subset) {
        local.emplace(index, static_cast<int>(copies.size()));
        copies.push_back(std::make_unique<SequenceObject>(*sequences[index]));
    }
    outcome.sequencesSearched = static_cast<int>(copies.size());
    std::unordered_map<const SequenceObject*, int> global;
    for (std::size_t k = 0; k < copies.size(); ++k)
        global.emplace(copies[k].get(), subset[k]);

    PlovaneRun run(std::move(copies), settings.strand);
    if (run.NumberOfSequences() < 2)
        return outcome;
    run.SetMotifLength(settings.width);
    run.SetOneInstancePrior(settings.prior);
    run.SetOverlap(settings.overlap);
    run.SetBackgroundModel(&background);
    run.UpdateBackgroundScores();
    run.SetGiveUp(giveUp);

    for (const SiteSpan& span : closedSites) {
        const SiteLocation& site = span.location;
        auto found = local.find(site.sequence);
        if (found == local.end())
            continue;
        SequenceComputation& computation = run.GetComputation(found->second);
        for (const ClosedStarts& closed : StartsClosedBySite(
                 site.start, site.forward ? plus_strand : minus_strand, span.width, settings.width,
                 settings.overlap, run.GetSequence(found->second).Length()))
            computation.UpdateMask(closed.first, closed.Count(), 0, closed.strand);
    }

    Log::Stream() << "---- restart " << number << " (seed " << seed << ", "
                  << outcome.sequencesSearched << " sequences)" << std::endl;
    RandomNumber::InitRandomNumber(seed);
    if (SearchOneMotif(run, settings.maxSites) == MotifSearchEnd::Reportable &&
        run.GetInstanceMap() != nullptr) {
        for (const auto& instance : *run.GetInstanceMap()) {
            if (!instance || instance->ParentSequence() == nullptr)
                continue;
            auto found = global.find(instance->ParentSequence());
            if (found == global.end())
                continue;
            outcome.sites.push_back(
                {found->second, instance->Strand() == plus_strand, instance->Start()});
        }
    }
    outcome.log = buffer.str();
    return outcome;
}
