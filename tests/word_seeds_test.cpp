// Seeds are words held by more input sequences than control sequences: exact, gapped and
// with degenerate letters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "WordPostings.h"
#include "WordSeeds.h"
#include "discovery_fixture.h"

namespace {

using discoveryfixture::RandomLetters;

std::string ReverseComplement(const std::string& text) {
    std::string reversed(text.rbegin(), text.rend());
    for (char& c : reversed)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : c;
    return reversed;
}

// Whether `text` holds `word` (IUPAC letters, N any) at `at`.
bool Matches(const std::string& text, std::size_t at, const std::string& word) {
    static const std::string kCodes = "ACGTRYSWKMN";
    static const char* kAllowed[] = {"A",  "C",  "G",  "T",  "AG",  "CT",
                                     "CG", "AT", "GT", "AC", "ACGT"};
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char* allowed = kAllowed[kCodes.find(word[i])];
        if (at + i >= text.size() || std::string(allowed).find(text[at + i]) == std::string::npos)
            return false;
    }
    return true;
}

// The sequences holding a word anywhere (either strand when asked), counted the slow way.
int HoldingBruteForce(const std::vector<std::string>& texts, const std::string& word, bool both) {
    int holding = 0;
    for (const std::string& text : texts) {
        bool found = false;
        for (std::size_t p = 0; p + word.size() <= text.size() && !found; ++p)
            found = Matches(text, p, word) || (both && Matches(ReverseComplement(text), p, word));
        holding += found;
    }
    return holding;
}

std::vector<std::uint8_t> MasksOf(const std::string& fixed) {
    std::vector<std::uint8_t> masks;
    for (char c : fixed) {
        const std::size_t k = std::string("ACMGRSVTWYHKDBN").find(c);
        masks.push_back(static_cast<std::uint8_t>(k + 1));
    }
    return masks;
}

TEST(WordPostings, DegenerateAndGappedWordsAreCountedAsTheSlowWayCountsThem) {
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back(RandomLetters(60 + i % 7, 100 + i));
    texts[3][10] = 'N'; // an unknown letter breaks the words across it
    const BackgroundModel model = discoveryfixture::OrderZero();
    const discoveryfixture::Sequences sequences(texts);
    struct Case {
        WordShape shape;
        const char* fixed; // the fixed letters of the word, gap left out
        bool both;
    };
    const std::vector<Case> cases = {
        {{4, 0, 0}, "ACGT", true},   {{4, 0, 0}, "GATA", false},  {{5, 0, 0}, "GRTNA", true},
        {{5, 0, 0}, "SWKMY", false}, {{3, 2, 3}, "CATATG", true}, {{3, 4, 3}, "CRTAYG", false},
        {{4, 0, 0}, "NNNN", true},
    };
    for (const Case& c : cases) {
        std::string word(c.fixed, c.fixed + c.shape.left);
        word.append(static_cast<std::size_t>(c.shape.gap), 'N');
        word += std::string(c.fixed + c.shape.left);
        SCOPED_TRACE(word + (c.both ? " both strands" : " one strand"));
        const SequenceSet set = sequences.Set(model, 12, c.both);
        WordPostings postings(set, c.shape);
        const int expected = HoldingBruteForce(texts, word, c.both);
        EXPECT_EQ(postings.SequencesWithAny(MasksOf(c.fixed)), expected);
    }
}

TEST(WordPostings, WordsInClosedWindowsAreNotCounted) {
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i) {
        std::string text = RandomLetters(80, 7 + i);
        text.replace(30, 8, "CCCCACCC");
        texts.push_back(text);
    }
    const BackgroundModel model = discoveryfixture::OrderZero();
    const discoveryfixture::Sequences sequences(texts);
    SequenceSet set = sequences.Set(model, 10, true);
    const int word = 0b0101010100010101; // CCCCACCC
    const int before = WordPostings(set, {8, 0, 0}).SequencesWith(word);
    EXPECT_EQ(before, 6);
    set.CloseAround({2, true, 29}, 0);
    set.CloseAround({4, true, 29}, 0);
    EXPECT_EQ(WordPostings(set, {8, 0, 0}).SequencesWith(word), before - 2);
}

// Input: 40 random sequences, `planted` put in 24 of them (either strand), and in all of
// them ten copies of a repeat in two sequences and a word both sets share. Control: 60
// random sequences with the shared word in every one.
struct Sets {
    std::vector<std::string> input, control;
};

Sets PlantedSets(const std::vector<std::string>& planted) {
    Sets sets;
    for (int i = 0; i < 40; ++i) {
        std::string text = RandomLetters(150, 1000 + i);
        if (i < 24) {
            const std::string& word = planted[i % planted.size()];
            text.replace(20 + i, word.size(), i % 2 ? ReverseComplement(word) : word);
        }
        if (i == 30 || i == 31)
            for (int k = 0; k < 10; ++k)
                text.replace(70 + 3 * k, 3, "ACG");
        text.replace(120, 6, "GGGCGG");
        sets.input.push_back(text);
    }
    for (int i = 0; i < 60; ++i) {
        std::string text = RandomLetters(150, 5000 + i);
        text.replace(120, 6, "GGGCGG");
        sets.control.push_back(text);
    }
    return sets;
}

std::vector<WordSeed> SeedsOf(const Sets& sets, int width = 12) {
    const BackgroundModel model = discoveryfixture::OrderZero();
    const discoveryfixture::Sequences input(sets.input), control(sets.control);
    return OverRepresentedWords(input.Set(model, width, true), control.Set(model, width, true));
}

// Whether a seed's word is found in one of the planted words, on either strand.
bool Explains(const std::string& seed, const std::vector<std::string>& planted) {
    for (const std::string& word : planted)
        for (const std::string& strand : {word, ReverseComplement(word)})
            for (std::size_t p = 0; p + seed.size() <= strand.size(); ++p)
                if (Matches(strand, p, seed))
                    return true;
    return false;
}

TEST(WordSeeds, ThePlantedWordLeadsAndNeitherARepeatNorWhatBothSetsShareIsASeed) {
    const std::vector<WordSeed> seeds = SeedsOf(PlantedSets({"GATTACAGG"}));
    ASSERT_FALSE(seeds.empty());
    // A word of the planted nine, held by the 24 sequences (and perhaps a chance one or two)
    // and no control sequence.
    EXPECT_TRUE(Explains(seeds[0].word, {"GATTACAGG"})) << seeds[0].word;
    EXPECT_GE(seeds[0].inputSequences, 24);
    EXPECT_EQ(seeds[0].controlSequences, 0);
    EXPECT_LT(seeds[0].logPValue, std::log(1e-10));
    for (const WordSeed& seed : seeds) {
        SCOPED_TRACE(seed.word);
        // The repeat fills two sequences: no seed, although its words occur 20 times. The
        // shared word is in every sequence of both sets: no seed either.
        EXPECT_FALSE(WordsOverlap(seed.word, "ACGACGACG"));
        EXPECT_NE(seed.word, "GGGCGG");
        EXPECT_NE(seed.word, "CCGCCC");
        EXPECT_LT(seed.controlSequences, 30);
        EXPECT_GE(seed.inputSequences, 3);
    }
    // No seed lies along another.
    for (std::size_t a = 0; a < seeds.size(); ++a)
        for (std::size_t b = a + 1; b < seeds.size(); ++b)
            EXPECT_FALSE(WordsOverlap(seeds[a].word, seeds[b].word))
                << seeds[a].word << " " << seeds[b].word;
}

TEST(WordSeeds, AWordOfTwoFormsSeedsDegenerateAndTwoHalvesApartSeedGapped) {
    // Half the sites read GATAAGC, half GATGAGC: the degenerate word holds them all.
    const std::vector<WordSeed> degenerate = SeedsOf(PlantedSets({"TGATAAGCA", "TGATGAGCA"}));
    ASSERT_FALSE(degenerate.empty());
    const std::string& first = degenerate[0].word;
    EXPECT_NE(first.find_first_of("RYN"), std::string::npos) << first;
    EXPECT_TRUE(Explains(first, {"TGATAAGCA"}) && Explains(first, {"TGATGAGCA"})) << first;
    EXPECT_GE(degenerate[0].inputSequences, 24) << first;
    // Two halves with four different letters between: no exact word of 6 or 8 letters
    // recurs, the gapped word does.
    const std::vector<std::string> spaced = {"CGTACATGCAGTAC", "CGTACTCAGAGTAC", "CGTACGAGTAGTAC"};
    const std::vector<WordSeed> gapped = SeedsOf(PlantedSets(spaced));
    ASSERT_FALSE(gapped.empty());
    const std::string& spacedFirst = gapped[0].word;
    for (const std::string& word : spaced)
        EXPECT_TRUE(Explains(spacedFirst, {word})) << spacedFirst << " " << word;
    EXPECT_NE(spacedFirst.find("NN"), std::string::npos) << spacedFirst;
    EXPECT_GE(gapped[0].inputSequences, 24) << spacedFirst;
}

TEST(WordSeeds, TheSeedMatrixSharesADegenerateLettersWeightAndLeavesTheGapToTheBackground) {
    const std::vector<WordSeed> seeds = SeedsOf(PlantedSets({"TGATAAGCA", "TGATGAGCA"}), 12);
    ASSERT_FALSE(seeds.empty());
    const WordSeed& seed = seeds[0];
    const ProbabilityRows& rows = seed.start;
    ASSERT_EQ(rows.size(), 12u);
    const int offset = (12 - static_cast<int>(seed.word.size())) / 2;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        double sum = 0.0;
        for (double p : rows[i])
            sum += p;
        EXPECT_NEAR(sum, 1.0, 1e-12);
        const int at = i - offset;
        const char letter = at >= 0 && at < static_cast<int>(seed.word.size()) ? seed.word[at] : 0;
        const std::vector<double> sorted = [&] {
            std::vector<double> s(rows[i].begin(), rows[i].end());
            std::sort(s.rbegin(), s.rend());
            return s;
        }();
        std::vector<double> expected = {0.4, 0.4, 0.1, 0.1}; // a two-letter code
        if (letter == 0 || letter == 'N')
            expected = {0.25, 0.25, 0.25, 0.25}; // the fixture's even background
        else if (std::string("ACGT").find(letter) != std::string::npos)
            expected = {0.7, 0.1, 0.1, 0.1};
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(sorted[c], expected[c], 1e-12) << letter;
    }
}

// The shapes are counted on threads: every figure of every seed is the same on any number.
TEST(WordSeeds, TheSeedsAreTheSameOnAnyNumberOfThreads) {
    const BackgroundModel model = discoveryfixture::OrderZero();
    const Sets sets = PlantedSets({"TGATAAGCA", "TGATGAGCA", "CGTACATGCAGTAC"});
    const discoveryfixture::Sequences input(sets.input), control(sets.control);
    const SequenceSet inputSet = input.Set(model, 14, true),
                      controlSet = control.Set(model, 14, true);
    const std::vector<WordSeed> one = OverRepresentedWords(inputSet, controlSet, {}, 1);
    ASSERT_GE(one.size(), 3u);
    for (int threads : {2, 3, 16}) {
        SCOPED_TRACE(threads);
        const std::vector<WordSeed> more = OverRepresentedWords(inputSet, controlSet, {}, threads);
        ASSERT_EQ(more.size(), one.size());
        for (std::size_t k = 0; k < one.size(); ++k) {
            EXPECT_EQ(more[k].word, one[k].word);
            EXPECT_EQ(more[k].logPValue, one[k].logPValue);
            EXPECT_EQ(more[k].inputSequences, one[k].inputSequences);
            EXPECT_EQ(more[k].controlSequences, one[k].controlSequences);
            EXPECT_EQ(more[k].start, one[k].start);
        }
    }
}

TEST(WordSeeds, WordsLieAlongEachOtherAtAShiftOnEitherStrand) {
    struct Case {
        const char* a;
        const char* b;
        bool overlap;
    };
    const std::vector<Case> cases = {
        {"CCCCACCC", "CCCCACCC", true},         {"CCCCACCC", "CCCACCCC", true},  // shift by one
        {"CCCCACCC", "GGGTGGGG", true},         {"CCCACC", "GCCCCACCCA", true},  // strand, inside
        {"CCCCACCC", "CCCMACCC", true},         {"GATAAG", "CTTATC", true},      // degenerate
        {"CCCCACCC", "ACCCGTGT", false},        {"GATTACAG", "CCGCGGTA", false}, // other words
        {"CCCCNNNNCCCC", "CCCCACCC", false},    {"CCATNNNNATGG", "CCATNNNATGG", false}, // gaps
        {"CCATNNNNATGG", "CATNNNNATGGA", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordsOverlap(c.a, c.b), c.overlap) << c.a << " " << c.b;
}

} // namespace
