#include "LocalShuffle.h"

#include <algorithm>
#include <string>

#include "KmerShuffle.h"

std::vector<std::unique_ptr<SequenceObject>>
LocallyShuffledCopies(const std::vector<const SequenceObject*>& sequences, int copies, int piece,
                      int k, std::uint64_t seed) {
    static constexpr char kLetters[] = "ACGTN";
    KmerShuffle shuffle(k, seed);
    piece = std::max(piece, 1);
    std::vector<std::unique_ptr<SequenceObject>> shuffled;
    shuffled.reserve(sequences.size() * static_cast<std::size_t>(std::max(copies, 0)));
    std::vector<std::uint8_t> codes;
    std::string letters;
    for (int copy = 0; copy < copies; ++copy) {
        for (const SequenceObject* sequence : sequences) {
            const int length = sequence->Length();
            // Pieces of nearly equal length, none much shorter than the others.
            const int pieces = std::max(1, (length + piece / 2) / piece);
            letters.clear();
            for (int p = 0; p < pieces; ++p) {
                const int start = static_cast<int>(static_cast<long long>(length) * p / pieces);
                const int end = static_cast<int>(static_cast<long long>(length) * (p + 1) / pieces);
                codes.resize(static_cast<std::size_t>(end - start));
                for (int i = start; i < end; ++i) {
                    const int code = sequence->GetNucleotideAt(plus_strand, i);
                    codes[i - start] = code >= 0 && code <= 3 ? static_cast<std::uint8_t>(code) : 4;
                }
                for (std::uint8_t code : shuffle.Shuffle(codes))
                    letters.push_back(kLetters[code]);
            }
            auto object = std::make_unique<SequenceObject>(letters);
            object->SetID(sequence->GetID());
            shuffled.push_back(std::move(object));
        }
    }
    return shuffled;
}
