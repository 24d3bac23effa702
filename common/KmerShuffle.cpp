#include "KmerShuffle.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace {
constexpr int kSymbols = 5; // A, C, G, T and unknown
} // namespace

std::vector<std::uint8_t> KmerShuffle::Shuffle(const std::vector<std::uint8_t>& codes) {
    const std::size_t n = codes.size();
    const std::size_t prefix = static_cast<std::size_t>(_k - 1);
    if (_k < 2 || n <= prefix + 1)
        return codes;

    // Vertices: the distinct (k-1)-letter words, numbered in order of appearance.
    std::unordered_map<std::uint64_t, int> vertexOf;
    std::vector<std::vector<int>> edges;  // successors of every vertex, in sequence order
    std::vector<std::uint8_t> lastLetter; // the last letter of every vertex's word
    auto vertexAt = [&](std::size_t start) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < prefix; ++i)
            key = key * kSymbols + codes[start + i];
        auto [found, added] = vertexOf.emplace(key, static_cast<int>(edges.size()));
        if (added) {
            edges.emplace_back();
            lastLetter.push_back(codes[start + prefix - 1]);
        }
        return found->second;
    };
    const int first = vertexAt(0);
    int from = first;
    for (std::size_t start = 1; start + prefix <= n; ++start) {
        const int to = vertexAt(start);
        edges[from].push_back(to);
        from = to;
    }
    const int last = from;
    const int vertices = static_cast<int>(edges.size());

    // Each vertex but the last keeps one edge for its final exit; those exits must form a
    // tree that leads to the last vertex, or the walk would strand edges. Wilson's
    // algorithm draws such a tree: random walks along random edges until they meet the
    // tree, their loops erased.
    std::vector<int> exitEdge(static_cast<std::size_t>(vertices), -1);
    std::vector<char> inTree(static_cast<std::size_t>(vertices), 0);
    inTree[last] = 1;
    for (int v = 0; v < vertices; ++v) {
        int u = v;
        while (!inTree[u]) {
            exitEdge[u] = static_cast<int>(_random.Below(edges[u].size()));
            u = edges[u][exitEdge[u]];
        }
        for (u = v; !inTree[u]; u = edges[u][exitEdge[u]])
            inTree[u] = 1;
    }

    // Put each vertex's exit edge last and shuffle the others in front of it.
    for (int v = 0; v < vertices; ++v) {
        std::vector<int>& out = edges[v];
        if (out.empty())
            continue;
        std::size_t keep = out.size();
        if (exitEdge[v] >= 0) {
            std::swap(out[static_cast<std::size_t>(exitEdge[v])], out.back());
            keep = out.size() - 1;
        }
        for (std::size_t i = keep; i > 1; --i)
            std::swap(out[i - 1], out[_random.Below(i)]);
    }

    std::vector<std::uint8_t> shuffled(codes.begin(), codes.begin() + prefix);
    shuffled.reserve(n);
    std::vector<std::size_t> used(static_cast<std::size_t>(vertices), 0);
    for (int at = first; shuffled.size() < n;) {
        at = edges[at][used[at]++];
        shuffled.push_back(lastLetter[at]);
    }
    return shuffled;
}

std::vector<std::unique_ptr<SequenceObject>>
KmerShuffle::ShuffledCopies(const std::vector<const SequenceObject*>& sequences, int copies) {
    static constexpr char kLetters[] = "ACGTN";
    std::vector<std::unique_ptr<SequenceObject>> shuffled;
    shuffled.reserve(sequences.size() * static_cast<std::size_t>(copies > 0 ? copies : 0));
    std::vector<std::uint8_t> codes;
    std::string letters;
    for (int copy = 0; copy < copies; ++copy) {
        for (const SequenceObject* sequence : sequences) {
            codes.resize(static_cast<std::size_t>(sequence->Length()));
            for (int p = 0; p < sequence->Length(); ++p) {
                const int code = sequence->GetNucleotideAt(plus_strand, p);
                codes[p] = code >= 0 && code <= 3 ? static_cast<std::uint8_t>(code) : 4;
            }
            letters.clear();
            for (std::uint8_t code : Shuffle(codes))
                letters.push_back(kLetters[code]);
            auto object = std::make_unique<SequenceObject>(letters);
            object->SetID(sequence->GetID());
            shuffled.push_back(std::move(object));
        }
    }
    return shuffled;
}
