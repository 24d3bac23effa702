#include "BackgroundEstimate.h"

#include <cmath>
#include <ostream>
#include <utility>

#include "BackgroundIO.h"
#include "Log.h"
#include "OligoCounter.h"
#include "SequenceObject.h"

long long BackgroundTables::Letters() const {
    return static_cast<long long>(nucleotide[0] + nucleotide[1] + nucleotide[2] + nucleotide[3]);
}

BackgroundTables TakeTables(OligoCounter& counter) {
    BackgroundTables tables;
    counter.TakeCounts(tables.nucleotide, tables.oligo, tables.transition);
    return tables;
}

std::unique_ptr<BackgroundModel> EstimateModel(BackgroundTables tables, int order,
                                               std::ostream& report) {
    const double total =
        tables.nucleotide[0] + tables.nucleotide[1] + tables.nucleotide[2] + tables.nucleotide[3];
    const int rowCount = static_cast<int>(tables.oligo.size());
    const double oligoPseudo = static_cast<double>(rowCount) / total;
    const double transitionPseudo = static_cast<double>(4 * rowCount) / total;

    report << "SNF: ";
    for (int c = 0; c < 4; ++c) {
        tables.nucleotide[c] /= total;
        report << tables.nucleotide[c] << " ";
    }
    report << "\n";

    double oligoSum = 0.0;
    for (double count : tables.oligo)
        oligoSum += count + oligoPseudo;
    report << "Pfreq: ";
    for (double& count : tables.oligo) {
        count = (count + oligoPseudo) / oligoSum;
        report << count << " ";
    }
    report << "\n";

    report << "Transition Matrix: "
           << "\n";
    for (auto& row : tables.transition) {
        double rowSum = 0.0;
        for (double count : row)
            rowSum += count + transitionPseudo;
        for (double& count : row) {
            count = (count + transitionPseudo) / rowSum;
            report << count << "  ";
        }
        report << "\n";
    }
    report.flush();
    return std::make_unique<BackgroundModel>(order, tables.transition, tables.oligo,
                                             tables.nucleotide);
}

std::unique_ptr<BackgroundModel>
EstimateBackground(const std::vector<const SequenceObject*>& sequences, int order) {
    if (order < 0 || order > kMaxBackgroundOrder) {
        Log::Stream() << "--Error-- EstimateBackground(): order " << order
                      << " is outside the supported orders 0 to " << kMaxBackgroundOrder << "."
                      << std::endl;
        return nullptr;
    }
    OligoCounter counter(order);
    for (const SequenceObject* sequence : sequences) {
        counter.BeginSequence();
        counter.AddCodes(sequence->Codes(plus_strand));
        counter.EndSequence();
    }
    BackgroundTables tables = TakeTables(counter);
    if (tables.Letters() == 0) {
        Log::Stream() << "--Error-- EstimateBackground(): no known nucleotide (A, C, G or T) in "
                         "the sequences; no background model estimated."
                      << std::endl;
        return nullptr;
    }
    const std::unique_ptr<BackgroundModel> estimated =
        EstimateModel(std::move(tables), order, Log::Discard());
    // The file holds six significant digits of each value, read back as single precision:
    // the search must score with exactly those numbers, whichever way the model came.
    return BackgroundIO::ReadModelText(BackgroundIO::ModelText(*estimated));
}

double BackgroundContexts(int order) {
    return order <= 0 ? 1.0 : std::pow(4.0, order);
}

double LettersPerContext(long long letters, int order) {
    return static_cast<double>(letters) / BackgroundContexts(order);
}

// Why these two numbers. Discovery was run on planted sets (one 12-letter motif in an order-2
// background; 20 x 100 to 2,000 x 500 letters) and on the CRP set (18 x 105), each against
// models of orders 0 to 6 estimated from the input itself, and its sites scored by the
// F-score of recall and precision:
// - With about 120 letters per context the search already suffers (the CRP set finds 16 of
//   its 48 sites against 38 at order 1; a 30,000-letter set drops from 0.84 to 0.75 at order
//   4), and with 30 or fewer it finds nothing at all: the transition rows then describe the
//   input's chance words, the motif's among them. With 470 to 500 letters per context every
//   set did as well as at its best order, or nearly (0.03 less at most). An order too low
//   costs little on a small input, one too high costs everything, so the threshold sits near
//   the top of that gap.
// - However many letters there are, an order above 3 did worse on every large set: at 1
//   million letters the F-score was 0.79 at order 2, 0.78 at 3, 0.75 at 4 and 0.70 at 5,
//   where each context still had nearly 1,000 letters. A long context learns the words of a
//   motif present in many sequences, and the motif then scores as background. Where order 3
//   had its letters, it was never more than 0.01 below the best on those sets, but on
//   ChIP-like peaks with short, weak motifs (a GATA core in 250 x 200 letters) an order-3
//   model made from the input predicted the core from its first three letters and nothing
//   was found, where order 2 found it (82 sites, E 1e-5); searches against order 4 and 5
//   models also took two to three times as long. Order 2 is never far from the best.
int BackgroundOrderFor(long long letters) {
    int order = 0;
    while (order < kHighestChosenOrder &&
           LettersPerContext(letters, order + 1) >= kLettersPerContextNeeded)
        ++order;
    return order;
}
