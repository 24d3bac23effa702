#pragma once

#include <memory>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "SequenceSet.h"

// A part of the input (all of it, the sequences a search learns from, or those held out to
// test what it found), held flat for the motif width, with its control: shuffled copies of
// the same sequences, or sequences of a control set the user gave.
class SequencePart {
  public:
    // control: the control sequences; controlSources: for each, the input index of the
    // sequence it is a shuffled copy of (its open windows follow that sequence's), or -1 for a
    // sequence of a control set. copies: how many times the part the control is (its number
    // of shuffled copies; for a control set, its windows over the part's).
    SequencePart(const std::vector<const SequenceObject*>& input, std::vector<int> members,
                 const std::vector<const SequenceObject*>& control, std::vector<int> controlSources,
                 double copies, const BackgroundModel& background, int width, bool bothStrands);

    // The control is `copies` shuffled copies of the members: `shuffled` holds that many
    // copies of every input sequence, copy after copy, each in input order.
    static std::unique_ptr<SequencePart>
    WithShuffles(const std::vector<const SequenceObject*>& input, std::vector<int> members,
                 const std::vector<const SequenceObject*>& shuffled, int copies,
                 const BackgroundModel& background, int width, bool bothStrands);
    // The control is the given sequences of a control set, weighed by windows.
    static std::unique_ptr<SequencePart>
    WithControlSet(const std::vector<const SequenceObject*>& input, std::vector<int> members,
                   const std::vector<const SequenceObject*>& controlSet,
                   const std::vector<int>& controlMembers, const BackgroundModel& background,
                   int width, bool bothStrands);

    const SequenceSet& Set() const { return *_set; }
    SequenceSet& Set() { return *_set; }
    const SequenceSet& Control() const { return *_control; }
    double Copies() const { return _copies; }
    int Size() const { return static_cast<int>(_members.size()); }
    const std::vector<int>& Members() const { return _members; }
    const std::vector<const SequenceObject*>& Sequences() const { return _sequences; }
    // The part's index of an input sequence, or -1 when it is not in the part.
    int IndexOf(int input) const;

    // Takes the open windows of the set over the whole input.
    void FollowOpenWindows(const SequenceSet& input);

  private:
    std::vector<int> _members;
    std::vector<int> _indexOf; // by input index
    std::vector<const SequenceObject*> _sequences;
    std::vector<int> _controlSources; // input index of each control sequence, or -1
    double _copies;
    std::unique_ptr<SequenceSet> _set;
    std::unique_ptr<SequenceSet> _control;
};
