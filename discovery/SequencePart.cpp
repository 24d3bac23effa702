/*
 * Pairs chosen input sequences with their control, each held as a SequenceSet of the same width
 * and background. The two factories differ in how they gather the control and its weight: shuffled
 * copies remember which input sequence they came from, while control-set sequences carry -1 and
 * are weighed by windows. That record of sources later lets FollowOpenWindows carry closed starts
 * from the whole input over to the part and its shuffles.
 */
#include "SequencePart.h"

SequencePart::SequencePart(const std::vector<const SequenceObject*>& input,
                           std::vector<int> members,
                           const std::vector<const SequenceObject*>& control,
                           std::vector<int> controlSources, double copies,
                           const BackgroundModel& background, int width, bool bothStrands)
    : _members(std::move(members)), _indexOf(input.size(), -1),
      _controlSources(std::move(controlSources)), _copies(copies) {
    // Members must be valid input indices. Inputs outside the part keep the -1 they were filled
    // with, which IndexOf hands back.
    for (std::size_t k = 0; k < _members.size(); ++k) {
        _indexOf[_members[k]] = static_cast<int>(k);
        _sequences.push_back(input[_members[k]]);
    }
    _set = std::make_unique<SequenceSet>(_sequences, background, width, bothStrands);
    _control = std::make_unique<SequenceSet>(control, background, width, bothStrands);
}

std::unique_ptr<SequencePart>
SequencePart::WithShuffles(const std::vector<const SequenceObject*>& input,
                           std::vector<int> members,
                           const std::vector<const SequenceObject*>& shuffled, int copies,
                           const BackgroundModel& background, int width, bool bothStrands) {
    std::vector<const SequenceObject*> control;
    std::vector<int> sources;
    const std::size_t n = input.size();
    for (int copy = 0; copy < copies; ++copy) {
        // With 10 input sequences, copy 2 of member 3 is shuffled[2 * 10 + 3]. The loops read
        // `members`, so it may be moved away only after them.
        for (int member : members) {
            control.push_back(shuffled[copy * n + static_cast<std::size_t>(member)]);
            sources.push_back(member);
        }
    }
    return std::make_unique<SequencePart>(input, std::move(members), control, std::move(sources),
                                          copies, background, width, bothStrands);
}

std::unique_ptr<SequencePart> SequencePart::WithControlSet(
    const std::vector<const SequenceObject*>& input, std::vector<int> members,
    const std::vector<const SequenceObject*>& controlSet, const std::vector<int>& controlMembers,
    const BackgroundModel& background, int width, bool bothStrands) {
    std::vector<const SequenceObject*> control;
    for (int member : controlMembers)
        control.push_back(controlSet[static_cast<std::size_t>(member)]);
    // The weight of 1.0 holds only until both sets are built, because their window counts are
    // known only then.
    auto part = std::make_unique<SequencePart>(input, std::move(members), control,
                                               std::vector<int>(control.size(), -1), 1.0,
                                               background, width, bothStrands);
    // Calls in the control are scaled to the part's size by windows, where sites can start.
    const long long partWindows = part->_set->TotalWindows();
    // 3000 control windows against 1000 in the part give 3.0. If either side has no window the
    // weight stays 1.0, which also avoids a division by zero.
    const long long controlWindows = part->_control->TotalWindows();
    part->_copies = partWindows > 0 && controlWindows > 0
                        ? static_cast<double>(controlWindows) / static_cast<double>(partWindows)
                        : 1.0;
    return part;
}

int SequencePart::IndexOf(int input) const {
    return input >= 0 && input < static_cast<int>(_indexOf.size()) ? _indexOf[input] : -1;
}

// Sequences are matched by input index, so `input` must hold the whole input in its original
// order, at this part's width.
void SequencePart::FollowOpenWindows(const SequenceSet& input) {
    _set->CopyOpenWindows(input, _members);
    // A control set holds no site of the input: nothing of it is closed.
    _control->CopyOpenWindows(input, _controlSources);
}
