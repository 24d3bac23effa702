/*
 * Checks how an Instance, a window on one strand of a sequence, reads its letters and codes,
 * handles windows that do not fit, copies itself and grows, and then how an InstanceMap extends,
 * replaces and removes the instances it owns. The tests share a fixture with two named sequences,
 * 20 and 10 letters long, which the instances point to. Warnings go to std::cerr, so a
 * CaptureStream has to be in place before the call whose text is compared. The map tests look at a
 * map either as addresses, which show identity and order, or as value snapshots, which show
 * whether an extension changed anything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InstanceMap.h"
#include "TestSupport.h"

namespace {

using testsupport::CaptureStream;

// 20 positions; positions 5..8 read ACGT. Reverse complement: TGCAATGGCTAACGTGATCC.
const char* const kInput = "GGATCACGTTAGCCATTGCA";

const std::string kLeftWarning =
    "--Warning-- Instance::ExtendLeft(): Unable to extend site to left.\n";
const std::string kRightWarning =
    "--Warning-- Instance::ExtendRight(): Unable to extend site to right.\n";
const std::string kConstructionError =
    "-Error-- Instance(): Unable to get site from sequence => No instance created \n";

// GoogleTest constructs a fresh fixture for each test. Instances and maps local to a test are
// destroyed before the fixture, so their pointers to seq and other stay valid.
class InstanceTest : public ::testing::Test {
  protected:
    InstanceTest() : seq(kInput), other("ACGTACGTAC") {
        seq.SetID("seq1");
        other.SetID("seq2");
    }

    // The instance's codes and letters must describe the same stretch.
    static void ExpectSite(const Instance& instance, const std::string& letters) {
        ASSERT_NE(instance.Site(), nullptr);
        ASSERT_NE(instance.PrintSite(), nullptr);
        EXPECT_EQ(*instance.PrintSite(), letters);
        // Translating the expected letters gives the codes to compare with, so an update that
        // refreshed one of the two stored forms and left the other stale is caught.
        EXPECT_EQ(*instance.Site(), _TranslateSequenceString(letters));
    }

    SequenceObject seq;
    SequenceObject other;
};

struct WindowCase {
    strand_modes strand;
    int start;
    int length;
    const char* letters;
};

TEST_F(InstanceTest, ReadsItsWindowOnItsOwnStrand) {
    // Minus-strand starts count from the first position of the reverse complement, so minus
    // start 0 covers the last input positions (12..19) read backwards and complemented.
    const WindowCase cases[] = {
        {plus_strand, 0, 8, "GGATCACG"}, {minus_strand, 0, 8, "TGCAATGG"},
        {minus_strand, 3, 5, "AATGG"},   {plus_strand, 12, 8, "CCATTGCA"},
        {plus_strand, 20, 0, ""},
    };
    // The last row is the limit case: start 20 with length 0 ends at 20, still within the 20
    // letters, so the site exists and is empty instead of null.
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.strand) + " " + std::to_string(c.start) + " " +
                     std::to_string(c.length));
        CaptureStream err(std::cerr);
        Instance instance(&seq, c.strand, c.start, c.length);
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(instance.Start(), c.start);
        EXPECT_EQ(instance.Length(), c.length);
        EXPECT_EQ(instance.Strand(), c.strand);
        EXPECT_EQ(instance.ParentSequence(), &seq);
        ASSERT_NE(instance.PrintSeqName(), nullptr);
        EXPECT_EQ(*instance.PrintSeqName(), "seq1");
        EXPECT_EQ(instance.Score(), 0.0);
        EXPECT_EQ(instance.ID(), nullptr);
        ExpectSite(instance, c.letters);
    }
}

TEST_F(InstanceTest, UnknownCodesPrintAsN) {
    SequenceObject withGap(std::vector<int>{0, 1, 2, 3, -1});
    Instance instance(&withGap, plus_strand, 0, 5);
    ASSERT_NE(instance.Site(), nullptr);
    EXPECT_EQ(*instance.Site(), (std::vector<int>{0, 1, 2, 3, -1}));
    ASSERT_NE(instance.PrintSite(), nullptr);
    EXPECT_EQ(*instance.PrintSite(), "ACGTN");
}

TEST_F(InstanceTest, SiteRunningPastTheEndKeepsWindowButHasNoCodes) {
    CaptureStream err(std::cerr);
    // The window ends at 15 + 8 = 23, past the 20 letters. The instance still keeps its start,
    // length, parent and name, so having a parent does not prove that there is a site; test Site()
    // for null.
    Instance instance(&seq, plus_strand, 15, 8);
    EXPECT_EQ(err.Text(), "Warning: start not within range of the sequence seq1: 20 = 15<->23\n" +
                              kConstructionError);
    EXPECT_EQ(instance.Start(), 15);
    EXPECT_EQ(instance.Length(), 8);
    EXPECT_EQ(instance.ParentSequence(), &seq);
    ASSERT_NE(instance.PrintSeqName(), nullptr);
    EXPECT_EQ(*instance.PrintSeqName(), "seq1");
    EXPECT_EQ(instance.Site(), nullptr);
    EXPECT_EQ(instance.PrintSite(), nullptr);
}

TEST_F(InstanceTest, NegativeWindowGivesSilentEmptyInstance) {
    // One negative number is enough: a bad start, a bad length or both give the same result, with
    // start and length reset to 0 and no parent. Unlike a window past the end, this writes
    // nothing.
    const std::pair<int, int> windows[] = {{-1, 8}, {3, -1}, {-4, -4}};
    for (const auto& [start, length] : windows) {
        SCOPED_TRACE(std::to_string(start) + " " + std::to_string(length));
        CaptureStream err(std::cerr);
        Instance instance(&seq, minus_strand, start, length);
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(instance.Start(), 0);
        EXPECT_EQ(instance.Length(), 0);
        EXPECT_EQ(instance.ParentSequence(), nullptr);
        EXPECT_EQ(instance.PrintSeqName(), nullptr);
        EXPECT_EQ(instance.Site(), nullptr);
        EXPECT_EQ(instance.PrintSite(), nullptr);

        // A copy of an empty instance is empty too and reads nothing.
        Instance copy(instance);
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(copy.ParentSequence(), nullptr);
        EXPECT_EQ(copy.Site(), nullptr);
        EXPECT_EQ(copy.PrintSeqName(), nullptr);
    }
}

TEST_F(InstanceTest, CopyKeepsSiteAndScoreButNotTheMotifIdentifier) {
    const std::string motif = "motif_1";
    Instance original(&seq, minus_strand, 3, 5);
    original.SetScore(2.5);
    // SetID keeps the address it is given, as the last check shows, so motif must outlive
    // original; it is declared first and therefore destroyed later.
    original.SetID(&motif);

    Instance copy(original);
    EXPECT_EQ(copy.Start(), 3);
    EXPECT_EQ(copy.Length(), 5);
    EXPECT_EQ(copy.Strand(), minus_strand);
    EXPECT_EQ(copy.Score(), 2.5);
    EXPECT_EQ(copy.ParentSequence(), &seq);
    EXPECT_EQ(copy.ID(), nullptr);
    ASSERT_NE(copy.PrintSeqName(), nullptr);
    EXPECT_EQ(*copy.PrintSeqName(), "seq1");
    ExpectSite(copy, "AATGG");
    // Its own storage: the copy outlives the original.
    EXPECT_NE(copy.Site(), original.Site());
    EXPECT_NE(copy.PrintSite(), original.PrintSite());
    EXPECT_EQ(original.ID(), &motif);
}

struct ExtensionCase {
    int start;
    int length;
    bool left;
    int n;
    bool allowed;
};

TEST_F(InstanceTest, ExtensionChecksStopAtTheSequenceEnds) {
    const ExtensionCase cases[] = {
        {2, 4, true, 2, true},   {2, 4, true, 3, false},   {0, 4, true, 1, false},
        {10, 8, false, 2, true}, {10, 8, false, 3, false}, {12, 8, false, 1, false},
    };
    // On the left the start must not drop below 0: from 2, adding 2 reaches 0 and adding 3 would
    // reach -1. On the right the end must not pass 20: 10 + 8 + 2 = 20 fits, 10 + 8 + 3 = 21 does
    // not.
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length) +
                     (c.left ? " left " : " right ") + std::to_string(c.n));
        Instance instance(&seq, plus_strand, c.start, c.length);
        CaptureStream err(std::cerr);
        const bool allowed =
            c.left ? instance.CheckLeftExtension(c.n) : instance.CheckRightExtension(c.n);
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(err.Text(), c.allowed ? "" : (c.left ? kLeftWarning : kRightWarning));
    }
}

TEST_F(InstanceTest, ExtendLeftRewritesTheWholeSite) {
    Instance instance(&seq, plus_strand, 5, 4);
    ExpectSite(instance, "ACGT");
    // The start moves from 5 to 3 and the length from 4 to 6, so the end stays put and positions
    // 3..8 are read.
    instance.ExtendLeft(2);
    EXPECT_EQ(instance.Start(), 3);
    EXPECT_EQ(instance.Length(), 6);
    ExpectSite(instance, "TCACGT");
}

TEST_F(InstanceTest, ExtendRightAppendsTheNewTail) {
    Instance instance(&seq, plus_strand, 5, 4);
    instance.ExtendRight(2);
    EXPECT_EQ(instance.Start(), 5);
    EXPECT_EQ(instance.Length(), 6);
    ExpectSite(instance, "ACGTTA");
}

TEST_F(InstanceTest, MinusStrandExtensionIsRelativeToItsOwnStrand) {
    // Minus start 4, width 4 covers input 12..15; growing it to the left on its own strand
    // takes in input 16..17, to the right of it on the input.
    Instance instance(&seq, minus_strand, 4, 4);
    ExpectSite(instance, "ATGG");
    instance.ExtendLeft(2);
    EXPECT_EQ(instance.Start(), 2);
    EXPECT_EQ(instance.Length(), 6);
    ExpectSite(instance, "CAATGG");
    // Growing right on the minus strand moves towards smaller input positions: the new letter is
    // minus position 8, which is input 11, a G read as its complement C.
    instance.ExtendRight(1);
    EXPECT_EQ(instance.Length(), 7);
    ExpectSite(instance, "CAATGGC");
}

// ---- InstanceMap ----

std::vector<const Instance*> Contents(const InstanceMap& map) {
    // Addresses without ownership: they serve to compare which objects are held and in what order,
    // not to reach instances later.
    std::vector<const Instance*> held;
    for (const auto& instance : map)
        held.push_back(instance.get());
    return held;
}

// Holds values and not pointers, because extension changes instances in place and a pointer would
// show the new state on both sides of the comparison.
struct MapSnapshot {
    int start;
    int length;
    std::string letters;
    bool operator==(const MapSnapshot&) const = default;
};

std::vector<MapSnapshot> Snapshot(const InstanceMap& map) {
    std::vector<MapSnapshot> shots;
    for (const auto& instance : map)
        shots.push_back({instance->Start(), instance->Length(),
                         instance->PrintSite() ? *instance->PrintSite() : "<none>"});
    return shots;
}

TEST_F(InstanceTest, MapExtensionIsAllOrNothing) {
    struct Case {
        bool left;
        int n;
        bool extends;
        const std::string* warning;
    };
    // Room to grow, left/right: 6/10, 2/14, 1/15, then 4/2 on the 10-long sequence, 15/1.
    // Each refused case has several sites that cannot grow, after some that can.
    const Case cases[] = {
        {true, 3, false, &kLeftWarning},
        {true, 1, true, nullptr},
        {false, 3, false, &kRightWarning},
        {false, 1, true, nullptr},
    };
    // On the left, 3 passes the first site, with room 6, and fails at the second, with room 2; 1
    // fits even the third, with room 1. On the right, 3 first fails at the fourth site, with room
    // 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left ? "left " : "right ") + std::to_string(c.n));
        InstanceMap map;
        map.AddInstance(std::make_unique<Instance>(&seq, plus_strand, 6, 4))
            .AddInstance(std::make_unique<Instance>(&seq, plus_strand, 2, 4))
            .AddInstance(std::make_unique<Instance>(&seq, minus_strand, 1, 4))
            .AddInstance(std::make_unique<Instance>(&other, plus_strand, 4, 4))
            .AddInstance(std::make_unique<Instance>(&seq, minus_strand, 15, 4));
        const std::vector<MapSnapshot> before = Snapshot(map);

        CaptureStream err(std::cerr);
        c.left ? map.ExtendLeft(c.n) : map.ExtendRight(c.n);
        const std::vector<MapSnapshot> after = Snapshot(map);
        if (!c.extends) {
            // Several sites fail, but only the first one reports.
            EXPECT_EQ(err.Text(), *c.warning);
            // Equality with the earlier snapshot shows that the sites with enough room, which come
            // before the failing one, were not extended either.
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(err.Text(), "");
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            // A left extension lowers the start by n and a right one leaves it, while the length
            // grows by n in both. This holds for minus-strand sites too, since their starts count
            // on their own strand.
            EXPECT_EQ(after[i].start, before[i].start - (c.left ? c.n : 0));
            EXPECT_EQ(after[i].length, before[i].length + c.n);
            EXPECT_EQ(after[i].letters.size(), static_cast<std::size_t>(after[i].length));
        }
    }
}

TEST_F(InstanceTest, ReplaceInstanceSwapsInPlaceOrAppends) {
    InstanceMap map;
    auto first = std::make_unique<Instance>(&seq, plus_strand, 0, 4);
    auto middle = std::make_unique<Instance>(&seq, plus_strand, 4, 4);
    auto last = std::make_unique<Instance>(&seq, plus_strand, 8, 4);
    const Instance* a = first.get();
    const Instance* p = middle.get();
    const Instance* b = last.get();
    map.AddInstance(std::move(first)).AddInstance(std::move(middle)).AddInstance(std::move(last));

    // Held: the replacement takes the old entry's place.
    auto replacement = std::make_unique<Instance>(&seq, minus_strand, 1, 4);
    const Instance* q = replacement.get();
    map.ReplaceInstance(p, std::move(replacement));
    EXPECT_EQ(Contents(map), (std::vector<const Instance*>{a, q, b}));

    // Not held: the replacement is appended and the outsider is left alone.
    Instance outsider(&seq, plus_strand, 12, 4);
    auto appended = std::make_unique<Instance>(&seq, plus_strand, 16, 4);
    const Instance* r = appended.get();
    // outsider lives on the stack, so the map must neither adopt nor delete it; its letters are
    // read afterwards to check that it is intact.
    map.ReplaceInstance(&outsider, std::move(appended));
    EXPECT_EQ(Contents(map), (std::vector<const Instance*>{a, q, b, r}));
    ExpectSite(outsider, "CCAT");
}

TEST_F(InstanceTest, RemoveInstanceFromSequenceKeepsTheOthersInOrder) {
    InstanceMap map;
    std::vector<const Instance*> kept;
    const SequenceObject* owners[] = {&seq, &other, &seq, &seq, &other};
    int start = 0;
    for (const SequenceObject* owner : owners) {
        auto instance = std::make_unique<Instance>(owner, plus_strand, start++, 4);
        // Addresses are noted before the move empties the pointer, in insertion order, which gives
        // the list expected after the removal: the entries at starts 1 and 4.
        if (owner == &other)
            kept.push_back(instance.get());
        map.AddInstance(std::move(instance));
    }
    map.RemoveInstanceFromSequence(&seq);
    EXPECT_EQ(Contents(map), kept);
    map.RemoveInstanceFromSequence(&seq);
    EXPECT_EQ(Contents(map), kept);
}

TEST_F(InstanceTest, MapRemovalAndClearing) {
    InstanceMap map;
    map.AddInstance(nullptr);
    EXPECT_EQ(map.Size(), 0u);

    std::vector<const Instance*> held;
    for (int start = 0; start < 4; ++start) {
        auto instance = std::make_unique<Instance>(&seq, plus_strand, start, 4);
        held.push_back(instance.get());
        map.AddInstance(std::move(instance));
    }

    Instance outsider(&seq, plus_strand, 0, 4);
    // outsider has the same window as held[0], so a removal by value would drop that entry; the
    // unchanged contents show that entries are matched by address.
    map.RemoveInstance(&outsider);
    EXPECT_EQ(Contents(map), held);

    map.RemoveInstance(held[1]);
    EXPECT_EQ(Contents(map), (std::vector<const Instance*>{held[0], held[2], held[3]}));

    // held[1] is already gone, so the second element is now held[2].
    map.Erase(std::next(map.begin()));
    EXPECT_EQ(Contents(map), (std::vector<const Instance*>{held[0], held[3]}));

    map.ClearMap();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.begin(), map.end());
    map.AddInstance(std::make_unique<Instance>(&other, minus_strand, 0, 3));
    ASSERT_EQ(map.Size(), 1u);
    ExpectSite(**map.begin(), "GTA");
}

} // namespace
