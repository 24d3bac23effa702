// The starts a site closes on both strands: the clipping at the ends of a sequence, the
// mirrored start on the other strand, and the agreement of the two stores that apply the rule
// (the sampler's per-letter masks and discovery's per-window sets).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ClosedStarts.h"
#include "Instance.h"
#include "MaskVector.h"
#include "PlovaneRun.h"
#include "SequenceObject.h"
#include "SequenceSet.h"
#include "SiteLocation.h"
#include "TestSupport.h"
#include "discovery_fixture.h"

namespace {

using testsupport::CaptureStream;

// The masks of both strands of a sequence of `length` letters once the site's starts are
// closed, written as text (1 open, 0 closed), plus strand first.
std::pair<std::string, std::string> MasksAfter(int start, strand_modes strand, int width,
                                               int overlap, int length) {
    MaskVector plus(length), minus(length);
    for (const ClosedStarts& closed : StartsClosedBySite(start, strand, width, overlap, length))
        (closed.strand == plus_strand ? plus : minus).UpdateMask(closed.first, closed.Count(), 0);
    auto text = [](const MaskVector& mask) {
        std::string letters;
        for (std::uint8_t value : mask.GetMask())
            letters += value != 0 ? '1' : '0';
        return letters;
    };
    return {text(plus), text(minus)};
}

TEST(ClosedStarts, EdgesOfTheSequenceAndOverlaps) {
    struct Case {
        const char* name;
        int start;
        strand_modes strand;
        int overlap;
        const char* plus;
        const char* minus;
    };
    // 12 letters, sites of 4; the other strand sees a site at s at 12 - s - 4.
    const Case cases[] = {
        {"first start, cut in front", 0, plus_strand, 0, "000001111111", "111100000000"},
        {"last start, minus strand", 8, minus_strand, 1, "000011111111", "111110000000"},
        {"overlap of the whole width", 4, plus_strand, 4, "111101111111", "111101111111"},
        {"overlap beyond the width", 4, plus_strand, 5, "111111111111", "111111111111"},
        {"not a single strand", 4, both_strands, 0, "111111111111", "111111111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [plus, minus] = MasksAfter(c.start, c.strand, 4, c.overlap, 12);
        EXPECT_EQ(plus, c.plus);
        EXPECT_EQ(minus, c.minus);
    }
    // The site's own strand comes first; ranges never start in front of 0 and keep their end.
    const auto closed = StartsClosedBySite(1, minus_strand, 4, 0, 12);
    EXPECT_EQ(closed[0].strand, minus_strand);
    EXPECT_EQ(closed[0].first, 0);
    EXPECT_EQ(closed[0].end, 6);
    EXPECT_EQ(closed[1].strand, plus_strand);
    EXPECT_EQ(closed[1].first, 3);
    EXPECT_EQ(closed[1].end, 12);
}

// In input letters: a start is closed exactly when its window lies within width - overlap
// letters of the site's window, whichever strands the two are read on.
TEST(ClosedStarts, CloseTheSameInputLettersOnBothStrands) {
    const int length = 23;
    for (int width : {1, 3, 6}) {
        for (int overlap : {0, 1, 2}) {
            for (strand_modes strand : {plus_strand, minus_strand}) {
                for (int start = 0; start + width <= length; ++start) {
                    SCOPED_TRACE(testing::Message() << "W " << width << " x " << overlap
                                                    << " strand " << strand << " s " << start);
                    const auto [plus, minus] = MasksAfter(start, strand, width, overlap, length);
                    const int site = strand == plus_strand ? start : length - start - width;
                    for (int p = 0; p < length; ++p) {
                        const bool plusNear = std::abs(p - site) <= width - overlap;
                        const bool minusNear =
                            std::abs(length - p - width - site) <= width - overlap;
                        EXPECT_EQ(plus[p] == '0', plusNear) << "plus start " << p;
                        EXPECT_EQ(minus[p] == '0', minusNear) << "minus start " << p;
                    }
                }
            }
        }
    }
}

// A run's masks after a site, and discovery's set closed around the same site, agree on
// every whole window of both strands.
TEST(ClosedStarts, SamplerMasksAndDiscoveryWindowsAgree) {
    const int width = 5;
    SequenceObject other(discoveryfixture::RandomLetters(30, 5));
    SequenceObject site(discoveryfixture::RandomLetters(30, 7));
    other.SetID("other");
    site.SetID("site");
    const std::vector<const SequenceObject*> sequences{&other, &site};
    const BackgroundModel background = discoveryfixture::OrderZero();
    for (int overlap : {0, 2}) {
        for (bool forward : {true, false}) {
            for (int start : {0, 1, 12, 24, 25}) {
                SCOPED_TRACE(testing::Message()
                             << "x " << overlap << " forward " << forward << " s " << start);
                std::vector<std::unique_ptr<SequenceObject>> copies;
                for (const SequenceObject* sequence : sequences)
                    copies.push_back(std::make_unique<SequenceObject>(*sequence));
                PlovaneRun run(std::move(copies), both_strands);
                CaptureStream quiet(std::cerr);
                run.SetMotifLength(width);
                run.SetOverlap(overlap);
                run.ResetMasks();
                run.GetInstanceMap()->AddInstance(std::make_unique<Instance>(
                    &run.GetSequence(1), forward ? plus_strand : minus_strand, start, width));
                run.UpdateMasksFromInstanceMap();

                SequenceSet set(sequences, background, width, true);
                set.CloseAround(SiteLocation{1, forward, start}, overlap);
                for (bool strandForward : {true, false}) {
                    const MaskVector* mask =
                        run.GetComputation(1).GetMask(strandForward ? plus_strand : minus_strand);
                    for (int j = 0; j < set.Windows(1); ++j)
                        EXPECT_EQ(set.Open(1, strandForward)[j], mask->GetValueAt(j))
                            << (strandForward ? "plus" : "minus") << " window " << j;
                }
            }
        }
    }
}

// Between motifs of different widths (discovery fits each motif's own), a window is closed
// exactly when it shares at least `overlap` letters with the site, touching counting as
// sharing none: the same rule as for equal widths.
TEST(ClosedStarts, WindowsOfAnotherWidthCloseWhereTheyShareTheOverlap) {
    const int length = 60;
    for (int siteWidth : {6, 12}) {
        for (int windowWidth : {4, 12, 20}) {
            for (int overlap : {0, 2}) {
                for (int start : {0, 5, 30, 48}) {
                    SCOPED_TRACE(testing::Message() << siteWidth << " " << windowWidth << " "
                                                    << overlap << " " << start);
                    const auto closed = StartsClosedBySite(start, plus_strand, siteWidth,
                                                           windowWidth, overlap, length);
                    ASSERT_EQ(closed[0].strand, plus_strand);
                    for (int window = 0; window + windowWidth <= length; ++window) {
                        const int shared = std::min(window + windowWidth, start + siteWidth) -
                                           std::max(window, start);
                        const bool isClosed = window >= closed[0].first && window < closed[0].end;
                        EXPECT_EQ(isClosed, shared >= overlap) << "window " << window;
                    }
                    // The other strand closes the mirror image: the same input letters.
                    const auto mirrored =
                        StartsClosedBySite(length - start - siteWidth, minus_strand, siteWidth,
                                           windowWidth, overlap, length);
                    EXPECT_EQ(mirrored[1].first, closed[0].first);
                    EXPECT_EQ(mirrored[1].end, closed[0].end);
                }
            }
        }
    }
    // With equal widths it is the sampler's own rule.
    for (int start : {0, 7, 40}) {
        const auto general = StartsClosedBySite(start, minus_strand, 10, 10, 1, length);
        const auto own = StartsClosedBySite(start, minus_strand, 10, 1, length);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(general[k].first, own[k].first);
            EXPECT_EQ(general[k].end, own[k].end);
        }
    }
}

} // namespace
