/*
 * Checks the text MemeBackgroundWriter makes from a background model: one section for each word
 * length from 1 to the order plus 1, each line holding a word and its frequency. Written collects
 * that text, and Sections parses it back into maps so that single words can be looked up. Small
 * models built by hand fix the arithmetic, a model built by running the program checks that the
 * output is consistent with its transitions, and an empty model must be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BackgroundIO.h"
#include "BackgroundModel.h"
#include "Log.h"
#include "MemeBackgroundWriter.h"
#include "TestSupport.h"

using testsupport::SourcePath;
using testsupport::TempDir;

namespace {

// A failed write is recorded as a test failure here, but the text so far is still returned to the
// caller.
std::string Written(const BackgroundModel& model) {
    std::ostringstream out;
    EXPECT_TRUE(MemeBackgroundWriter().Write(model, out));
    return out.str();
}

// The sections of a background file: words by their length, with their frequencies.
std::map<std::size_t, std::map<std::string, double>> Sections(const std::string& text) {
    // Words are grouped by their own length, not by the "# order" headings, which are skipped. The
    // inner map sorts them alphabetically, the order A, C, G, T that the transition check below
    // depends on.
    std::map<std::size_t, std::map<std::string, double>> sections;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string word;
        double frequency = 0;
        fields >> word >> frequency;
        sections[word.size()][word] = frequency;
    }
    return sections;
}

} // namespace

TEST(MemeBackgroundTest, OrderOneGivesLettersAndPairsFromFrequenciesAndTransitions) {
    // Pairs are f(first letter) * P(second | first); single letters are the 1-mer
    // frequencies of the model.
    const BackgroundModel model(1,
                                {{0.5, 0.2, 0.2, 0.1},
                                 {0.25, 0.25, 0.25, 0.25},
                                 {0.1, 0.2, 0.3, 0.4},
                                 {0.4, 0.3, 0.2, 0.1}},
                                {0.1, 0.2, 0.3, 0.4}, {0.11, 0.19, 0.31, 0.39});
    // AC is 0.1 * 0.2 = 0.02 and TA is 0.4 * 0.4 = 0.16. The model's last argument differs
    // slightly from the 1-mer frequencies, so using it by mistake would show as A 0.11.
    EXPECT_EQ(Written(model), "# order 0\nA 0.1\nC 0.2\nG 0.3\nT 0.4\n"
                              "# order 1\n"
                              "AA 0.05\nAC 0.02\nAG 0.02\nAT 0.01\n"
                              "CA 0.05\nCC 0.05\nCG 0.05\nCT 0.05\n"
                              "GA 0.03\nGC 0.06\nGG 0.09\nGT 0.12\n"
                              "TA 0.16\nTC 0.12\nTG 0.08\nTT 0.04\n");
}

TEST(MemeBackgroundTest, OrderZeroIsTheTransitionRowWindowsAreScoredWith) {
    // The builder's order-0 model: oligo frequencies and transition rows carry different
    // pseudo-counts; windows are scored with row 0.
    const std::array<double, 4> row{0.3, 0.25, 0.25, 0.2};
    // The three sets of numbers differ, so the output shows which one was used: A must be 0.3, not
    // 0.375 or 0.5.
    const BackgroundModel model(0, {row, row, row, row}, {0.375, 0.25, 0.25, 0.125},
                                {0.5, 0.25, 0.25, 0});
    EXPECT_EQ(Written(model), "# order 0\nA 0.3\nC 0.25\nG 0.25\nT 0.2\n");
}

TEST(MemeBackgroundTest, ShorterWordsSumTheModelsOligosOverTheirTrailingLetters) {
    // Order 2 with oligo frequencies (i + 1) / 136 for index i = 0..15.
    std::vector<double> oligos;
    // The numbers 1 to 16 add up to 136, so the frequencies sum to 1. A pair's index is 4 * first
    // + second with A = 0 to T = 3: GT is 4 * 2 + 3 = 11, hence 12 / 136.
    for (int i = 0; i < 16; ++i)
        oligos.push_back((i + 1) / 136.0);
    const std::vector<std::array<double, 4>> rows(16, {0.1, 0.2, 0.3, 0.4});
    const auto sections =
        Sections(Written(BackgroundModel(2, rows, oligos, {0.25, 0.25, 0.25, 0.25})));
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections.at(1).size(), 4u);
    EXPECT_EQ(sections.at(2).size(), 16u);
    EXPECT_EQ(sections.at(3).size(), 64u);
    struct Case {
        const char* word;
        double frequency;
    };
    // A sums AA to AT, (1 + 2 + 3 + 4) / 136. A three-letter word multiplies its leading pair by a
    // transition: CGT is CG, 7 / 136, times 0.4 for T.
    const Case cases[] = {
        {"A", 10 / 136.0},  {"C", 26 / 136.0},        {"T", 58 / 136.0},
        {"AA", 1 / 136.0},  {"GT", 12 / 136.0},       {"TT", 16 / 136.0},
        {"AAA", 0.1 / 136}, {"CGT", 7 / 136.0 * 0.4}, {"TTG", 16 / 136.0 * 0.3},
    };
    // The tolerance is relative, so a small value such as AAA is held to the same number of
    // significant digits as a large one.
    for (const Case& c : cases)
        EXPECT_NEAR(sections.at(std::string(c.word).size()).at(c.word), c.frequency,
                    5e-6 * c.frequency)
            << c.word;
}

TEST(MemeBackgroundTest, ABuiltModelConditionsBackToItsOwnTransitions) {
    // A model built from real sequences, written as a background file: every section sums
    // to 1, and the conditional probabilities a reader derives from the longest words,
    // f(w c) / f(w c summed over c), are the model's transitions.
    TempDir dir;
    const std::string path = dir.File("crp0.bg");
    // The program must succeed before its background file can be read back, so a failure ends the
    // test here.
    ASSERT_EQ(testsupport::Run(testsupport::Dunsoral(),
                               {"-f", SourcePath("examples/crp0.fa"), "-b", path, "-o", "3"})
                  .status,
              0);
    BackgroundIO reader(path, 0);
    const std::unique_ptr<BackgroundModel> model = reader.ReadBackgroundModel();
    ASSERT_NE(model, nullptr);
    const auto sections = Sections(Written(*model));
    ASSERT_EQ(sections.size(), 4u);
    for (const auto& [length, words] : sections) {
        double sum = 0;
        for (const auto& entry : words)
            sum += entry.second;
        // There are 4 to the power of length words, written as a shift by two bits per letter: 4,
        // 16, 64 and 256.
        EXPECT_EQ(words.size(), std::size_t{1} << (2 * length));
        EXPECT_NEAR(sum, 1.0, 1e-4) << "words of length " << length;
    }
    const auto& longest = sections.at(4);
    const std::string letters = "ACGT";
    int row = 0;
    // In sorted order, each run of four words shares its first three letters and differs in the
    // last. Run number row is therefore the transition row, with AAA as row 0, and c is the
    // column.
    for (auto it = longest.begin(); it != longest.end(); ++row) {
        double context = 0;
        auto first = it;
        for (int c = 0; c < 4; ++c, ++it)
            context += it->second;
        // The first loop has moved it on to the next run, so first, saved beforehand, goes over
        // the same four words again once their sum is known.
        for (int c = 0; c < 4; ++c, ++first)
            EXPECT_NEAR(first->second / context, model->GetTransitionMatrixValueAt(row, c), 2e-5)
                << first->first;
    }
}

TEST(MemeBackgroundTest, AnEmptyModelIsRefused) {
    // The redirect has to be in place before the model is built, because the constructor logs too.
    // Clearing the log afterwards leaves only the writer's message to check.
    std::ostringstream log;
    Log::Redirect redirect(log);
    const BackgroundModel empty(-1, {}, {}, {0.25, 0.25, 0.25, 0.25});
    log.str(""); // the model's own complaint about the order
    std::ostringstream out;
    EXPECT_FALSE(MemeBackgroundWriter().Write(empty, out));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(log.str().rfind("--Error-- MemeBackgroundWriter", 0), 0u) << log.str();
}
