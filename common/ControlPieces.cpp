#include "ControlPieces.h"

#include <algorithm>
#include <cmath>
#include <string>

double MeanLength(const std::vector<const SequenceObject*>& sequences) {
    double letters = 0.0;
    for (const SequenceObject* sequence : sequences)
        letters += sequence->Length();
    return sequences.empty() ? 0.0 : letters / static_cast<double>(sequences.size());
}

ControlPieces CutToInputLength(const std::vector<const SequenceObject*>& input,
                               const std::vector<const SequenceObject*>& control) {
    ControlPieces cut;
    const double inputLength =
        std::max(MeanLength(input), static_cast<double>(ControlPieces::kShortestPiece));
    cut.meanLength = MeanLength(control);
    if (input.empty() || control.empty() ||
        cut.meanLength <= ControlPieces::kLongerThan * inputLength)
        return cut;
    cut.pieceLetters = static_cast<int>(std::lround(inputLength));
    for (const SequenceObject* sequence : control) {
        const int length = sequence->Length();
        const int pieces =
            std::max(1, static_cast<int>(std::lround(static_cast<double>(length) / inputLength)));
        const std::vector<int> codes(sequence->begin(plus_strand), sequence->end(plus_strand));
        for (int k = 0; k < pieces; ++k) {
            // Even cuts: piece k holds letters [k * length / pieces, (k + 1) * length / pieces).
            const long long from = static_cast<long long>(k) * length / pieces;
            const long long to = static_cast<long long>(k + 1) * length / pieces;
            std::vector<int> part(codes.begin() + from, codes.begin() + to);
            auto piece = std::make_unique<SequenceObject>(part);
            piece->SetID(pieces == 1 ? sequence->GetID()
                                     : sequence->GetID() + "_" + std::to_string(k + 1));
            cut.pieces.push_back(std::move(piece));
        }
    }
    return cut;
}
