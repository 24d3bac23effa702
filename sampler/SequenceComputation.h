#pragma once

#include <memory>
#include <vector>

#include "BackgroundModel.h"
#include "ComputationScratch.h"
#include "MaskVector.h"
#include "SequenceObject.h"
#include "strand_modes.h"
#include "utilities.h"

class PWM;

// Per-sequence score tables for both strands: the motif and background log-likelihood of
// the window at every site start, their ratio Wx (the weight of a site there) and the
// availability masks; plus the copy-number distribution of each strand.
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

    double GetWxAt(int i, strand_modes strand) const;
    double GetMotifScoreAt(int i, strand_modes strand) const;
    double GetBackgroundScoreAt(int i, strand_modes strand) const;
    double GetLogBackgroundScore(strand_modes strand) const;
    // Whole Wx table of plus_strand, or of minus_strand for any other value.
    const std::vector<double>& WxTable(strand_modes strand) const {
        return strand == plus_strand ? _plusWx : _minusWx;
    }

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
    void SampleInstanceStart(std::vector<int>& starts, int n, strand_modes strand);
    void SampleUniformInstanceStart(std::vector<int>& starts, int n, strand_modes strand);
    void SelectBestInstanceStart(std::vector<int>& starts, int n, strand_modes strand);

    // ln(P(0) + sum_i P(more than i sites) * Wx[starts[i]]) on one strand.
    double LogLikelihoodScore(const std::vector<int>& starts, strand_modes strand) const;

  private:
    const SequenceObject* _sequence;
    int _motifWidth = 0;
    int _length = 0;

    std::vector<double> _plusMotifScores;
    double _plusSequenceBackgroundScore = 0.0;
    std::vector<double> _plusBackgroundScores;
    std::vector<double> _plusWx;
    std::unique_ptr<MaskVector> _plusMask;

    std::vector<double> _minusMotifScores;
    double _minusSequenceBackgroundScore = 0.0;
    std::vector<double> _minusBackgroundScores;
    std::vector<double> _minusWx;
    std::unique_ptr<MaskVector> _minusMask;

    std::vector<double> _plusCopyProbabilities;
    std::vector<double> _minusCopyProbabilities;

    // Work space and cached tables: the run's shared one, or one of our own made on first use.
    ComputationScratch* _sharedScratch = nullptr;
    std::unique_ptr<ComputationScratch> _ownScratch;
    // Copy numbers the last open-ended update evaluated: the next one computes that many
    // placement sums in one sweep before it knows whether it needs them all.
    int _levelHint = 6;

    std::vector<double>& _CopyProbabilities(strand_modes strand) {
        return strand == plus_strand ? _plusCopyProbabilities : _minusCopyProbabilities;
    }
    const std::vector<double>& _CopyProbabilities(strand_modes strand) const {
        return strand == plus_strand ? _plusCopyProbabilities : _minusCopyProbabilities;
    }
    void _ComputeWx(const std::vector<double>& motif, const std::vector<double>& background,
                    const MaskVector& mask, std::vector<double>& Wx) const;
    ComputationScratch& _Scratch();
};
