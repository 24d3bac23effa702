#include "KmerShuffle.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {
constexpr int kSymbols = 5; // A, C, G, T and unknown
} // namespace

KmerShuffle::KmerShuffle(int k, std::uint64_t seed, int window)
    : _k(std::clamp(k, 1, kLongestWord)), _window(window > 0 ? window : 0), _random(seed) {
    std::size_t words = 1;
    for (int i = 1; i < _k; ++i)
        words *= kSymbols;
    _vertexOf.assign(_k > 1 ? words : 0, -1);
}

void KmerShuffle::_ShuffleRun(const std::uint8_t* codes, std::size_t n, std::uint8_t* out) {
    const std::size_t prefix = static_cast<std::size_t>(_k - 1);
    if (_k < 2 || n <= prefix + 1) {
        std::copy(codes, codes + n, out);
        return;
    }

    // Vertices: the distinct (k-1)-letter words, numbered in order of appearance; _path holds
    // the vertex at every start, so that the edges are the steps between neighbours.
    std::uint32_t highest = 1; // kSymbols^(prefix - 1): the weight of a word's first letter
    for (std::size_t i = 1; i < prefix; ++i)
        highest *= kSymbols;
    const std::size_t starts = n - prefix + 1;
    _path.resize(starts);
    _lastLetter.clear();
    _seenWords.clear();
    std::uint32_t key = 0;
    for (std::size_t i = 0; i + 1 < prefix; ++i)
        key = key * kSymbols + codes[i];
    for (std::size_t start = 0; start < starts; ++start) {
        if (start > 0)
            key -= highest * codes[start - 1];
        key = (prefix > 1 ? key : 0) * kSymbols + codes[start + prefix - 1];
        int& vertex = _vertexOf[key];
        if (vertex < 0) {
            vertex = static_cast<int>(_lastLetter.size());
            _lastLetter.push_back(codes[start + prefix - 1]);
            _seenWords.push_back(key);
        }
        _path[start] = vertex;
    }
    for (std::uint32_t word : _seenWords)
        _vertexOf[word] = -1;
    const int vertices = static_cast<int>(_lastLetter.size());
    const int first = _path.front();
    const int last = _path.back();

    // Every vertex's successors, in sequence order, as compressed rows.
    _edgeStart.assign(static_cast<std::size_t>(vertices) + 1, 0);
    for (std::size_t s = 1; s < starts; ++s)
        ++_edgeStart[static_cast<std::size_t>(_path[s - 1]) + 1];
    for (int v = 0; v < vertices; ++v)
        _edgeStart[v + 1] += _edgeStart[v];
    _edges.resize(starts - 1);
    _used.assign(_edgeStart.begin(), _edgeStart.end() - 1); // next free slot, while filling
    for (std::size_t s = 1; s < starts; ++s)
        _edges[static_cast<std::size_t>(_used[_path[s - 1]]++)] = _path[s];
    auto degree = [&](int v) { return _edgeStart[v + 1] - _edgeStart[v]; };
    auto edge = [&](int v, int e) { return _edges[static_cast<std::size_t>(_edgeStart[v] + e)]; };

    // Each vertex but the last keeps one edge for its final exit; those exits must form a
    // tree that leads to the last vertex, or the walk would strand edges. Wilson's
    // algorithm draws such a tree: random walks along random edges until they meet the
    // tree, their loops erased.
    _exitEdge.assign(static_cast<std::size_t>(vertices), -1);
    _inTree.assign(static_cast<std::size_t>(vertices), 0);
    _inTree[last] = 1;
    for (int v = 0; v < vertices; ++v) {
        int u = v;
        while (!_inTree[u]) {
            _exitEdge[u] = static_cast<int>(_random.Below(static_cast<std::uint64_t>(degree(u))));
            u = edge(u, _exitEdge[u]);
        }
        for (u = v; !_inTree[u]; u = edge(u, _exitEdge[u]))
            _inTree[u] = 1;
    }

    // Put each vertex's exit edge last and shuffle the others in front of it.
    for (int v = 0; v < vertices; ++v) {
        const std::size_t size = static_cast<std::size_t>(degree(v));
        if (size == 0)
            continue;
        int* out = _edges.data() + _edgeStart[v];
        std::size_t keep = size;
        if (_exitEdge[v] >= 0) {
            std::swap(out[_exitEdge[v]], out[size - 1]);
            keep = size - 1;
        }
        for (std::size_t i = keep; i > 1; --i)
            std::swap(out[i - 1], out[_random.Below(i)]);
    }

    std::copy(codes, codes + prefix, out);
    _used.assign(static_cast<std::size_t>(vertices), 0);
    int at = first;
    for (std::size_t written = prefix; written < n; ++written) {
        at = edge(at, _used[at]++);
        out[written] = _lastLetter[at];
    }
}

void KmerShuffle::_ShuffleWindows(const std::uint8_t* codes, std::size_t n, std::uint8_t* out) {
    if (_window == 0 || n <= static_cast<std::size_t>(_window)) {
        _ShuffleRun(codes, n, out);
        return;
    }
    // As many windows as make about `_window` letters each, their bounds spread evenly, so
    // that no short remainder is left at the end.
    const std::size_t windows =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(
                                     static_cast<double>(n) / static_cast<double>(_window))));
    std::size_t begin = 0;
    for (std::size_t w = 1; w <= windows; ++w) {
        const std::size_t end = n * w / windows;
        _ShuffleRun(codes + begin, end - begin, out + begin);
        begin = end;
    }
}

std::vector<std::uint8_t> KmerShuffle::Shuffle(const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> shuffled(codes.size());
    _ShuffleWindows(codes.data(), codes.size(), shuffled.data());
    return shuffled;
}

std::vector<std::unique_ptr<SequenceObject>>
KmerShuffle::ShuffledCopies(const std::vector<const SequenceObject*>& sequences, int copies) {
    static constexpr char kLetters[] = "ACGTN";
    std::vector<std::unique_ptr<SequenceObject>> shuffled;
    shuffled.reserve(sequences.size() * static_cast<std::size_t>(copies > 0 ? copies : 0));
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> mixed;
    std::string letters;
    for (int copy = 0; copy < copies; ++copy) {
        for (const SequenceObject* sequence : sequences) {
            const std::size_t length = static_cast<std::size_t>(sequence->Length());
            codes.resize(length);
            for (std::size_t p = 0; p < length; ++p) {
                const int code = sequence->GetNucleotideAt(plus_strand, static_cast<int>(p));
                codes[p] = code >= 0 && code <= 3 ? static_cast<std::uint8_t>(code) : 4;
            }
            mixed.resize(length);
            _ShuffleWindows(codes.data(), length, mixed.data());
            letters.resize(length);
            for (std::size_t p = 0; p < length; ++p)
                letters[p] = kLetters[mixed[p]];
            auto object = std::make_unique<SequenceObject>(letters);
            object->SetID(sequence->GetID());
            shuffled.push_back(std::move(object));
        }
    }
    return shuffled;
}
