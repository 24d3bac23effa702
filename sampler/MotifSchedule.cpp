#include "MotifSchedule.h"

#include <ostream>

#include "Log.h"
#include "SearchProgress.h"

namespace {
constexpr int kInitializationIterations = 20;
constexpr int kCoreIterations = 70;
constexpr int kShiftPeriod = 15;
constexpr int kConvergenceIterations = 10;
} // namespace

MotifSearchEnd SearchOneMotif(PlovaneRun& run, std::optional<int> maxSites) {
    std::ostream& log = Log::Stream();
    log << "Initialization step" << std::endl;
    SearchProgress::Current().PhaseStarted(SearchProgress::Phase::Initialisation);
    run.InitializationStep(kInitializationIterations);
    if (run.GivenUp())
        return MotifSearchEnd::GivenUp;

    log << std::endl;
    log << "Starting core sampling steps" << std::endl;
    SearchProgress::Current().PhaseStarted(SearchProgress::Phase::CoreSampling);
    if (maxSites)
        run.CoreMaxSizeSamplingStep(*maxSites, kCoreIterations, kShiftPeriod, kMotifShiftRange);
    else
        run.CoreSamplingStep(kCoreIterations, kShiftPeriod, kMotifShiftRange);
    if (run.GivenUp())
        return MotifSearchEnd::GivenUp;
    if (run.NumberOfInstances() <= 1 && run.NumberOfSequencesWithInstances() <= 1) {
        log << "Warning: 0 or 1 instance found => stopping iteration" << std::endl;
        return MotifSearchEnd::Stopped;
    }

    log << std::endl;
    log << "Starting convergence step" << std::endl;
    SearchProgress::Current().PhaseStarted(SearchProgress::Phase::Convergence);
    if (maxSites)
        run.MaxSizeConvergenceStep(*maxSites, kConvergenceIterations);
    else
        run.ConvergenceStep(kConvergenceIterations);
    if (run.GivenUp())
        return MotifSearchEnd::GivenUp;
    if (run.NumberOfInstances() > 1 && run.NumberOfSequencesWithInstances() > 1)
        return MotifSearchEnd::Reportable;
    return MotifSearchEnd::TooFewSites;
}
