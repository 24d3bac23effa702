#include "ShuffledControl.h"

#include <algorithm>
#include <cmath>

#include "KmerShuffle.h"

namespace {

constexpr int kShortestKeptWord = 2;
constexpr int kLongestKeptWord = 4;

} // namespace

int ShuffledControl::Copies(long long inputLetters, const Rule& rule, int fewestCopies) {
    if (inputLetters <= 0)
        return rule.mostCopies;
    const long long copies = std::llround(rule.letters / static_cast<double>(inputLetters));
    return static_cast<int>(std::clamp<long long>(copies, fewestCopies, rule.mostCopies));
}

int ShuffledControl::KeptWordLength(const BackgroundModel& background) {
    const int order = background.IsEmpty() ? 0 : background.GetOrder();
    return std::clamp(order + 1, kShortestKeptWord, kLongestKeptWord);
}

std::string ShuffledControl::Description() {
    return "in windows of " + std::to_string(kWindowLetters) + " letters";
}

std::vector<std::unique_ptr<SequenceObject>>
ShuffledControl::Make(const std::vector<const SequenceObject*>& sequences, int copies,
                      const BackgroundModel& background, std::uint64_t seed) {
    KmerShuffle shuffle(KeptWordLength(background), seed, kWindowLetters);
    return shuffle.ShuffledCopies(sequences, copies);
}
