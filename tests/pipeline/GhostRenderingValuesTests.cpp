// The values ghost rendering derives from its parameters, on the CPU: the
// reproducible scatter of multi ghosts (the first output of a freshly seeded
// standard Mersenne Twister), the deflicker target, the polar image size and
// the stage's texture sizes and kernel brightness.

#include "parameters/Ghost.h"
#include "core/Color.h"
#include "pipeline/GhostRendering.h"
#include "pipeline/GhostsStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(RandomFloatTest, KnownFirstOutputsOfTheStandardGenerator)
{
    struct Case {
        int seed;
        float expected;
    };
    // Each expected value is the generator's first output for that seed, scaled into [0, 1). 1e-7
    // leaves room only for float rounding.
    const Case cases[] = {{0, 0.548813522f}, {1, 0.41702199f}, {5489, 0.81472367f}};
    for (const Case& c : cases)
        EXPECT_NEAR(randomFloat(0.0f, 1.0f, c.seed), c.expected, 1e-7f) << c.seed;
}

TEST(RandomFloatTest, DependsOnTheSeedAloneAndSpansTheRange)
{
    // Equal seeds give equal values, so no generator state carries over between calls.
    EXPECT_EQ(randomFloat(0.0f, 1.0f, 42), randomFloat(0.0f, 1.0f, 42));
    // An empty range collapses to its single bound.
    EXPECT_EQ(randomFloat(3.5f, 3.5f, 7), 3.5f);
    EXPECT_NE(randomFloat(0.0f, 1.0f, 1), randomFloat(0.0f, 1.0f, 2));
    // Negative seeds are taken as their unsigned 32-bit value.
    EXPECT_NEAR(randomFloat(-1.0f, 1.0f, 0), 2.0f * 0.548813522f - 1.0f, 1e-6f);
    for (int seed = -50; seed < 50; ++seed) {
        // Multiplying by 977 spreads the seeds, negatives included, over a wide range. Every value
        // must fall inside the closed range [-2, 6].
        float value = randomFloat(-2.0f, 6.0f, seed * 977);
        EXPECT_GE(value, -2.0f);
        EXPECT_LE(value, 6.0f);
    }
}

TEST(MultiGhostCopyTest, SeedZeroDrawsFromTheSameFirstOutput)
{
    // Copy 0 of seed 0: the spread, brightness and colour draws all use seed
    // 0 (the products are 0), the sign uses seed 100.
    Ghost ghost("copies");
    ghost.multiSeed->value = 0;
    ghost.multiSpread->value = 0.5f;
    ghost.multiBrightnessVariation->value = 0.5f;
    ghost.multiColorVariation->value = 1.0f;
    MultiGhostCopy copy = multiGhostCopy(ghost, 0);
    const float first = randomFloat(0.0f, 1.0f, 0);
    // With spread 0.5, the scale is 1 minus a draw from [0, 0.5], worked in double and narrowed to
    // float. It is negated when the seed-100 draw is negative.
    float k = static_cast<float>(1.0 - static_cast<double>(randomFloat(0.0f, 0.5f, 0)));
    if (randomFloat(-1.0f, 1.0f, 100) < 0.0f)
        k = -k;
    EXPECT_FLOAT_EQ(copy.scale, k);
    // The brightness factor is a draw from [1 − 0.5, 1] raised to the fourth power.
    const float g = static_cast<float>(std::pow(static_cast<double>(randomFloat(0.5f, 1.0f, 0)), 4.0));
    // Length of (first, first, first, 1). All three colour draws share seed 0, so the tint is g
    // times that vector normalised to unit length.
    const float l = std::sqrt(3.0f * first * first + 1.0f);
    EXPECT_FLOAT_EQ(copy.tint.red, g * first / l);
    // Equal channels: the copy is tinted grey, not coloured.
    EXPECT_FLOAT_EQ(copy.tint.green, copy.tint.red);
    EXPECT_FLOAT_EQ(copy.tint.blue, copy.tint.red);
    EXPECT_FLOAT_EQ(copy.tint.alpha, g / l);
}

TEST(MultiGhostCopyTest, NoSpreadGivesTheFlaremapOrItsReflectionInGrey)
{
    Ghost ghost("copies");
    ghost.multiSpread->value = 0.0f;
    ghost.multiColorVariation->value = 0.0f;
    ghost.multiBrightnessVariation->value = 0.0f;
    std::set<float> scales;
    for (int i = 0; i < 30; ++i) {
        MultiGhostCopy copy = multiGhostCopy(ghost, i);
        // With no spread, every copy keeps full size and differs only by the sign of its scale.
        EXPECT_EQ(std::abs(copy.scale), 1.0f);
        scales.insert(copy.scale);
        EXPECT_EQ(copy.tint.red, 1.0f);
        EXPECT_EQ(copy.tint.green, 1.0f);
        EXPECT_EQ(copy.tint.blue, 1.0f);
    }
    // The set collapses duplicates, so size 2 means both +1 and −1 were drawn.
    EXPECT_EQ(scales.size(), 2u) << "both signs occur among 30 copies";
}

TEST(MultiGhostCopyTest, EqualSeedsRepeatAndSeedsFarOutOfRangeWrap)
{
    Ghost ghost("copies");
    ghost.multiSpread->value = 0.9f;
    ghost.multiSeed->value = 17;
    // Seed 17 with copy 3 must equal seed 20 with copy 0, so the copy index is added to the seed
    // before drawing.
    MultiGhostCopy a = multiGhostCopy(ghost, 3);
    ghost.multiSeed->value = 20;
    MultiGhostCopy b = multiGhostCopy(ghost, 0);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.tint.red, b.tint.red);
    // INT_MAX plus copy 29 does not fit in an int. The result must still be a finite scale no
    // larger than 1 in size.
    ghost.multiSeed->value = 2147483647;
    MultiGhostCopy wrapped = multiGhostCopy(ghost, 29);
    EXPECT_TRUE(std::isfinite(wrapped.scale));
    EXPECT_LE(std::abs(wrapped.scale), 1.0f);
}

TEST(GhostRenderingValuesTest, DeflickerTargetDoesNotWrapAt32Bits)
{
    // A bright flaremap at full resolution passes 2^32.
    const uint64_t bright = 9'000'000'000ULL;
    EXPECT_EQ(ghostTargetEnergy(bright, 1.0f), bright);
    // Energy scales with area, so the factor is applied squared: a quarter gives 1/16, and 1000 at
    // half gives 1000 / 4 = 250.
    EXPECT_EQ(ghostTargetEnergy(bright, precisionToFactor(Quarter)), bright / 16);
    EXPECT_EQ(ghostTargetEnergy(1000, precisionToFactor(Half)), 250u);
    // Zero energy stays zero at any factor.
    EXPECT_EQ(ghostTargetEnergy(0, 0.125f), 0u);
}

TEST(GhostRenderingValuesTest, PolarImageSize)
{
    struct Case {
        uint32_t width, height;
        int polarWidth, polarHeight;
    };
    // The cases show a tall image turned so width ≥ height, a minimum width of 256, sizes scaled
    // up with their aspect kept (480x270 becomes 512x288), and a cap on the height.
    const Case cases[] = {
        {1024, 2048, 2048, 1024}, // turned first
        {100, 50, 256, 128},      // the minimum width
        {512, 288, 512, 288},
        {480, 270, 512, 288},
        {4096, 4096, 4096, 2048}, // the height is capped
    };
    for (const Case& c : cases) {
        PolarSize size = polarSize(c.width, c.height);
        EXPECT_EQ(size.width, c.polarWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.polarHeight) << c.width << "x" << c.height;
    }
}

TEST(GhostRenderingValuesTest, StageSizesAndKernelBrightness)
{
    EXPECT_EQ(scaledSide(1920, precisionToFactor(Quarter)), 480u);
    EXPECT_EQ(scaledSide(1080, precisionToFactor(Quarter)), 270u);
    EXPECT_EQ(scaledSide(1920, precisionToFactor(Half)), 960u);
    EXPECT_EQ(scaledSide(1080, precisionToFactor(Half)), 540u);
    // An odd side still gives a whole number of texels.
    EXPECT_EQ(scaledSide(1001, precisionToFactor(Minimum)), 125u);
    // Both checked values fit 0.1 / x²: 0.1 / 0.0625 = 1.6 and 0.1 / 0.0009 ≈ 111.1.
    EXPECT_FLOAT_EQ(ghostKernelBrightness(0.25f), 1.6f);
    EXPECT_NEAR(ghostKernelBrightness(0.03f), 111.111f, 0.01f);
}

} // namespace
