#include "MemeBackgroundWriter.h"

#include <string>
#include <vector>

#include "BackgroundChain.h"
#include "FormatText.h"
#include "Log.h"

namespace {

// Writes one section: the words of the given length in index order (first letter most
// significant, so alphabetical), each with the frequency that frequencyOf gives its index.
template <typename Frequency>
void WriteSection(std::ostream& out, int length, std::size_t words, Frequency frequencyOf) {
    static const char kLetters[] = "ACGT";
    out << "# order " << length - 1 << "\n";
    std::string word(static_cast<std::size_t>(length), 'A');
    std::string line;
    for (std::size_t index = 0; index < words; ++index) {
        std::size_t rest = index;
        for (int i = length - 1; i >= 0; --i) {
            word[static_cast<std::size_t>(i)] = kLetters[rest & 3];
            rest >>= 2;
        }
        line = word;
        line += ' ';
        line += FormatText::Number(frequencyOf(index));
        line += '\n';
        out << line;
    }
}

} // namespace

bool MemeBackgroundWriter::Write(const BackgroundModel& model, std::ostream& out) const {
    if (model.IsEmpty()) {
        Log::Errors() << "--Error-- MemeBackgroundWriter: the background model is empty; "
                         "nothing written."
                      << std::endl;
        return false;
    }
    const BackgroundChain chain(model);
    const int order = chain.Order();
    const auto kmers = static_cast<std::size_t>(chain.Contexts());
    auto kmer = [&chain](std::size_t i) { return chain.ContextFrequency(static_cast<int>(i)); };

    // Words shorter than k, from the k-mer frequencies by summing the four words that
    // extend each by one trailing letter; shorter[j] holds the words of length j + 1. Only
    // these are kept: the k-mers are read from the model and the longest words computed as
    // they are written (at the highest orders they would take hundreds of megabytes).
    std::vector<std::vector<double>> shorter(order >= 1 ? static_cast<std::size_t>(order) - 1 : 0);
    for (int j = order - 2; j >= 0; --j) {
        std::vector<double>& section = shorter[static_cast<std::size_t>(j)];
        section.assign(kmers >> (2 * (order - 1 - j)), 0.0);
        for (std::size_t i = 0; i < section.size(); ++i)
            for (std::size_t c = 0; c < 4; ++c)
                section[i] += j == order - 2 ? kmer(i * 4 + c)
                                             : shorter[static_cast<std::size_t>(j) + 1][i * 4 + c];
    }
    for (int j = 0; j + 1 < order; ++j) {
        const std::vector<double>& section = shorter[static_cast<std::size_t>(j)];
        WriteSection(out, j + 1, section.size(), [&section](std::size_t i) { return section[i]; });
    }
    if (order >= 1)
        WriteSection(out, order, kmers, kmer);

    // Longest words: k-mer frequency times transition. For order 0 the empty context has
    // frequency 1 and its transitions are row 0.
    const std::size_t contexts = order == 0 ? 1 : kmers;
    WriteSection(out, order + 1, contexts * 4, [&chain](std::size_t i) {
        return chain.ExtendedWordFrequency(static_cast<int>(i / 4), static_cast<int>(i % 4));
    });
    out.flush();
    return static_cast<bool>(out);
}
