#include "SequencePart.h"

SequencePart::SequencePart(const std::vector<const SequenceObject*>& input,
                           std::vector<int> members,
                           const std::vector<const SequenceObject*>& shuffled, int copies,
                           const BackgroundModel& background, int width, bool bothStrands)
    : _members(std::move(members)), _indexOf(input.size(), -1), _copies(copies) {
    for (std::size_t k = 0; k < _members.size(); ++k) {
        _indexOf[_members[k]] = static_cast<int>(k);
        _sequences.push_back(input[_members[k]]);
    }
    std::vector<const SequenceObject*> control;
    const std::size_t n = input.size();
    for (int copy = 0; copy < copies; ++copy) {
        for (int member : _members) {
            control.push_back(shuffled[copy * n + static_cast<std::size_t>(member)]);
            _controlSources.push_back(member);
        }
    }
    _set = std::make_unique<SequenceSet>(_sequences, background, width, bothStrands);
    _control = std::make_unique<SequenceSet>(control, background, width, bothStrands);
}

int SequencePart::IndexOf(int input) const {
    return input >= 0 && input < static_cast<int>(_indexOf.size()) ? _indexOf[input] : -1;
}

void SequencePart::FollowOpenWindows(const SequenceSet& input) {
    _set->CopyOpenWindows(input, _members);
    _control->CopyOpenWindows(input, _controlSources);
}
