// The builder's counting loop against the counting rules written out position by position.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "OligoCounter.h"
#include "SequenceObject.h"

namespace {

struct Counts {
    std::array<double, 4> nucleotides{};
    std::vector<double> oligos;
    std::vector<std::array<double, 4>> transitions;
};

// The rules one position at a time on the codes of whole sequences (blanks dropped first,
// as the FASTA reader drops them, and U read as T): every known nucleotide; for each known
// nucleotide after k known ones, the oligo of those k and the transition from it; the last k
// positions of a sequence when all known; for k = 0 every known nucleotide in the oligo counts and
// in every row of transitions.
Counts Reference(const std::vector<std::string>& texts, int k) {
    Counts counts;
    const int rows = BackgroundRowCount(k);
    counts.oligos.assign(rows, 0.0);
    counts.transitions.assign(rows, std::array<double, 4>{});
    for (const std::string& text : texts) {
        std::string letters;
        for (char c : text)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\f')
                letters += c == 'U' || c == 'u' ? 'T' : c;
        const std::vector<int> codes = _TranslateSequenceString(letters);
        const int length = static_cast<int>(codes.size());
        auto index = [&](int from, int n) {
            int value = 0;
            for (int i = from; i < from + n; ++i) {
                if (codes[i] < 0)
                    return -1;
                value = value * 4 + codes[i];
            }
            return value;
        };
        for (int j = 0; j < length; ++j) {
            const int c = codes[j];
            if (c < 0)
                continue;
            counts.nucleotides[c] += 1;
            if (k == 0) {
                counts.oligos[c] += 1;
                for (int r = 0; r < 4; ++r)
                    counts.transitions[r][c] += 1;
                continue;
            }
            if (j < k)
                continue;
            const int context = index(j - k, k);
            if (context < 0)
                continue;
            counts.oligos[context] += 1;
            counts.transitions[context][c] += 1;
        }
        if (k >= 1 && length >= k && index(length - k, k) >= 0)
            counts.oligos[index(length - k, k)] += 1;
    }
    return counts;
}

std::string RandomText(std::mt19937& engine, const std::string& alphabet, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += alphabet[engine() % alphabet.size()];
    return text;
}

} // namespace

// Many sequences, each handed over in pieces cut at random places, with unknown letters,
// blanks, U, protein letters and every byte value; orders from 0 to 6.
TEST(OligoCounter, CountsWhatThePositionByPositionRulesCount) {
    std::mt19937 engine(7);
    struct Case {
        std::string name, alphabet;
        std::size_t maxLength;
    };
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const std::vector<Case> cases = {
        {"nucleotides only", "ACGT", 3000},
        {"both cases and runs of N", "ACGTacgtNNNNNNNN", 500},
        {"RNA and protein letters", "ACGUacguEFILPQ", 500},
        {"blanks inside", "ACGT \t\r\facgt", 400},
        {"every byte", everyByte + "ACGTACGTACGTACGT", 300},
        {"short sequences", "ACGTN", 6},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (int i = 0; i < 60; ++i)
            texts.push_back(RandomText(engine, c.alphabet, engine() % (c.maxLength + 1)));
        for (int k = 0; k <= 6; ++k) {
            SCOPED_TRACE(c.name + ", order " + std::to_string(k));
            OligoCounter counter(k);
            for (const std::string& text : texts) {
                counter.BeginSequence();
                std::size_t at = 0;
                while (at < text.size()) {
                    const std::size_t piece = 1 + engine() % 97;
                    counter.Add(std::string_view(text).substr(at, piece));
                    at += piece;
                }
                counter.EndSequence();
            }
            // Every byte but blanks is a position; foreign letters and U are counted apart.
            LetterCensus census;
            for (const std::string& text : texts)
                for (char c : text) {
                    const ByteKind kind = KindOfByte(static_cast<unsigned char>(c));
                    census.positions += kind != ByteKind::Skipped;
                    census.foreign += kind == ByteKind::Foreign;
                    census.uracils += kind == ByteKind::Uracil;
                }
            const LetterCensus tallied = counter.Census();
            EXPECT_EQ(tallied.positions, census.positions);
            EXPECT_EQ(tallied.foreign, census.foreign);
            EXPECT_EQ(tallied.uracils, census.uracils);
            Counts counted;
            counter.TakeCounts(counted.nucleotides, counted.oligos, counted.transitions);
            const Counts expected = Reference(texts, k);
            EXPECT_EQ(counted.nucleotides, expected.nucleotides);
            EXPECT_EQ(counted.oligos, expected.oligos);
            EXPECT_EQ(counted.transitions, expected.transitions);
        }
    }
}
