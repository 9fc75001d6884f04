// The ghost operations against small CPU models of their formulas, and
// against the properties they promise where a formula is long (the centre
// lines' noise). Every case runs in both float working formats.

#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "pipeline/GhostOperations.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Half-float RGBA working format. tolerance() gives it 4e-3 rather than 1e-4, because a 16-bit
// float keeps only about three significant decimal digits.
constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;

// CPU copy of GLSL smoothstep. It clamps the fraction into [0, 1] and applies 3t² − 2t³. Example:
// edge0 0.15, edge1 0.5, x 0.325 gives t 0.5 and result 0.5. edge0 must differ from edge1, or the
// division is by zero. The mask test only calls it when smoothness is above 0.
float smoothstepCpu(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Normalised coordinate of a texel's centre, not its corner. Example: x 0 in a 64-wide image gives
// 0.5 / 64 ≈ 0.0078, and x 63 gives 0.992.
glm::vec2 uvOf(const Pixels& pixels, uint32_t x, uint32_t y)
{
    return {(static_cast<float>(x) + 0.5f) / static_cast<float>(pixels.width),
            (static_cast<float>(y) + 0.5f) / static_cast<float>(pixels.height)};
}

Pixels constantPixels(uint32_t width, uint32_t height, glm::vec4 value)
{
    return Pixels(width, height, value);
}

// Running sums for a brightness-weighted centre of mass. Each texel weighs r + g + b. After
// centroidOf, x and y are texel positions and sum is the total weight.
struct Centroid {
    double x = 0.0;
    double y = 0.0;
    double sum = 0.0;
};

// Positions are taken at texel centres (x + 0.5). On an all-black image sum stays 0, and x and y
// are left at 0 rather than divided by zero.
Centroid centroidOf(const Pixels& pixels)
{
    Centroid c;
    for (uint32_t y = 0; y < pixels.height; ++y)
        for (uint32_t x = 0; x < pixels.width; ++x) {
            const glm::vec4& p = pixels.at(x, y);
            double v = static_cast<double>(p.r) + p.g + p.b;
            c.x += v * (x + 0.5);
            c.y += v * (y + 0.5);
            c.sum += v;
        }
    if (c.sum > 0.0) {
        c.x /= c.sum;
        c.y /= c.sum;
    }
    return c;
}

// A soft spot off the centre: smooth enough that resampling barely changes
// it, and asymmetric so that a mirrored copy cannot match it.
Pixels spotPixels(uint32_t width, uint32_t height, float cx, float cy, float radius)
{
    Pixels pixels(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - cx) / radius;
            float dy = (static_cast<float>(y) + 0.5f - cy) / radius;
            // Gaussian falloff: 1 at the centre and e⁻¹ ≈ 0.37 one radius away. The colour
            // channels keep the fixed ratio 1 : 0.5 : 0.25 and alpha is always 1.
            float v = std::exp(-(dx * dx + dy * dy));
            pixels.at(x, y) = glm::vec4(v, 0.5f * v, 0.25f * v, 1.0f);
        }
    return pixels;
}

// Fixture parameterised by the texture format, so each TEST_P body runs once per working format
// with a matching tolerance.
class GhostOperationsTest : public gputest::GpuTest, public ::testing::WithParamInterface<VkFormat> {
protected:
    VkFormat format() const { return GetParam(); }
    float tolerance() const { return format() == halfFormat ? 4e-3f : 1e-4f; }
};

// The name lambda labels the two instances "Half" and "Float" in test output.
INSTANTIATE_TEST_SUITE_P(Formats, GhostOperationsTest, ::testing::Values(halfFormat, floatFormat),
                         [](const auto& info) { return info.param == halfFormat ? "Half" : "Float"; });

TEST_P(GhostOperationsTest, FlaremapMasksFollowTheirDiscOnSquareAndWideTextures)
{
    struct Case {
        uint32_t width, height;
        float size, smoothness;
        bool outer;
    };
    // Square, wide and tall textures test the aspect correction. The last case, with smoothness 0,
    // takes the hard-edged branch.
    const Case cases[] = {
        {64, 64, 0.5f, 0.35f, false}, {64, 64, 0.5f, 0.35f, true}, {128, 64, 1.0f, 0.5f, true},
        {64, 128, 0.7f, 0.2f, false}, {64, 64, 0.4f, 0.0f, false},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure inside the loop with the case that produced it.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " size " << c.size << " outer " << c.outer);
        Pixels source = gradientPixels(c.width, c.height);
        auto input = makeTextureWith(source, format());
        auto output = makeTexture(c.width, c.height, false, format());
        Ghost ghost("mask");
        ghost.insideMaskSize->value = c.size;
        ghost.insideMaskSmoothness->value = c.smoothness;
        ghost.outsideMaskSize->value = c.size;
        ghost.outsideMaskSmoothness->value = c.smoothness;
        ASSERT_TRUE(c.outer ? applyOuterMaskToFlaremap(input, output, ghost)
                            : applyInnerMaskToFlaremap(input, output, ghost));
        Pixels result = download(output);
        // The expectation is built from the input read back from the GPU, not from the CPU source.
        // Rounding into half floats on upload is then not counted as mask error.
        Pixels stored = download(input);
        float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
        int checked = 0;
        // Only every third texel in each direction is checked, to keep the run short.
        for (uint32_t y = 0; y < c.height; y += 3)
            for (uint32_t x = 0; x < c.width; x += 3) {
                // Maps uv into [-1, 1]. The wide or tall axis is then rescaled so the disc stays
                // round. Example for 128x64 (aspect 2): texel y 0 has q.y ≈ -0.984, which becomes
                // -0.492 after division.
                glm::vec2 q = 2.0f * uvOf(source, x, y) - 1.0f;
                if (aspect < 1.0f)
                    q.x *= aspect;
                else
                    q.y /= aspect;
                float d = glm::length(q);
                // Model of the mask value: 0 inside size − smoothness, 1 beyond size, and a smooth
                // ramp between. Example: size 0.5, smoothness 0.35, d 0.325 gives m 0.5. With
                // smoothness 0 it is a hard step at size.
                float m = c.smoothness > 0.0f ? smoothstepCpu(c.size - c.smoothness, c.size, d)
                                              : (d < c.size ? 0.0f : 1.0f);
                // Texels within 0.05 of a hard edge are skipped. A small difference in sampling
                // position there can flip the result between 0 and 1.
                if (c.smoothness == 0.0f && std::abs(d - c.size) < 0.05f)
                    continue;
                // The outer mask is the complement of the inner one.
                if (c.outer)
                    m = 1.0f - m;
                // Only colour is scaled by the mask. The multiplier for alpha is 1, so alpha
                // passes through unchanged.
                glm::vec4 expected = stored.at(x, y) * glm::vec4(m, m, m, 1.0f);
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(result.at(x, y)[k], expected[k], tolerance()) << x << "," << y << " ch " << k;
                ++checked;
            }
        // Guards against the stride and the edge skip together leaving too few texels for the test
        // to mean anything.
        EXPECT_GT(checked, 100);
    }
}

TEST_P(GhostOperationsTest, InnerMaskBlackensTheCentreAndKeepsTheRim)
{
    Pixels source = constantPixels(64, 64, glm::vec4(0.8f, 0.6f, 0.4f, 1.0f));
    auto input = makeTextureWith(source, format());
    auto output = makeTexture(64, 64, false, format());
    Ghost ghost("inner");
    ASSERT_TRUE(applyInnerMaskToFlaremap(input, output, ghost));
    Pixels result = download(output);
    // Distance below 0.15 in the [-1, 1] square is black, beyond 0.5 kept.
    EXPECT_NEAR(result.at(32, 32).r, 0.0f, 1e-4f);
    // Texel (60, 32) lies at q ≈ (0.89, 0.02), so d ≈ 0.89 is past 0.5 and the colour is kept.
    EXPECT_NEAR(result.at(60, 32).r, 0.8f, tolerance());
    // Texel (4, 4) lies at q ≈ (-0.86, -0.86), so d ≈ 1.22 is well outside the mask.
    EXPECT_NEAR(result.at(4, 4).g, 0.6f, tolerance());
}

// Start point in the [-1, 1] square, reach, and blend strength. rotation is in degrees; invert and
// type choose the direction and shape of the ramp.
struct GradientCase {
    float startX, startY, length, strength;
    int rotation;
    bool invert;
    GhostGradientType type;
};

TEST_P(GhostOperationsTest, GradientMatchesItsModel)
{
    // The last case has length 0, which exercises the 0.01 floor on the reach below.
    const GradientCase cases[] = {
        {0.0f, 0.0f, 1.0f, 0.8f, 0, false, GradientRadial},
        {0.3f, -0.2f, 0.5f, 1.0f, 45, true, GradientRadial},
        {0.0f, 0.0f, 0.7f, 0.6f, 30, false, GradientBilinear},
        {-0.5f, 0.5f, 0.0f, 1.0f, 90, true, GradientBilinear},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " type " << c.type);
        Pixels source = gradientPixels(48, 48);
        auto input = makeTextureWith(source, format());
        auto output = makeTexture(48, 48, false, format());
        Ghost ghost("gradient");
        ghost.gradientCenter->value = {c.startX, c.startY};
        ghost.gradientLength->value = c.length;
        ghost.gradientStrength->value = c.strength;
        ghost.gradientRotation->value = c.rotation;
        ghost.invertGradient->value = c.invert;
        ghost.gradientType->value = c.type;
        ASSERT_TRUE(applyGradient(input, output, ghost));
        Pixels result = download(output);
        Pixels stored = download(input);
        glm::vec2 start(c.startX, c.startY);
        // The reach is floored so span is never 0. For the length-0 case, span is 0.01 and t lands
        // far above 1 for almost every texel. After smoothstep that gives t = 1, so expected =
        // 2·col.
        float reach = std::max(c.length, 0.01f);
        // Degrees to radians: 45 gives about 0.785. The end point lies reach away from start along
        // that angle.
        float angle = static_cast<float>(c.rotation) * 3.14159265f / 180.0f;
        glm::vec2 end = start + reach * glm::vec2(std::cos(angle), std::sin(angle));
        float span = glm::distance(end, start);
        for (uint32_t y = 1; y < 48; y += 5)
            for (uint32_t x = 1; x < 48; x += 5) {
                glm::vec2 p = 2.0f * uvOf(source, x, y) - 1.0f;
                // Radial: distance from the start over span, left unclamped because smoothstep
                // clamps it afterwards. Bilinear: absolute projection onto the gradient direction,
                // clamped, so the ramp is mirrored on both sides of the line through the start.
                float t = c.type == GradientRadial
                              ? glm::distance(p, start) / span
                              : std::clamp(std::abs(glm::dot(p - start, glm::normalize(end - start))) / span, 0.0f, 1.0f);
                // Without invert, the ramp is 1 at the start and falls to 0 one span away.
                if (!c.invert)
                    t = 1.0f - t;
                t = smoothstepCpu(0.0f, 1.0f, t);
                glm::vec3 col(stored.at(x, y));
                // Equivalent to col · (1 + (2t − 1)·strength). t = 1 brightens to col·(1 + s), t =
                // 0 darkens to col·(1 − s), and t = 0.5 leaves the colour as it is. Example:
                // strength 0.8 and t = 1 give 1.8·col.
                glm::vec3 expected = col + (2.0f * t * col - col) * c.strength;
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(result.at(x, y)[k], expected[k], 2.0f * tolerance()) << x << "," << y;
                // Alpha must come out as exactly 1, whatever the input alpha.
                ASSERT_EQ(result.at(x, y).a, 1.0f);
            }
    }
}

TEST_P(GhostOperationsTest, BlackHoleWeightsAFlatImageTowardsTheMiddle)
{
    for (auto size : {glm::uvec2(64, 64), glm::uvec2(96, 48)}) {
        // Input alpha is 0.3, yet the output alpha checked below must be 1. Green is not compared.
        const glm::vec4 value(0.5f, 0.25f, 1.0f, 0.3f);
        Pixels source = constantPixels(size.x, size.y, value);
        auto input = makeTextureWith(source, format());
        auto output = makeTexture(size.x, size.y, false, format());
        Ghost ghost("hole");
        ghost.blackHoleMaskStrength->value = 3.0f;
        ASSERT_TRUE(blackHoleDistortion(input, output, ghost));
        Pixels result = download(output);
        ASSERT_TRUE(result.allFinite());
        float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
        for (uint32_t y = 0; y < size.y; y += 4)
            for (uint32_t x = 0; x < size.x; x += 4) {
                // Centres the coordinate and stretches the longer axis by the aspect ratio, then
                // moves the origin back to the corner. Sampled texel centres never sit exactly at
                // 0.5, so the normalize below never gets a zero vector.
                glm::vec2 q = uvOf(source, x, y) - 0.5f;
                if (aspect > 1.0f)
                    q.x *= aspect;
                else
                    q.y /= aspect;
                q += 0.5f;
                // h is a half-unit step from the texel towards the middle. fract then wraps q + h
                // back into the unit square.
                glm::vec2 h = glm::normalize(glm::vec2(0.5f) - q) * 0.5f;
                glm::vec2 f = q + h - glm::floor(q + h);
                // Distance from the middle divided by √0.5, half the unit diagonal, so the corners
                // give 1. The weight (1 − w)³ is 1 at the middle and 0 at the corners. Example:
                // distance 0.354 gives w 0.5 and weight 0.125.
                float w = glm::distance(glm::vec2(0.5f), f) / 0.707106769f;
                w = std::pow(std::max(1.0f - w, 0.0f), 3.0f);
                // The flat input is only scaled by the weight: red 0.5·w, blue 1.0·w.
                ASSERT_NEAR(result.at(x, y).r, 0.5f * w, tolerance()) << x << "," << y;
                ASSERT_NEAR(result.at(x, y).b, 1.0f * w, tolerance()) << x << "," << y;
                ASSERT_EQ(result.at(x, y).a, 1.0f);
            }
    }
}

TEST_P(GhostOperationsTest, CenterLinesDependOnTheAngleAlone)
{
    // On a flat image both the streaks and the darkening depend only on the
    // direction from the centre, so pixels on one ray agree.
    const glm::vec4 value(0.5f, 0.5f, 0.5f, 1.0f);
    Pixels source = constantPixels(64, 64, value);
    auto input = makeTextureWith(source, format());
    auto output = makeTexture(64, 64, false, format());
    Ghost ghost("lines");
    ASSERT_TRUE(applyRadialDisplace(input, output, ghost));
    Pixels result = download(output);
    ASSERT_TRUE(result.allFinite());
    // Pixels (32 + k, 32 + k) lie exactly on one diagonal ray, (31 - k, 32 + k)
    // on the other.
    for (int k = 2; k < 30; k += 3) {
        // Each pixel on a ray is compared with the innermost one on the same ray, (33, 33) or (30,
        // 33). The slack of 0.02 allows for sampling differences along the ray.
        EXPECT_NEAR(result.at(32 + k, 32 + k).r, result.at(33, 33).r, 0.02f) << k;
        EXPECT_NEAR(result.at(31 - k, 32 + k).r, result.at(30, 33).r, 0.02f) << k;
    }
    // Some rays are streaked, others are not: the picture is not flat.
    float lowest = 1e9f, highest = -1e9f;
    // Scans every texel for the spread of red values. Without streaks the flat input would give a
    // spread near 0.
    for (const glm::vec4& p : result.values) {
        lowest = std::min(lowest, p.r);
        highest = std::max(highest, p.r);
    }
    EXPECT_GT(highest - lowest, 0.05f);
}

TEST_P(GhostOperationsTest, CenterLinesWithoutDarkeningOrStreaksKeepTheImage)
{
    Pixels source = gradientPixels(40, 40);
    auto input = makeTextureWith(source, format());
    auto output = makeTexture(40, 40, false, format());
    Ghost ghost("plain");
    ghost.centerLinesDistance->value = -0.3f; // no streak samples
    // With darkening 0 as well, the operation must return the input texel for texel, alpha
    // included.
    ghost.centerLinesDarkness->value = 0.0f;
    ASSERT_TRUE(applyRadialDisplace(input, output, ghost));
    Pixels result = download(output);
    Pixels stored = download(input);
    for (size_t i = 0; i < result.values.size(); ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(result.values[i][k], stored.values[i][k], tolerance()) << i;
}

TEST_P(GhostOperationsTest, CenterLinesFarOutsideTheirRangeStayBoundedAndFinite)
{
    Pixels source = constantPixels(32, 32, glm::vec4(1.0f));
    auto input = makeTextureWith(source, format());
    auto output = makeTexture(32, 32, false, format());
    Ghost ghost("wild");
    // Deliberately extreme parameters. Only finite output is required, not any particular image.
    ghost.centerLinesDistance->value = 1.0e9f;
    ghost.centerLinesThreshold->value = 0.0f;
    ghost.centerLinesDarknessGamma->value = 0.0f;
    ASSERT_TRUE(applyRadialDisplace(input, output, ghost));
    EXPECT_TRUE(download(output).allFinite());
}

TEST_P(GhostOperationsTest, FinalizeWithDefaultsReproducesTheImage)
{
    for (auto size : {glm::uvec2(64, 64), glm::uvec2(96, 48), glm::uvec2(48, 96)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        // The spot is off-centre and asymmetric, so a flip or shift made by default settings could
        // not pass.
        Pixels source = spotPixels(size.x, size.y, size.x * 0.3f, size.y * 0.6f, 8.0f);
        auto input = makeTextureWith(source, format());
        auto output = makeTexture(size.x, size.y, false, format());
        Ghost ghost("plain");
        ASSERT_TRUE(finalizeGhost(input, output, ghost));
        Pixels result = download(output);
        Pixels stored = download(input);
        // A two-texel border is left out because resampling near the edges can differ there.
        // Inside it, 0.01 allows for resampling a smooth spot.
        for (uint32_t y = 2; y + 2 < size.y; ++y)
            for (uint32_t x = 2; x + 2 < size.x; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(result.at(x, y)[k], stored.at(x, y)[k], 0.01f) << x << "," << y;
    }
}

TEST_P(GhostOperationsTest, FinalizeTintsWithBrightnessToItsExponent)
{
    Pixels source = constantPixels(32, 32, glm::vec4(0.25f, 0.5f, 0.125f, 0.5f));
    auto input = makeTextureWith(source, format());
    auto output = makeTexture(32, 32, false, format());
    Ghost ghost("tint");
    ghost.brightness->value = 2.0f;
    ghost.brightnessExponent->value = 3;
    ghost.color->value = Color(1.0f, 0.5f, 2.0f, 0.0f);
    // Effective brightness is brightness to the power of its exponent: 2³ = 8.
    EXPECT_FLOAT_EQ(ghostFragmentUniforms(ghost).brightness, 8.0f);
    ASSERT_TRUE(finalizeGhost(input, output, ghost));
    Pixels result = download(output);
    // Expected colour is source × tint × 8: 0.25·1·8, 0.5·0.5·8 and 0.125·2·8 all give 2. Source
    // alpha 0.5 and tint alpha 0 still give output alpha 1.
    glm::vec4 centre = result.at(16, 16);
    EXPECT_NEAR(centre.r, 2.0f, 2.0f * tolerance());
    EXPECT_NEAR(centre.g, 2.0f, 2.0f * tolerance());
    EXPECT_NEAR(centre.b, 2.0f, 2.0f * tolerance());
    EXPECT_EQ(centre.a, 1.0f);

    // Zero brightness makes 0³ = 0, so the rerun, which overwrites the same output, must be
    // exactly black.
    ghost.brightness->value = 0.0f;
    ASSERT_TRUE(finalizeGhost(input, output, ghost));
    EXPECT_EQ(download(output).colourSum(), 0.0);
}

TEST_P(GhostOperationsTest, MirrorDiagonallyIsAHalfTurn)
{
    Pixels source = spotPixels(64, 32, 20.0f, 10.0f, 5.0f);
    auto input = makeTextureWith(source, format());
    auto mirrored = makeTexture(64, 32, false, format());
    Ghost ghost("mirror");
    ghost.mirrorMode->value = MirrorDiagonally;
    GhostVertexUniforms uniforms = ghostVertexUniforms(ghost, 2.0f);
    // A diagonal mirror sets both flip flags.
    EXPECT_EQ(uniforms.invertX, 1u);
    EXPECT_EQ(uniforms.invertY, 1u);
    ASSERT_TRUE(finalizeGhost(input, mirrored, ghost));
    Pixels result = download(mirrored);
    Pixels stored = download(input);
    // A half turn maps texel (x, y) to (63 − x, 31 − y). The spot at (20, 10) has no such
    // symmetry, so an unflipped copy would fail. The outer ring of texels is skipped.
    for (uint32_t y = 1; y + 1 < 32; ++y)
        for (uint32_t x = 1; x + 1 < 64; ++x)
            ASSERT_NEAR(result.at(x, y).r, stored.at(63 - x, 31 - y).r, 0.01f) << x << "," << y;

    // Default settings flip neither axis. MirrorY flips only y.
    Ghost plain("plain");
    GhostVertexUniforms none = ghostVertexUniforms(plain, 2.0f);
    EXPECT_EQ(none.invertX, 0u);
    EXPECT_EQ(none.invertY, 0u);
    plain.mirrorMode->value = MirrorY;
    EXPECT_EQ(ghostVertexUniforms(plain, 1.0f).invertX, 0u);
    EXPECT_EQ(ghostVertexUniforms(plain, 1.0f).invertY, 1u);
}

TEST_P(GhostOperationsTest, OffsetMovesTheCentroidByAQuarterOfTheWidth)
{
    for (auto size : {glm::uvec2(128, 64), glm::uvec2(64, 64)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        Pixels source = spotPixels(size.x, size.y, size.x * 0.45f, size.y * 0.5f, 5.0f);
        auto input = makeTextureWith(source, format());
        auto output = makeTexture(size.x, size.y, false, format());
        Ghost ghost("moved");
        // An offset of 0.5 in x should move the image by a quarter of its width: 32 texels for
        // 128, 16 for 64.
        ghost.offset->value = {0.5f, 0.0f};
        ASSERT_TRUE(finalizeGhost(input, output, ghost));
        Centroid before = centroidOf(download(input));
        Centroid after = centroidOf(download(output));
        // The spot's centre moves from 57.6 to 89.6 on the 128-wide case. It stays inside the
        // image, so total brightness may change by at most 2%.
        EXPECT_NEAR(after.x - before.x, size.x / 4.0, 0.5);
        EXPECT_NEAR(after.y, before.y, 0.5);
        EXPECT_NEAR(after.sum, before.sum, before.sum * 0.02);
    }
}

TEST_P(GhostOperationsTest, SizeAndBendingShrinkTheCoveredSquare)
{
    Pixels source = constantPixels(64, 64, glm::vec4(1.0f));
    auto input = makeTextureWith(source, format());
    auto output = makeTexture(64, 64, false, format());
    Ghost ghost("small");
    ghost.size->value = {0.5f, 0.5f};
    ASSERT_TRUE(finalizeGhost(input, output, ghost));
    Pixels half = download(output);
    // On a white image colourSum / 3 counts lit texels. Half size should cover 32 × 32 = 1024 of
    // them, ± 64.
    EXPECT_NEAR(half.colourSum() / 3.0, 32.0 * 32.0, 64.0);
    // Uncovered texels are black with alpha 1.
    EXPECT_EQ(half.at(2, 2).r, 0.0f);
    EXPECT_EQ(half.at(2, 2).a, 1.0f);

    // Strong bending draws the corners in towards a disc of radius 1.
    ghost.size->value = {1.0f, 1.0f};
    ghost.bending->value = 10.0f;
    ASSERT_TRUE(finalizeGhost(input, output, ghost));
    Pixels bent = download(output);
    // The corner texel falls outside the disc and goes dark, while (32, 1) at the top edge stays
    // lit.
    EXPECT_EQ(bent.at(1, 1).r, 0.0f);
    EXPECT_NEAR(bent.at(32, 1).r, 1.0f, 0.01f);
    // The covered area should approach a disc of radius 32: π · 1024 ≈ 3217 texels, ± 200.
    EXPECT_NEAR(bent.colourSum() / 3.0, 3.14159 * 32.0 * 32.0, 200.0);
}

// Where the forward transform reads the rectilinear image.
glm::vec2 polarToRect(glm::vec2 polar, float a)
{
    // polar.x is the fraction of a full turn and polar.y the fraction of the radius. ratio makes
    // radius fraction 1 land on the image corner for any a. Example for a = 2: r = 0.559 gives
    // r·cos = 0.5 and 2·r·sin = 0.5 at the corner.
    float th = 6.28318548f * polar.x;
    float ratio = 1.41421354f / std::sqrt(1.0f + (1.0f / a) * (1.0f / a));
    float r = polar.y * 0.707106769f / ratio;
    return {r * std::cos(th) + 0.5f, a * r * std::sin(th) + 0.5f};
}

float polarCorrection(glm::vec2 uv, float a)
{
    // Measures how far the rectangular point moves for a 0.01 step each way in both polar
    // coordinates. It averages the four distances per unit step and squares that as an area-like
    // brightness factor.
    glm::vec2 here = polarToRect(uv, a);
    float stretch = (glm::distance(here, polarToRect(uv + glm::vec2(0, 0.01f), a)) +
                     glm::distance(here, polarToRect(uv - glm::vec2(0, 0.01f), a)) +
                     glm::distance(here, polarToRect(uv - glm::vec2(0.01f, 0), a)) +
                     glm::distance(here, polarToRect(uv + glm::vec2(0.01f, 0), a))) /
                    4.0f / 0.01f;
    return stretch * stretch;
}

TEST_P(GhostOperationsTest, PolarTransformRoundTripRestoresTheGeometry)
{
    for (auto size : {glm::uvec2(128, 128), glm::uvec2(128, 64)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        float a = static_cast<float>(size.x) / static_cast<float>(size.y);
        Pixels source = spotPixels(size.x, size.y, size.x * 0.65f, size.y * 0.4f, size.y * 0.15f);
        auto input = makeTextureWith(source, format());
        // The polar texture is 512 wide, and its height follows the source aspect: 512 for
        // 128x128, 256 for 128x64.
        auto polar = makeTexture(512, static_cast<uint32_t>(512 / a), false, format());
        auto back = makeTexture(size.x, size.y, false, format());
        ASSERT_TRUE(transformPolar(input, polar, false));
        // Repeat sampling is set on the polar texture before the back transform first reads it.
        polar->sampleRepeat();
        ASSERT_TRUE(transformPolar(polar, back, true));
        Pixels result = download(back);
        Pixels stored = download(input);
        ASSERT_TRUE(result.allFinite());
        // The back transform does not undo the brightness correction: the
        // round trip is the image times the correction at its own radius.
        double error = 0.0, total = 0.0;
        // A four-texel border is left out of the error sums.
        for (uint32_t y = 4; y + 4 < size.y; ++y)
            for (uint32_t x = 4; x + 4 < size.x; ++x) {
                glm::vec2 uv = uvOf(source, x, y);
                // Inverts the forward mapping. Dividing by a undoes the a·r·sin term, and v
                // rescales the radius so the image corner is 1. Example for a = 1: radius 0.3536
                // gives v = 0.5. The angle comes out in [-0.5, 0.5] turns.
                float px = uv.x - 0.5f, py = (uv.y - 0.5f) / a;
                float radius = std::sqrt(px * px + py * py);
                float v = radius * 2.0f / std::sqrt(1.0f + 1.0f / (a * a));
                float angle = std::atan2(py, px) / 6.28318548f;
                float expected = stored.at(x, y).r * polarCorrection({angle, v}, a);
                error += std::abs(result.at(x, y).r - expected);
                total += std::abs(expected);
            }
        // The mean absolute error relative to the mean expected value must stay below 3%.
        EXPECT_LT(error / total, 0.03);
    }
}

TEST_P(GhostOperationsTest, PolarImageBeyondTheCornersIsTransparentBlack)
{
    Pixels source = constantPixels(64, 64, glm::vec4(1.0f));
    auto input = makeTextureWith(source, format());
    auto polar = makeTexture(256, 256, false, format());
    ASSERT_TRUE(transformPolar(input, polar, false));
    Pixels result = download(polar);
    // Angle 0 at radius fraction 0.9 lies right of the square.
    EXPECT_EQ(result.at(0, 230), glm::vec4(0.0f));
    // Angle 1/8 at radius fraction 0.9 lies inside, towards the corner.
    EXPECT_GT(result.at(32, 230).r, 0.0f);
    // Covered polar texels are opaque.
    EXPECT_EQ(result.at(32, 230).a, 1.0f);
}

TEST_P(GhostOperationsTest, EveryOperationKeepsOutputsFiniteOnExtremeInput)
{
    // A 16-bit float cannot hold 3e38 (its largest finite value is 65504), so half format gets
    // infinity. The float format gets a finite value near its maximum.
    float huge = format() == halfFormat ? std::numeric_limits<float>::infinity() : 3.0e38f;
    Pixels source = spotPixels(32, 32, 16.0f, 16.0f, 6.0f);
    // One texel each of huge colour, NaN in every channel, and mixed signs. With brightness 2¹⁰ =
    // 1024, the huge texel also overflows when scaled.
    source.at(16, 16) = glm::vec4(huge, huge, huge, 1.0f);
    source.at(3, 5) = glm::vec4(std::numeric_limits<float>::quiet_NaN());
    source.at(20, 9) = glm::vec4(-huge, huge, 0.0f, 1.0f);
    auto input = makeTextureWith(source, format());
    auto output = makeTexture(32, 32, false, format());
    Ghost ghost("extreme");
    ghost.brightness->value = 2.0f;
    ghost.brightnessExponent->value = 10;
    ghost.centerLinesThreshold->value = 0.0f;
    ghost.centerLinesBrightness->value = 1.0f;
    ghost.gradientStrength->value = 1.0f;
    // Each operation must submit and leave a finite output. The same output texture is overwritten
    // by every call, so each check reads only the operation just named.
    auto check = [&](const char* name, bool submitted) {
        ASSERT_TRUE(submitted) << name;
        EXPECT_TRUE(download(output).allFinite()) << name;
    };
    check("outer mask", applyOuterMaskToFlaremap(input, output, ghost));
    check("inner mask", applyInnerMaskToFlaremap(input, output, ghost));
    check("gradient", applyGradient(input, output, ghost));
    check("black hole", blackHoleDistortion(input, output, ghost));
    check("radial displace", applyRadialDisplace(input, output, ghost));
    check("finalize", finalizeGhost(input, output, ghost));
    check("polar", transformPolar(input, output, false));
    // The back transform reads a texture that repeats from its first use.
    auto polar = makeTexture(32, 32, false, format());
    polar->sampleRepeat();
    // The source is uploaded into a texture that already has repeat sampling set, before that
    // texture is first read.
    upload(polar, source);
    check("polar back", transformPolar(polar, output, true));
}

} // namespace
