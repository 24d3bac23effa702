#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

// Rows of a background model of order k: 4^k for k >= 1 and 4 for k = 0 (computed in
// floating point and truncated, like every row count of the system).
int BackgroundRowCount(int order);

// Highest order whose tables can be held: 4^15 rows already needs gigabytes of tables.
constexpr int kMaxBackgroundOrder = 12;

// A Markov background model of order k: single-nucleotide frequencies, the frequency of
// every oligo of length k and the probability of each nucleotide after each k-mer.
// A negative order yields the empty model: no tables, every lookup answers -1.0.
class BackgroundModel {
  public:
    // transitionMatrix holds R rows of 4 values; oligoFrequency R values; snf 4 values.
    BackgroundModel(int order, const std::vector<std::array<double, 4>>& transitionMatrix,
                    const std::vector<double>& oligoFrequency, const std::array<double, 4>& snf);

    int GetOrder() const { return _order; }
    int GetRowCount() const { return _rowCount; }
    bool IsEmpty() const { return _rowCount == 0; }
    const std::string* GetOrganism() const { return _organism.get(); }
    const std::string* GetFileName() const { return _fileName.get(); }
    // The four single-nucleotide frequencies; null for the empty model.
    const double* GetSNF() const { return _rowCount == 0 ? nullptr : _snf.data(); }

    double GetSnfValueAt(int code) const {
        if (_rowCount == 0 || code < 0 || code > 3)
            return -1.0;
        return _snf[code];
    }
    double GetOligoFrequencyValueAt(int index) const {
        if (index < 0 || index >= _rowCount)
            return -1.0;
        return _oligoFrequency[index];
    }
    double GetTransitionMatrixValueAt(int row, int column) const {
        if (row < 0 || row >= _rowCount || column < 0 || column > 3)
            return -1.0;
        return _transitionMatrix[row][column];
    }

    void SetOrganism(std::string organism) {
        _organism = std::make_unique<std::string>(std::move(organism));
    }
    void SetSequences(std::string fileName) {
        _fileName = std::make_unique<std::string>(std::move(fileName));
    }

  private:
    int _order = 0;
    int _rowCount = 0;
    std::unique_ptr<std::string> _organism;
    std::unique_ptr<std::string> _fileName;
    std::array<double, 4> _snf{};
    std::vector<double> _oligoFrequency;
    std::vector<std::array<double, 4>> _transitionMatrix;
};
