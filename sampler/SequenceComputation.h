#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BackgroundModel.h"
#include "ComputationScratch.h"
#include "MaskVector.h"
#include "SequenceObject.h"
#include "SiteDraw.h"
#include "strand_modes.h"
#include "utilities.h"

class PWM;

// Per-sequence score tables for both strands: the background log-likelihood of the window
// at every site start, the weight Wx of a site there (its motif-to-background likelihood
// ratio, 0 where the mask blocks the start) and the availability masks; plus the
// copy-number distribution of each strand.
//
// The motif scores of the windows are a temporary of the weight computation: the sampler
// rescores through UpdateInstanceWeights, which keeps none. UpdateInstanceMotifScore and
// UpdateInstanceExpWx, the same computation in two steps, keep the motif scores (in tables
// made on first use) for callers that read them.
//
// Weights that would overflow a double (a long motif against a background it does not
// fit) are held in a scaled form for that strand: the table then holds the weights times
// exp(-c), with c the largest log ratio of the strand, and every reader of the weights
// (GetWxAt, the copy-number model, the log-likelihood) takes the factor back into account.
// The draws, which only depend on ratios of weights, use the scaled table directly.
//
// The scoring loops live in WindowKernels.h and the draws in SiteDraw.h; this class holds
// the tables and keeps them, their sums and their scale consistent.
class SequenceComputation {
  public:
    explicit SequenceComputation(const SequenceObject* sequence);
    ~SequenceComputation();
    SequenceComputation(const SequenceComputation&) = delete;
    SequenceComputation& operator=(const SequenceComputation&) = delete;

    const SequenceObject* Sequence() const { return _sequence; }
    int MotifWidth() const { return _motifWidth; }
    int SequenceLength() const { return _length; }
    // Shares the work space of a run among its score tables (not owned; null: use our own).
    void ShareScratch(ComputationScratch* scratch) { _sharedScratch = scratch; }

    // --- score tables ---
    void UpdateInstanceMotifScore(const PWM& matrix, strand_modes strand);
    void UpdateSequenceBackgroundScore(const BackgroundModel& model, strand_modes strand);
    void UpdateInstanceBackgroundScore(const BackgroundModel& model, int W, strand_modes strand);
    void UpdateInstanceExpWx(strand_modes strand);
    // Rescores every window with the matrix and recomputes the weights, without keeping the
    // motif scores: the weights are those of UpdateInstanceMotifScore followed by
    // UpdateInstanceExpWx. Starts past the last whole window weigh what a fresh motif table
    // (scores 0) gives them.
    //
    // With keep false, and no Wx table made earlier, the weights go to the shared work space
    // instead of a table of this object: they serve the copy-number update and the draws
    // that follow at once, and are gone once another score table rescores (GetWxAt then
    // reads 0). A run's sampling phases work this way, so that no sequence holds a table of
    // weights between steps; a table made by an earlier request is kept up to date.
    void UpdateInstanceWeights(const PWM& matrix, strand_modes strand, bool keep = true);

    double GetWxAt(int i, strand_modes strand) const;
    double GetMotifScoreAt(int i, strand_modes strand) const;
    double GetBackgroundScoreAt(int i, strand_modes strand) const;
    double GetLogBackgroundScore(strand_modes strand) const;
    // Whole Wx table of plus_strand, or of minus_strand for any other value; in the scaled
    // form when the strand's weights overflowed (see LogWeightScale).
    const std::vector<double>& WxTable(strand_modes strand) const { return _Strand(strand).wx; }
    // ln of the factor by which the strand's Wx table is scaled down: 0 unless its weights
    // overflowed.
    double LogWeightScale(strand_modes strand) const { return _Strand(strand).logScale; }

    // --- masks ---
    MaskVector* GetMask(strand_modes strand);
    void SetMask(std::unique_ptr<MaskVector> mask, strand_modes strand);
    void UpdateMask(int start, int length, int value, strand_modes strand);
    void SetMotifLength(int W);

    // --- copy-number model ---
    double GetCopyProbabilityAt(int k, strand_modes strand) const;
    void UpdateCopyProbability(double p, strand_modes strand);
    void UpdateFixedSizeCopyProbability(int M, double p, strand_modes strand);
    void FixCopyProbability(const std::vector<double>& distribution, strand_modes strand);
    int GetEstimatedNumberInstances(strand_modes strand) const;

    // --- site drawing: entry i of starts is the i-th start chosen, or -1 ---
    // A sequence shorter than the motif holds no site: its draws yield -1 without a word.
    void SampleInstanceStart(std::vector<int>& starts, int n, strand_modes strand);
    void SampleUniformInstanceStart(std::vector<int>& starts, int n, strand_modes strand);
    void SelectBestInstanceStart(std::vector<int>& starts, int n, strand_modes strand);

    // ln(P(0) + sum_i P(more than i sites) * Wx[starts[i]]) on one strand.
    double LogLikelihoodScore(const std::vector<int>& starts, strand_modes strand) const;
    // The same with the weights of the sites given, as the strand holds them (scaled like
    // its table), in the order of the sites.
    double LogLikelihoodScoreOfWeights(const std::vector<double>& heldWeights,
                                       strand_modes strand) const;
    // Wx entry i as held (scaled down by exp(LogWeightScale) when the weights overflowed).
    double GetHeldWxAt(int i, strand_modes strand) const;
    // Changes whenever the weights of either strand change.
    std::uint32_t WeightsVersion() const { return _weightsVersion; }

    // Asks the processor to start loading what a pass over this sequence reads, a few
    // sequences ahead of the pass (the tables of many sequences lie all over the heap).
    // Stage 0 fetches the objects the tables hang from, stage 1 the tables' first lines,
    // which needs the objects in place: call it a sequence or two later.
    void Prefetch(int stage) const;

  private:
    // The tables of one strand.
    struct StrandTables {
        std::vector<double> background; // window background log-likelihoods
        std::vector<double> wx;         // site weights (scaled down by exp(logScale)), if kept
        bool transient = false;         // the weights are in the shared work space instead
        std::vector<double> motif;      // motif scores; empty until UpdateInstanceMotifScore
        std::unique_ptr<MaskVector> mask;
        std::vector<double> copyProbabilities;
        double sequenceBackground = 0.0; // log-likelihood of the whole strand
        double logScale = 0.0;
        // Sum of every entry of wx, added from index 0 up, as a normalising draw needs it;
        // valid while wx is unchanged.
        double wxSum = 0.0;
        bool wxSumValid = false;
        // Sum of the entries 0..L-W (every whole window) in the same order: the summed weight
        // of one site, for the copy-number model; valid while wx is unchanged and the motif
        // width is windowSumWidth.
        double windowSum = 0.0;
        int windowSumWidth = -1;
        bool onlyNucleotides = false; // every code of the strand is A, C, G or T
        // The rounded mean copy number, worked out once the probabilities are final; -1 when
        // it is to be worked out on request.
        int estimate = -1;
    };

    StrandTables& _Strand(strand_modes strand) { return _strands[strand == plus_strand ? 0 : 1]; }
    const StrandTables& _Strand(strand_modes strand) const {
        return _strands[strand == plus_strand ? 0 : 1];
    }
    ComputationScratch& _Scratch();
    // The shared work space's log ratios, at least L entries long.
    double* _LogRatioBuffer();
    // The current weights of a strand (L entries), or null when there are none.
    const double* _Weights(const StrandTables& tables) const;
    double* _Weights(StrandTables& tables);
    // Where new weights of a strand go: its table (made when keep is set), or the work space.
    double* _WeightsForWriting(StrandTables& tables, bool keep);
    // Weights of a strand from the log ratios (motif minus background) of its windows,
    // given for the starts 0..last; the starts after take tailMotif (or 0) minus background.
    void _WeightsFromLogRatios(StrandTables& tables, double* wx, const double* logRatios, int last);
    void _UpdateCopyNumbers(double p, strand_modes strand, int M);
    // Rescales the weights of a strand by a power of two so that the largest is below 1.
    bool _ScaleDown(StrandTables& tables);
    // The starts of one draw (SiteDraw.h), none for a sequence shorter than the motif.
    template <typename Weight>
    void _Draw(std::vector<int>& starts, int n, const Weight* weights, int size,
               const double* knownSum, StartPick pick, const DrawWarnings& warnings);

    const SequenceObject* _sequence;
    std::uint32_t _weightsVersion = 1;
    int _motifWidth = 0;
    int _length = 0;
    StrandTables _strands[2];

    // Work space and cached tables: the run's shared one, or one of our own made on first use.
    ComputationScratch* _sharedScratch = nullptr;
    std::unique_ptr<ComputationScratch> _ownScratch;
    // Copy numbers the last open-ended update evaluated: the next one computes that many
    // placement sums in one sweep before it knows whether it needs them all.
    int _levelHint = 6;
};
