#pragma once

#include <memory>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"
#include "SequenceSet.h"

// A part of the input (all of it, the sequences a search learns from, or those held out to
// test what it found), held flat for the motif width, with shuffled copies of the same
// sequences as its control.
class SequencePart {
  public:
    // members: input indices of the part's sequences, in input order. shuffled: `copies`
    // shuffled copies of every input sequence, copy after copy, each in input order.
    SequencePart(const std::vector<const SequenceObject*>& input, std::vector<int> members,
                 const std::vector<const SequenceObject*>& shuffled, int copies,
                 const BackgroundModel& background, int width, bool bothStrands);

    const SequenceSet& Set() const { return *_set; }
    SequenceSet& Set() { return *_set; }
    const SequenceSet& Control() const { return *_control; }
    int Copies() const { return _copies; }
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
    std::vector<int> _controlSources; // input index of each control sequence
    int _copies;
    std::unique_ptr<SequenceSet> _set;
    std::unique_ptr<SequenceSet> _control;
};
