/*
 * Runs the sampler for a fixed number of runs and motifs and collects what it finds. The sequences
 * are read and moved into the run, which is then given its settings and its background model, and
 * the input is described to the report before any motif is added. SearchMotifs then loops over
 * runs and motifs, and the way each motif search ends decides whether the motif is reported and
 * whether the run goes on.
 */
#include "SpecifiedSearch.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "BufferedStandardError.h"
#include "GFFWriter.h"
#include "Log.h"
#include "MotifSchedule.h"
#include "PWM.h"
#include "PlovaneRun.h"
#include "SearchInputs.h"
#include "SearchProgress.h"

namespace {

// Adds the motif of the run's final alignment to the report.
void ReportMotif(PlovaneRun& run, int runNumber, int motifNumber, const BackgroundModel& background,
                 ReportCollector& report) {
    // Without a motif model there is nothing to report, and the motif number is simply passed
    // over.
    PWM* motif = run.GetMotifModel();
    if (motif == nullptr)
        return;
    const std::string identifier =
        GFFWriter::MotifIdentifier(runNumber, motifNumber, motif->GetConsensus());
    const double logLikelihood = run.LogLikelihoodScore();
    report.AddSpecifiedMotif(run, *motif, identifier, logLikelihood, background.GetSNF());
}

// Searches settings.motifs motifs in each of the runs. Masks keep the motifs of one run
// apart and are reset between runs.
void SearchMotifs(PlovaneRun& run, const SearchRequest& settings, const BackgroundModel& background,
                  ReportCollector& report) {
    for (int i = 1; i <= RunsOf(settings); ++i) {
        Log::Stream() << "Reset Masks." << std::endl;
        // The first run has no motifs of an earlier run to unmask.
        if (i != 1)
            run.ResetMasks();
        for (int j = 1; j <= settings.motifs; ++j) {
            Log::Stream() << std::endl;
            Log::Stream() << "---- run: " << i << std::endl;
            Log::Stream() << "Searching for motif number: " << i << "." << j << std::endl;
            Log::Stream() << std::endl;
            SearchProgress::Current().RunStarted(i, RunsOf(settings));
            SearchProgress::Current().MotifStarted(j);
            const MotifSearchEnd end = SearchOneMotif(run, settings.maxSites);
            // Leaves the motif loop only: the next run still starts, with its masks reset.
            if (end == MotifSearchEnd::Stopped)
                break;
            if (end == MotifSearchEnd::Reportable)
                ReportMotif(run, i, j, background, report);

            // Also done after a motif that was not reportable. It is left out after the last
            // motif, as no search of this run follows: with 3 motifs, masks are updated after the
            // first and second.
            if (j != settings.motifs)
                run.UpdateMasksFromInstanceMap();
        }
    }
}

} // namespace

std::optional<SearchReport> RunSpecifiedSearch(const SearchRequest& request,
                                               ReportCollector report) {
    // The sampler's progress is a line per iteration and sequence: written in large pieces.
    // The search runs on this thread alone.
    BufferedStandardError buffered;
    Log::Stream() << "Create Plovane run." << std::endl;
    std::optional<SearchSequences> input = ReadSearchSequences(request, SearchMode::Specified);
    if (!input)
        return std::nullopt;
    // Has to measure the sequences here, before they are moved into the run below.
    NoteLongSearch(ShapeOfSearch(request, false, ShapeOf(input->sequences)), request.verbose);
    // Refers into input, which therefore has to outlive the search; only its sequences are moved
    // out.
    const SearchRequest& settings = input->settings;

    // Declared before the run, which scores against it to the end.
    std::unique_ptr<BackgroundModel> background;
    PlovaneRun run(std::move(input->sequences), settings.strand);
    run.SetMotifLength(settings.motifLength);
    run.SetOneInstancePrior(settings.prior);
    run.SetOverlap(settings.overlap);

    background = LoadSearchBackground(*request.bgFile);
    if (!background)
        return std::nullopt;
    // The run gets a plain pointer, and ownership stays with background. The scores on the next
    // line are computed from this model, so it must be set first.
    run.SetBackgroundModel(background.get());
    run.UpdateBackgroundScores();
    {
        // Pointers to sequences the run now owns, gathered only for this description.
        std::vector<const SequenceObject*> sequences;
        sequences.reserve(static_cast<std::size_t>(run.NumberOfSequences()));
        for (int i = 0; i < run.NumberOfSequences(); ++i)
            sequences.push_back(&run.GetSequence(i));
        report.DescribeInput(sequences, *background, settings.strand == both_strands);
    }

    SearchMotifs(run, settings, *background, report);
    return report.Take();
}
