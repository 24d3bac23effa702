// The site-calling rules: how their values are checked, the label each prints, the default
// choice, and each rule calling a planted motif in all sequences and in held-out ones.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Discovery.h"
#include "KmerShuffle.h"
#include "SequencePart.h"
#include "SiteCallRules.h"
#include "discovery_fixture.h"

namespace {

using discoveryfixture::OrderZero;
using discoveryfixture::RandomLetters;
using discoveryfixture::Sequences;

// Goes through the rule table instead of naming rules, so a rule added to the table is held to the
// same range. The rejected texts cover both bounds, values outside them, nan, trailing characters
// after a valid number, and text holding no number.
TEST(SiteCallRulesTest, EveryRuleTakesAFractionStrictlyBetweenZeroAndOne) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"0.5", true},  {"0.001", true}, {"1e-3", true}, {".95", true},  {"0", false},
        {"1", false},   {"-0.1", false}, {"1.5", false}, {"nan", false}, {"0.5x", false},
        {"abc", false}, {"", false},     {" ", false},
    };
    // With an empty table the loop below would run no checks and the test would still pass.
    ASSERT_FALSE(SiteCallRules().empty());
    for (const SiteCallRule& rule : SiteCallRules()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(rule.option) + " \"" + c.text + "\"");
            EXPECT_EQ(rule.read(c.text).has_value(), c.accepted);
        }
        // The cases above only look at whether a value came back; this one pins the value itself,
        // so a parser that accepted the text but scaled or rounded it would fail.
        EXPECT_EQ(rule.read("0.25"), 0.25);
    }
}

TEST(SiteCallRulesTest, RulesAreFoundByTheirOptionAndPrintTheirLabel) {
    struct Case {
        const char* rule;
        double value;
        const char* label;
    };
    // The two labels round differently. The posterior label keeps two decimals, so 0.999 prints as
    // 1.00, while the q label keeps three significant digits, so 0.12345 gives 0.123 and 0.00001
    // turns to exponent form.
    const std::vector<Case> cases = {
        {"posterior", 0.7, "posterior>=0.70"},
        {"posterior", 0.999, "posterior>=1.00"},
        {"posterior", 0.5, "posterior>=0.50"},
        {"fdr", 0.05, "q<=0.05"},
        {"fdr", 0.001, "q<=0.001"},
        {"fdr", 0.12345, "q<=0.123"},
        {"fdr", 0.00001, "q<=1e-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<SiteCaller> caller = MakeSiteCaller({c.rule, c.value});
        ASSERT_NE(caller, nullptr);
        EXPECT_EQ(caller->Label(), c.label);
    }
    // Lookup is by exact option name: case counts, leading dashes are not stripped, and the q of
    // the printed label is not an option. The value 0.5 is in range, so the null caller comes from
    // the name alone.
    for (const char* unknown : {"Posterior", "--fdr", "q", ""}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(FindSiteCallRule(unknown), nullptr);
        EXPECT_EQ(MakeSiteCaller({unknown, 0.5}), nullptr);
    }
}

TEST(SiteCallRulesTest, TheDefaultRuleIsOneOfTheTableAndItsUsageNamesTheDefault) {
    const DiscoverySettings settings;
    const SiteCallChoice& choice = settings.calls;
    const SiteCallRule* rule = FindSiteCallRule(choice.rule);
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(rule->option, "posterior");
    char value[32];
    // %g drops trailing zeros, so a default of 0.70 is looked for as "(default 0.7)". Changing the
    // default value means changing the usage text with it.
    std::snprintf(value, sizeof value, "(default %g)", choice.value);
    EXPECT_NE(std::string(rule->usage).find(value), std::string::npos) << rule->usage;
}

// Twenty sequences of random letters, each holding the planted word once (on either strand);
// the shuffled copies of the control lose it.
class PlantedParts : public ::testing::Test {
  protected:
    static constexpr int kWidth = 10;
    static constexpr int kSequences = 20;
    static constexpr int kCopies = 2;
    const std::string kWord = "GATTACAGCT";
    // The reverse complement of kWord. Both must stay kWidth letters long, and a change to one
    // needs the matching change to the other.
    const std::string kReverse = "AGCTGTAATC";

    PlantedParts() : _sequences(Texts()), _model(OrderZero()) {
        _shuffled = KmerShuffle(2, 17).ShuffledCopies(_sequences.Pointers(), kCopies);
        for (const auto& copy : _shuffled)
            _shuffledPointers.push_back(copy.get());
        std::vector<int> all, even, odd;
        // Texts() plants kWord at even indices and kReverse at odd ones, so the learning part
        // holds only forward sites and the held-out part only reverse ones.
        for (int i = 0; i < kSequences; ++i) {
            all.push_back(i);
            (i % 2 == 0 ? even : odd).push_back(i);
        }
        _all = Part(all);
        _learning = Part(even);
        _heldOut = Part(odd);
        // The word's own matrix, 0.91 for its letter in every column.
        for (char letter : kWord) {
            std::array<double, 4> column{0.03, 0.03, 0.03, 0.03};
            // The letter's place in "ACGT" is its index in the column: G sets entry 2. The sum
            // stays 1, as 0.91 + 3 * 0.03.
            column[std::string("ACGT").find(letter)] = 0.91;
            _motif.probabilities.push_back(column);
        }
        _motif.fraction = 0.9;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < kSequences; ++i) {
            std::string text = RandomLetters(150, 100 + i);
            // The replacement is as long as what it overwrites, so each text stays 150 letters.
            // Starts run from 20 to 115, and the last word ends before 125.
            text.replace(20 + 5 * i, kWidth, i % 2 ? kReverse : kWord);
            texts.push_back(text);
        }
        return texts;
    }

    std::unique_ptr<SequencePart> Part(const std::vector<int>& members) const {
        return SequencePart::WithShuffles(_sequences.Pointers(), members, _shuffledPointers,
                                          kCopies, _model, kWidth, true);
    }

    // Members are initialized in declaration order: Texts() fills this one and reads kWord and
    // kReverse, which therefore have to be declared above it. The parts come after the sequences
    // and shuffles they are built from, and so are destroyed first.
    Sequences _sequences;
    BackgroundModel _model;
    std::vector<std::unique_ptr<SequenceObject>> _shuffled;
    std::vector<const SequenceObject*> _shuffledPointers;
    std::unique_ptr<SequencePart> _all, _learning, _heldOut;
    RefinedMotif _motif;
};

TEST_F(PlantedParts, EveryRuleCallsThePlantedSitesAndFewInTheShuffles) {
    for (const SiteCallRule& rule : SiteCallRules()) {
        SCOPED_TRACE(rule.option);
        // Comparing with a std::string compares the letters, not the pointers. The fdr rule takes
        // a small upper limit; any other rule gets 0.7.
        const std::unique_ptr<SiteCaller> caller =
            rule.make(rule.option == std::string("fdr") ? 0.05 : 0.7);

        const MotifCalls calls = caller->CallAll(*_all, _motif);
        EXPECT_EQ(calls.summary.label, caller->Label());
        EXPECT_EQ(calls.summary.controlCopies, kCopies);
        // For i = 1 the word is written at 25, so its reverse start is 150 - 25 - 10 = 115.
        for (int i = 0; i < kSequences; ++i) {
            // Starts count on the strand read: a reverse site starts from the other end.
            const SiteLocation planted{i, i % 2 == 0,
                                       i % 2 ? 150 - (20 + 5 * i) - kWidth : 20 + 5 * i};
            int found = 0;
            for (const CalledSite& call : calls.summary.sites)
                found += call.location.sequence == planted.sequence &&
                         call.location.forward == planted.forward &&
                         call.location.start == planted.start;
            // Counting matches instead of stopping at the first makes a site called twice fail as
            // well as a missed one.
            EXPECT_EQ(found, 1) << "sequence " << i;
        }
        // Beside the planted sites, a chance match or two.
        EXPECT_LE(calls.summary.sites.size(), static_cast<std::size_t>(kSequences) + 2);
        EXPECT_LE(calls.summary.controlCalls, 2);

        const HeldOutCalls held = caller->CallHeldOut(*_learning, *_heldOut, _motif);
        EXPECT_EQ(held.calls, kSequences / 2);
        EXPECT_LE(held.controlCalls, 2);
    }
}

TEST_F(PlantedParts, ThePosteriorRuleFitsItsSiteRatesOnTheLearningSequencesOnly) {
    // Learning sequences without the word give a rate so low that nothing is called where
    // the word is, though the held-out sequences hold it everywhere: a rate fitted on them
    // would call every site.
    const std::unique_ptr<SiteCaller> caller = MakeSiteCaller({"posterior", 0.7});
    std::vector<std::string> texts;
    for (int i = 0; i < kSequences; ++i)
        texts.push_back(RandomLetters(150, 300 + i));
    // Kept as a named local so that the sequences outlive the part built from pointers to them.
    const Sequences empty(texts);
    const std::unique_ptr<SequencePart> learning = SequencePart::WithShuffles(
        empty.Pointers(), std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18}, _shuffledPointers,
        kCopies, _model, kWidth, true);
    // The baseline: the same held-out part, motif and threshold, but with rates fitted where the
    // word is present. Only the learning part differs in the next call, so a drop in calls must
    // come from it.
    const HeldOutCalls fitted = caller->CallHeldOut(*_heldOut, *_heldOut, _motif);
    const HeldOutCalls unseen = caller->CallHeldOut(*learning, *_heldOut, _motif);
    EXPECT_EQ(fitted.calls, kSequences / 2);
    EXPECT_LT(unseen.calls, fitted.calls);
}

} // namespace
