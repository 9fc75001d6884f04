// The scatter of multi ghosts must be reproducible on every run and in both
// programs: the first output of a freshly seeded standard Mersenne Twister.

#include "pipeline/GhostRendering.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomFloatTest, KnownFirstOutputsOfTheStandardGenerator)
{
    struct Case {
        int seed;
        float expected;
    };
    const Case cases[] = {{0, 0.548813522f}, {1, 0.41702199f}, {5489, 0.81472367f}};
    for (const Case& c : cases)
        EXPECT_NEAR(randomFloat(0.0f, 1.0f, c.seed), c.expected, 1e-7f) << c.seed;
}

TEST(RandomFloatTest, DependsOnTheSeedAloneAndSpansTheRange)
{
    EXPECT_EQ(randomFloat(0.0f, 1.0f, 42), randomFloat(0.0f, 1.0f, 42));
    EXPECT_EQ(randomFloat(3.5f, 3.5f, 7), 3.5f);
    EXPECT_NE(randomFloat(0.0f, 1.0f, 1), randomFloat(0.0f, 1.0f, 2));
    // Negative seeds are taken as their unsigned 32-bit value.
    EXPECT_NEAR(randomFloat(-1.0f, 1.0f, 0), 2.0f * 0.548813522f - 1.0f, 1e-6f);
    for (int seed = -50; seed < 50; ++seed) {
        float value = randomFloat(-2.0f, 6.0f, seed * 977);
        EXPECT_GE(value, -2.0f);
        EXPECT_LE(value, 6.0f);
    }
}

} // namespace
