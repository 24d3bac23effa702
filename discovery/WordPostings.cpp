#include "WordPostings.h"

#include <algorithm>

namespace {

// The index of the `size` letters starting at each position of `codes`, or -1 where one of
// them is not A, C, G or T (or the word runs past the end).
void WordsAt(const std::uint8_t* codes, int length, int size, std::vector<int>& at) {
    at.assign(static_cast<std::size_t>(std::max(length, 0)), -1);
    if (size <= 0)
        return;
    const int mask = (1 << (2 * size)) - 1;
    int index = 0, known = 0;
    for (int p = 0; p < length; ++p) {
        if (codes[p] > 3) {
            known = 0;
            continue;
        }
        index = ((index << 2) | codes[p]) & mask;
        if (++known >= size)
            at[p - size + 1] = index;
    }
}

} // namespace

int ReverseComplementWord(int word, int letters) {
    int reversed = 0;
    for (int i = 0; i < letters; ++i) {
        reversed = reversed * 4 + (3 - (word & 3));
        word >>= 2;
    }
    return reversed;
}

WordPostings::WordPostings(const SequenceSet& set, WordShape shape)
    : _shape(shape), _bothStrands(set.BothStrands()), _sequences(set.Size()) {
    const int words = _shape.Words();
    const int length = _shape.Length();
    const int rightStart = _shape.left + _shape.gap;
    const int rightBits = 2 * _shape.right;
    // Pass one: the distinct words of each sequence, in sequence order.
    std::vector<int> lastSequence(static_cast<std::size_t>(words), -1);
    std::vector<int> pairs; // the words, sequence after sequence
    std::vector<int> sequenceEnd;
    std::vector<int> leftAt, rightAt;
    for (int i = 0; i < set.Size(); ++i) {
        const std::uint8_t* codes = set.Codes(i, true);
        const std::uint8_t* open = set.Open(i, true);
        const int letters = set.Length(i);
        const int windows = set.Windows(i);
        WordsAt(codes, letters, _shape.left, leftAt);
        const std::vector<int>* right = &leftAt;
        if (_shape.right > 0 && _shape.right != _shape.left) {
            WordsAt(codes, letters, _shape.right, rightAt);
            right = &rightAt;
        }
        for (int s = 0; s + length <= letters; ++s) {
            // Only words inside an open window of the motif width count.
            const int window = std::min(s, windows - 1);
            if (window < 0 || !open[window])
                continue;
            int word = leftAt[s];
            if (word < 0)
                continue;
            if (_shape.right > 0) {
                const int second = (*right)[s + rightStart];
                if (second < 0)
                    continue;
                word = (word << rightBits) | second;
            }
            word = Canonical(word);
            if (lastSequence[word] == i)
                continue;
            lastSequence[word] = i;
            pairs.push_back(word);
        }
        sequenceEnd.push_back(static_cast<int>(pairs.size()));
    }
    // Pass two: the lists, by counting sort on the word; sequences stay ascending.
    _offsets.assign(static_cast<std::size_t>(words) + 1, 0);
    for (int word : pairs)
        ++_offsets[word + 1];
    for (int w = 0; w < words; ++w)
        _offsets[w + 1] += _offsets[w];
    _postings.resize(pairs.size());
    std::vector<int> next(_offsets.begin(), _offsets.end() - 1);
    for (int i = 0, k = 0; i < set.Size(); ++i)
        for (; k < sequenceEnd[i]; ++k)
            _postings[next[pairs[k]]++] = i;
    _countedIn.assign(static_cast<std::size_t>(_sequences), -1);
}

int WordPostings::Canonical(int word) const {
    if (!_bothStrands)
        return word;
    return std::min(word, ReverseComplementWord(word, _shape.Letters()));
}

int WordPostings::SequencesWith(int word) const {
    const int w = Canonical(word);
    return _offsets[w + 1] - _offsets[w];
}

void WordPostings::_Visit(int word) {
    const int w = Canonical(word);
    for (int k = _offsets[w]; k < _offsets[w + 1]; ++k) {
        const int sequence = _postings[k];
        if (_countedIn[sequence] != _count) {
            _countedIn[sequence] = _count;
            ++_hits;
        }
    }
}

int WordPostings::SequencesWithAny(const std::vector<std::uint8_t>& masks) {
    ++_count;
    _hits = 0;
    const int letters = _shape.Letters();
    if (static_cast<int>(masks.size()) != letters)
        return 0;
    // Every exact word the masks allow, as an odometer over the letters.
    std::vector<int> code(static_cast<std::size_t>(letters), -1);
    auto nextAllowed = [&](int i, int from) {
        for (int c = from; c < 4; ++c)
            if (masks[i] & (1 << c))
                return c;
        return -1;
    };
    for (int i = 0; i < letters; ++i) {
        code[i] = nextAllowed(i, 0);
        if (code[i] < 0)
            return 0;
    }
    while (true) {
        int word = 0;
        for (int i = 0; i < letters; ++i)
            word = (word << 2) | code[i];
        _Visit(word);
        int i = letters - 1;
        for (; i >= 0; --i) {
            const int c = nextAllowed(i, code[i] + 1);
            if (c >= 0) {
                code[i] = c;
                break;
            }
            code[i] = nextAllowed(i, 0);
        }
        if (i < 0)
            break;
    }
    return _hits;
}
