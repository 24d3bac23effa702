#include "MatrixFileOutput.h"

#include <cerrno>
#include <cmath>

#include "Diagnostic.h"
#include "PWM.h"

MatrixFileOutput::MatrixFileOutput(std::string path) : _path(std::move(path)) {}

bool MatrixFileOutput::Open() {
    _file = std::make_unique<OutputFile>(_path);
    errno = 0;
    _writer = std::make_unique<PWMIO>(_file->WritePath(), 1);
    if (!_writer->IsOpen())
        return false; // the writer has said why
    if (!_writer->Good()) {
        // The header did not reach the file: the failed write left its cause in errno.
        const int error = errno;
        Report(Level::Error, "cannot write the matrix file " + _path,
               error != 0 ? SystemReason(error) : std::string());
        return false;
    }
    return true;
}

void MatrixFileOutput::MotifAdded(const SearchReport&, const SearchReport::Motif& motif) {
    // The rows are set exactly as reported: building a matrix from them would divide every
    // row by its sum again, which can move a probability by its last bit.
    const int width = motif.Width();
    PWM matrix(width, ValueRows(motif.probabilities.begin(), motif.probabilities.end()));
    matrix.BeginRows(width, {0.0, 0.0, 0.0, 0.0});
    for (int i = 0; i < width; ++i) {
        const std::array<double, 4>& row = motif.probabilities[i];
        // A probability of zero gives minus infinity here, as no pseudocount is added.
        const double logs[4] = {std::log(row[0]), std::log(row[1]), std::log(row[2]),
                                std::log(row[3])};
        matrix.SetRow(i, row.data(), logs);
    }
    matrix.SetConsensus(motif.consensus);
    matrix.SetID(motif.id);
    matrix.SetScore(motif.logLikelihood);
    _writer->WriteMatrix(matrix);
}

bool MatrixFileOutput::Finish(const SearchReport&) {
    const bool written = _writer->Good();
    _writer.reset();
    if (written && _file->Commit())
        return true;
    Report(Level::Error, "writing the matrix file " + _path + " failed; " + _file->LeftBehind());
    return false;
}
