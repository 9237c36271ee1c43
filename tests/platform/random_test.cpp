/*
 * Checks the seeded generator: equal seeds replay equal sequences, integer ranges exclude their
 * upper end, and floats stay below one. The statistical limits are wide, and the fixed seeds make
 * each run draw the same numbers.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace gr {
namespace {

TEST(Random, TheSameSeedReplaysTheSameSequence) {
    Random a(1234);
    Random b(1234);
    Random c(1235);
    int differences = 0;
    for (int i = 0; i < 200; ++i) {
        const int x = a.range(0, 1000);
        EXPECT_EQ(x, b.range(0, 1000));
        if (x != c.range(0, 1000)) ++differences;
        EXPECT_EQ(a.value(), b.value());
        // The result is discarded; the draw keeps c in step with a and b, so that only the seed
        // differs.
        c.value();
    }
    // Unrelated draws from 1000 values agree about once in 1000, so nearly all 200 pairs should
    // differ.
    EXPECT_GT(differences, 150);
}

TEST(Random, IntegersStayInTheHalfOpenRangeAndCoverIt) {
    Random random(5);
    const int lo = -3;
    const int hi = 4;
    std::vector<int> counts(hi - lo, 0);
    for (int i = 0; i < 7000; ++i) {
        const int x = random.range(lo, hi);
        ASSERT_GE(x, lo);
        ASSERT_LT(x, hi);
        // Shifts -3..3 to the indexes 0..6, one counter for each possible value.
        ++counts[static_cast<std::size_t>(x - lo)];
    }
    for (int count : counts) {
        EXPECT_GT(count, 800);  // 1000 expected each; far outside this would mean a biased draw
        EXPECT_LT(count, 1200);
    }
}

TEST(Random, EdgesOfTheIntegerRange) {
    Random random(9);
    EXPECT_EQ(random.range(5, 5), 5);
    // An empty or reversed range returns its lower bound.
    EXPECT_EQ(random.range(5, 2), 5);
    EXPECT_EQ(random.range(7, 8), 7);
    for (int i = 0; i < 100; ++i) {
        // The width of this range does not fit in an int, so the computation must not overflow.
        const int x = random.range(INT_MIN, INT_MAX);
        EXPECT_LT(x, INT_MAX);
    }
}

TEST(Random, FloatsStayInTheUnitInterval) {
    Random random(11);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float x = random.value();
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
        sum += x;
        const float y = random.range(2.0f, 3.0f);
        ASSERT_GE(y, 2.0f);
        ASSERT_LT(y, 3.0f);
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

TEST(Random, UniformIntDrawsFromTheSameGenerator) {
    Random a(77);
    Random b(77);
    auto draw = a.uniformInt();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(draw(0, 52), b.range(0, 52));
}

}  // namespace
}  // namespace gr
