// A control of much longer sequences than the input's is cut evenly into pieces of about the
// input's length that together hold every letter of it, in order; a control of like lengths
// is left whole.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlPieces.h"

namespace {

std::unique_ptr<SequenceObject> Named(const std::string& id, const std::string& letters) {
    auto sequence = std::make_unique<SequenceObject>(letters);
    sequence->SetID(id);
    return sequence;
}

std::vector<const SequenceObject*> View(const std::vector<std::unique_ptr<SequenceObject>>& set) {
    std::vector<const SequenceObject*> view;
    for (const auto& sequence : set)
        view.push_back(sequence.get());
    return view;
}

TEST(ControlPiecesTest, LongControlSequencesAreCutEvenlyToTheInputsLength) {
    std::vector<std::unique_ptr<SequenceObject>> input, control;
    input.push_back(Named("a", std::string(200, 'A')));
    input.push_back(Named("b", std::string(200, 'C')));
    // 1,003 letters: five pieces of 200 or 201; 290 letters: one piece, named as it was; a
    // piece of unknown letters stays unknown on both strands.
    std::string longOne;
    for (int k = 0; k < 1003; ++k)
        longOne += "ACGTN"[k % 5];
    control.push_back(Named("long", longOne));
    control.push_back(Named("short", std::string(290, 'G')));
    const ControlPieces cut = CutToInputLength(View(input), View(control));
    ASSERT_EQ(cut.pieces.size(), 6u);
    EXPECT_EQ(cut.pieceLetters, 200);
    EXPECT_DOUBLE_EQ(cut.meanLength, 646.5);
    std::string joined;
    for (int k = 0; k < 5; ++k) {
        const SequenceObject& piece = *cut.pieces[k];
        EXPECT_EQ(piece.GetID(), "long_" + std::to_string(k + 1));
        EXPECT_GE(piece.Length(), 200);
        EXPECT_LE(piece.Length(), 201);
        joined += piece.GetSequenceString(plus_strand);
        // The minus strand pairs with the plus strand's last letter.
        EXPECT_EQ(piece.GetNucleotideAt(minus_strand, 0),
                  ComplementCode(piece.GetNucleotideAt(plus_strand, piece.Length() - 1)));
    }
    EXPECT_EQ(joined, control[0]->GetSequenceString(plus_strand));
    EXPECT_EQ(cut.pieces[5]->GetID(), "short");
    EXPECT_EQ(cut.pieces[5]->Length(), 290);
}

TEST(ControlPiecesTest, PiecesAreNeverShorterThanAHundredLetters) {
    // Against an input of 20-letter sequences a control of 400 letters is cut in four, not
    // in twenty pieces that a wide motif would hardly fit.
    std::vector<std::unique_ptr<SequenceObject>> input, control;
    input.push_back(Named("a", std::string(20, 'A')));
    control.push_back(Named("c", std::string(400, 'C')));
    control.push_back(Named("d", std::string(140, 'C'))); // mean 270: cut
    const ControlPieces cut = CutToInputLength(View(input), View(control));
    EXPECT_EQ(cut.pieceLetters, 100);
    ASSERT_EQ(cut.pieces.size(), 5u);
    EXPECT_EQ(cut.pieces[0]->Length(), 100);
    EXPECT_EQ(cut.pieces[4]->Length(), 140);
    // 140 letters against 100-letter inputs: within 1.5 times, left whole.
    control.pop_back();
    control[0] = Named("e", std::string(140, 'C'));
    EXPECT_TRUE(CutToInputLength(View(input), View(control)).pieces.empty());
}

TEST(ControlPiecesTest, AControlOfLikeLengthsOrNoInputIsLeftWhole) {
    std::vector<std::unique_ptr<SequenceObject>> input, control;
    input.push_back(Named("a", std::string(100, 'A')));
    control.push_back(Named("c", std::string(150, 'C'))); // 1.5 times: not cut
    EXPECT_TRUE(CutToInputLength(View(input), View(control)).pieces.empty());
    EXPECT_TRUE(CutToInputLength({}, View(control)).pieces.empty());
    EXPECT_TRUE(CutToInputLength(View(input), {}).pieces.empty());
}

} // namespace
