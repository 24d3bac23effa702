#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class InstanceMap;

// Count or value rows of a motif: one row per motif position, columns A, C, G, T.
using CountRows = std::vector<std::array<int, 4>>;
using ValueRows = std::vector<std::array<double, 4>>;

// Position weight matrix: for each of W motif positions the probability of A, C, G, T.
// Rows live in one contiguous block of W x 4 doubles; the natural logarithms of the cells
// are kept beside them, computed once per (re)build, for the window-scoring loops.
class PWM {
  public:
    PWM(const PWM& other);
    PWM& operator=(const PWM&) = delete;

    // Rows are values[i][j] / row sum; stored pseudo-counts 0.0001.
    PWM(int W, const ValueRows& values);
    // Rows are (values + pc) / row sum.
    PWM(int W, const ValueRows& values, const std::array<double, 4>& pseudoCounts);
    // Rows are counts / row sum; stored pseudo-counts 0.000001.
    PWM(int W, const CountRows& counts);
    // Rows are (counts + pc) / row sum.
    PWM(int W, const CountRows& counts, const std::array<double, 4>& pseudoCounts);
    // Counts taken from the sites of the map's instances, then as above.
    PWM(const InstanceMap& map, const std::array<double, 4>& pseudoCounts, int W);

    PWM& RebuildMatrix(int W, const CountRows& counts, const std::array<double, 4>& pseudoCounts);
    PWM& RebuildMatrix(int W, const ValueRows& values, const std::array<double, 4>& pseudoCounts);
    PWM& RebuildMatrix(int W, const CountRows& counts);
    PWM& RebuildMatrix(int W, const ValueRows& values);

    // One row built from counts, with the same operations as a build from count rows: the
    // four probabilities and their logarithms.
    static void CountRow(const std::array<int, 4>& counts,
                         const std::array<double, 4>& pseudoCounts, double* values, double* logs);
    // Makes the matrix W rows long with the given pseudo-counts; every row is then to be set
    // with SetRow before the matrix is used.
    PWM& BeginRows(int W, const std::array<double, 4>& pseudoCounts);
    // Row i (0 <= i < W, no range check): four probabilities and their logarithms.
    void SetRow(int i, const double* values, const double* logs) {
        for (int j = 0; j < 4; ++j) {
            _matrix[4 * i + j] = values[j];
            _logMatrix[4 * i + j] = logs[j];
        }
    }

    // Probability of nucleotide j at position i; -1 with a message outside the matrix.
    double GetValueAt(int i, int j) const;
    // ln of the probability at (i, j) for 0 <= i < W, 0 <= j <= 3 (no range check);
    // ln 0.001 where the cell reads as the out-of-range sentinel -1.
    double GetLogValueAt(int i, int j) const { return _logMatrix[4 * i + j]; }
    // Row-major W x 4 logarithms, the same values as GetLogValueAt.
    const double* LogValues() const { return _logMatrix.data(); }
    double GetPseudoCountAt(int j) const;

    const std::string& GetConsensus();
    char GetConsensusSymbolAt(int i);
    PWM& SetConsensus(const std::string& consensus);
    PWM& SetID(const std::string& id);
    PWM& SetScore(double score) {
        _score = score;
        return *this;
    }
    double Score() const { return _score; }
    // The identifier, or null when none was set.
    const std::string* GetID() const { return _id ? &*_id : nullptr; }
    int Length() const { return _length; }

    void _ComputeConsensus();
    double ConsensusScore() const;
    double InformationContent(const double* snf) const;
    double MaxScore() const;
    void StderrPrintMatrix() const;

    // Matrix comparison and derived matrices.
    double MutualInformation(const PWM& other, int m) const;
    double WeightedKullbackLeiberDistance(const PWM& other, const std::vector<double>& w) const;
    std::unique_ptr<PWM> SubMatrix(int start, int len) const;
    std::unique_ptr<PWM> ReverseSubMatrix(int end, int len) const;
    void ShuffleMatrix();
    std::unique_ptr<PWM> NewShuffledMatrix() const;

  private:
    template <typename Rows> void _BuildRows(int W, const Rows& rows, const double* pc);
    void _UpdateLogs();

    int _length = 0;
    std::vector<double> _matrix;    // W x 4, row-major
    std::vector<double> _logMatrix; // ln of every cell of _matrix
    std::array<double, 4> _pseudoCounts{};
    double _score = 0.0;
    std::optional<std::string> _id;
    std::optional<std::string> _consensus;
};
