#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "RandomNumber.h"

namespace {

struct Draw {
    std::int64_t s1, s2, s3;
    float u;
};

// The first ten draws after seeding 1000, 2000, 3000, worked out independently with exact
// rational arithmetic and single-precision rounding after every operation. Draw 2 differs
// when the sum is taken in double precision, draw 5 when q1 + (q2 + q3) is used and draw 7
// when (q1 + q3) + q2 is used.
constexpr Draw kDefaultSequence[] = {
    {19655, 10623, 24832, 0.818773627f}, {1146, 8736, 6543, 0.541887522f},
    {14352, 17549, 20682, 0.735246181f}, {2403, 18035, 28795, 0.624074459f},
    {17416, 10706, 13147, 0.362191081f}, {11774, 23012, 21411, 0.854372978f},
    {15600, 18154, 1110, 0.150988102f},  {3928, 867, 6762, 0.381376028f},
    {5770, 27896, 27589, 0.0209088326f}, {18062, 9606, 20388, 0.586033463f},
};

void ExpectState(std::int64_t s1, std::int64_t s2, std::int64_t s3) {
    EXPECT_EQ(RandomNumber::State1(), s1);
    EXPECT_EQ(RandomNumber::State2(), s2);
    EXPECT_EQ(RandomNumber::State3(), s3);
}

} // namespace

TEST(RandomNumberTest, FirstDrawsFromTheDefaultSeedAreBitExact) {
    RandomNumber::SetState(1000, 2000, 3000);
    RandomNumber random;
    EXPECT_EQ(random.GetUniform(), 0.81877363f);
    ExpectState(19655, 10623, 24832);
    EXPECT_EQ(random.GetUniform(), 0.54188752f);
    ExpectState(1146, 8736, 6543);
}

TEST(RandomNumberTest, DrawsFollowTheReferenceSequenceWhicheverObjectDraws) {
    RandomNumber::InitRandomNumber(1);
    ExpectState(1000, 2000, 3000);
    RandomNumber first;
    RandomNumber second;
    int i = 0;
    for (const Draw& expected : kDefaultSequence) {
        SCOPED_TRACE(i + 1);
        // The state is class-wide: alternating objects continue one sequence.
        const float u = (i++ % 2 == 0 ? first : second).GetUniform();
        EXPECT_EQ(u, expected.u);
        ExpectState(expected.s1, expected.s2, expected.s3);
    }
}

TEST(RandomNumberDeathTest, StateBeforeSeedingEqualsSeedOne) {
    // A re-executed child sees the state as loaded, untouched by other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool loaded = RandomNumber::State1() == 1000 && RandomNumber::State2() == 2000 &&
                                RandomNumber::State3() == 3000;
            std::exit(loaded ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Searches run side by side on threads; each thread's generator must be its own, starting
// from the unseeded state, so that no thread's draws shift another's sequence.
TEST(RandomNumberTest, EveryThreadDrawsFromItsOwnSequence) {
    auto draws = [](std::int64_t seed) {
        RandomNumber::InitRandomNumber(seed);
        RandomNumber generator;
        std::vector<float> values;
        for (int i = 0; i < 1000; ++i)
            values.push_back(generator.GetUniform());
        return values;
    };
    const std::vector<float> alone = draws(7);

    RandomNumber::InitRandomNumber(7);
    RandomNumber generator;
    std::vector<float> interleaved;
    std::int64_t freshState = 0;
    for (int i = 0; i < 500; ++i)
        interleaved.push_back(generator.GetUniform());
    std::thread other([&] {
        freshState = RandomNumber::State1();
        draws(11);
    });
    other.join();
    for (int i = 500; i < 1000; ++i)
        interleaved.push_back(generator.GetUniform());

    EXPECT_EQ(freshState, 1000);
    EXPECT_EQ(interleaved, alone);
}

TEST(RandomNumberTest, SeedingScalesTheSeedPerComponent) {
    RandomNumber::InitRandomNumber(7);
    ExpectState(7000, 14000, 21000);

    // Seconds since 1970 times 3000 overflows 32 bits; the states must not.
    RandomNumber::InitRandomNumber(1'700'000'000);
    ExpectState(1'700'000'000'000, 3'400'000'000'000, 5'100'000'000'000);
    const float u = RandomNumber().GetUniform();
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    EXPECT_GE(RandomNumber::State1(), 0);
    EXPECT_LT(RandomNumber::State1(), 30269);
}

TEST(RandomNumberTest, ClockSeedUsesWholeSecondsTimesComponentFactor) {
    const std::int64_t before = std::time(nullptr);
    RandomNumber::InitRandomNumber();
    const std::int64_t after = std::time(nullptr);

    // The clock is read once per component, so a second boundary may fall between reads.
    const std::int64_t states[] = {RandomNumber::State1(), RandomNumber::State2(),
                                   RandomNumber::State3()};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::int64_t factor = 1000 * (k + 1);
        EXPECT_EQ(states[k] % factor, 0);
        EXPECT_GE(states[k] / factor, before);
        EXPECT_LE(states[k] / factor, after);
    }
}

TEST(RandomNumberTest, ComponentSeededAtAMultipleOfItsModulusStaysZero) {
    // Components 2 and 3 start as in the reference sequence, so they must still follow it.
    RandomNumber::SetState(30269 * 1000, 2000, 3000);
    RandomNumber random;
    for (const Draw& expected : kDefaultSequence) {
        const float u = random.GetUniform();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        ExpectState(0, expected.s2, expected.s3);
    }
    for (int i = 0; i < 1000; ++i)
        random.GetUniform();
    EXPECT_EQ(RandomNumber::State1(), 0);
    EXPECT_NE(RandomNumber::State2(), 0);
    EXPECT_NE(RandomNumber::State3(), 0);
}

TEST(RandomNumberTest, ZeroIsDrawnWhenTheSumRoundsToAWholeNumber) {
    RandomNumber random;
    // These states step to 1, 1, 30321, whose three fractions add up to exactly 1.0f.
    RandomNumber::SetState(15046, 19911, 9632);
    EXPECT_EQ(random.GetUniform(), 0.0f);
    ExpectState(1, 1, 30321);

    RandomNumber::SetState(0, 0, 0);
    EXPECT_EQ(random.GetUniform(), 0.0f);
    EXPECT_EQ(random.GetUniform(), 0.0f);
}

TEST(RandomNumberTest, ExponentialIsMinusLogOfTheNextUniformOverTheRate) {
    RandomNumber random;
    RandomNumber::SetState(1000, 2000, 3000);
    // -ln(0.81877363) / 2 taken in double precision, rounded to single precision.
    EXPECT_EQ(random.GetExponential(2.0f), 0.0999738201f);
    ExpectState(19655, 10623, 24832);

    RandomNumber::SetState(0, 0, 0);
    EXPECT_EQ(random.GetExponential(2.0f), std::numeric_limits<float>::infinity());
}

TEST(RandomNumberTest, CongruentialStepUsesSigned64BitTruncatingArithmetic) {
    struct Case {
        int a, c;
        long m, x, expected;
    };
    const Case cases[] = {
        {171, 0, 30269, 1000, 19655},
        {2, 1, 5, 7, 0},
        {3, 0, 7, -5, -1}, // the remainder keeps the sign of the dividend
        {3, -20, 7, 3, -4},
        {172, 0, 30307, 5'000'000'000'000, 29258}, // the product needs 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "*" << c.x << "+" << c.c << " mod " << c.m);
        EXPECT_EQ(RandomNumber::_lcg(c.a, c.c, c.m, c.x), c.expected);
    }
}

TEST(RandomNumberTest, ModDividesInSingleAndSubtractsInDoublePrecision) {
    struct Case {
        float a, b, expected;
    };
    const Case cases[] = {
        {2.75f, 1.0f, 0.75f},
        {-0.25f, 1.0f, 0.75f},
        {5.5f, 2.0f, 1.5f},
        {3.0f, 1.0f, 0.0f},
        // 0.7f / 0.1f rounds to 7 in single precision although 7 * 0.1f exceeds 0.7f, so
        // the result is slightly negative (zero in float arithmetic, 0.09999998 in double).
        {0.7f, 0.1f, -0x1.8p-26f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " mod " << c.b);
        EXPECT_EQ(RandomNumber::_mod(c.a, c.b), c.expected);
    }
}
