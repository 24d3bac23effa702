#pragma once

#include <memory>
#include <vector>

#include "SequenceObject.h"

// A control set of much longer sequences than the input's, cut to the input's length.
//
// Motifs are judged by how many input sequences hold a site against how many control sequences
// do; a sequence five times longer holds a chance site about five times as often, so promoters
// of 1,000 letters against peaks of 200 hide every motif the peaks hold. Where the control's
// sequences are on average more than kLongerThan times as long as the input's, each is cut
// evenly into as many pieces as the input's mean length goes into it (at least one): pieces
// of about the input's length, with the control's letters and composition. Pieces are never
// cut shorter than kShortestPiece letters, so that the widest motif searched still has many
// windows in each. A piece is named after its sequence, "_1", "_2", ... after it.
struct ControlPieces {
    static constexpr double kLongerThan = 1.5;
    static constexpr int kShortestPiece = 100;

    // Empty when the control was not cut.
    std::vector<std::unique_ptr<SequenceObject>> pieces;
    int pieceLetters = 0;  // the input's mean length, which the pieces are cut to
    double meanLength = 0; // the control's mean length before it was cut
};

// The mean length of the sequences; 0 for none.
double MeanLength(const std::vector<const SequenceObject*>& sequences);

ControlPieces CutToInputLength(const std::vector<const SequenceObject*>& input,
                               const std::vector<const SequenceObject*>& control);
