// Dispersion and discometry against a CPU model of their sums on a few
// pixels, and their energy: shifted copies keep the image's energy up to the
// mean tint, turned copies up to the mean hue.

#include "CpuSampling.h"
#include "ScopedParameter.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Enumerations.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/DispersionOperations.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Models dispersion and discometry on the CPU and checks the GPU outputs against those models. The
// models use sampleLinear and the same tints: pureHue for discometry, and rainbow for dispersion.
// Dispersion is checked at a few pixels per case. The energy tests compare channel sums before and
// after, divided by the mean tint that the copies carry. Discometry reads its amount and offset
// from the flare effect parameters, which the tests set through ScopedParameter objects, one for
// each scope.
constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;

// Each channel takes the fraction of h plus its offset, f, and maps it to clamp(|6f - 3| - 1, 0,
// 1). For h = 0 this gives (1, 0, 0), and for h = 0.5 it gives (0, 1, 1).
glm::vec3 pureHue(float h)
{
    const float offsets[3] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    glm::vec3 pure;
    for (int c = 0; c < 3; ++c) {
        float f = h + offsets[c];
        f -= std::floor(f);
        pure[c] = std::clamp(std::fabs(f * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
    }
    return pure;
}

glm::vec3 rainbow(float t)
{
    // Only the first 0.7 of the hue circle is used. At t = 0 the hue is 0, so the tint starts from
    // pure red times the weight and the channel factors.
    float h = t * 0.7f;
    float deviation = h - 0.5f;
    float weight = std::pow(std::exp(-deviation * deviation / (2.0f * 0.1f * 0.1f)) / (0.1f * 2.5066283f), 0.2f);
    return pureHue(h) * weight * glm::vec3(3.612f, 0.7644f, 1.0584f);
}

// Returns the unit or diagonal steps for each shift type. An unknown type, and Radial, get an
// empty list here; the model handles Radial on its own.
std::vector<glm::vec2> directions(int type)
{
    switch (type) {
    case Horizontal: return {{1, 0}, {-1, 0}};
    case Left: return {{1, 0}};
    case Right: return {{-1, 0}};
    case Vertical: return {{0, 1}, {0, -1}};
    case Up: return {{0, 1}};
    case Down: return {{0, -1}};
    case Cross: return {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    case AngledCross: return {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    default: return {};
    }
}

glm::vec4 dispersionModel(const Pixels& input, glm::vec2 passUV, float aspect, float amount, float saturation,
                          int iterations, int type)
{
    // Radial runs its (identical) pass once per slot; averaging makes that
    // the same as running it once.
    std::vector<glm::vec2> list = type == Radial ? std::vector<glm::vec2>{{0, 0}} : directions(type);
    glm::vec4 sum(0.0f);
    float total = 0.0f;
    for (glm::vec2 d : list) {
        for (int j = 0; j < iterations; ++j) {
            // t runs from 0 up to but not including 1, so copy 0 is unshifted and untinted by
            // distance.
            float t = static_cast<float>(j) / static_cast<float>(iterations);
            glm::vec2 uv = passUV * 2.0f - 1.0f;
            // x is stretched by the aspect before shifting and undone after, so a shift covers the
            // same distance on both axes. For Left with amount 0.3 at t = 0.5, the centred shift
            // is 0.0525, which becomes 0.035 after dividing by 1.5, then 0.0175 in uv, about 0.84
            // of a texel on 48 columns.
            uv.x *= aspect;
            if (type == Radial)
                uv /= 1.0f + glm::length(uv) * amount * t / 10.0f;
            else
                uv += glm::normalize(d) * t * amount * 0.35f;
            uv.x /= aspect;
            uv = (uv + 1.0f) / 2.0f;
            glm::vec3 color(sampleLinear(input, uv));
            // Saturation blends between the plain copy and the rainbow-tinted one. Each copy adds
            // alpha 1, so the averaged alpha is 1.
            sum += glm::vec4(glm::mix(color, color * rainbow(t) * 2.0f, saturation), 1.0f);
            total += 1.0f;
        }
    }
    // With no passes, from zero iterations or an unknown type, the sum stays zero; that is the
    // transparent black the edge test expects.
    return total > 0.0f ? sum / total : sum;
}

// A soft blob well inside the image, so that shifted copies stay inside.
Pixels blobPixels(uint32_t width, uint32_t height, glm::vec3 color)
{
    Pixels pixels(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            glm::vec2 p = pixelUV(pixels, x, y) - 0.5f;
            // Scaling x by the aspect makes the blob round in pixels, with a radius of 0.15 of the
            // height.
            p.x *= static_cast<float>(width) / static_cast<float>(height);
            float r = glm::length(p) / 0.15f;
            // A raised cosine: 1 at the centre, falling smoothly to 0 at the radius.
            float v = r < 1.0f ? 0.5f * (std::cos(r * 3.1415927f) + 1.0f) : 0.0f;
            pixels.at(x, y) = glm::vec4(color * v, 1.0f);
        }
    }
    return pixels;
}

glm::dvec3 channelSums(const Pixels& pixels)
{
    // Summed in double, so thousands of texels add little rounding error to the energy ratios.
    glm::dvec3 sum(0.0);
    for (const glm::vec4& value : pixels.values)
        sum += glm::dvec3(value.r, value.g, value.b);
    return sum;
}

class DispersionOperationsTest : public gputest::GpuTest {};

struct DispersionCase {
    int type;
    float amount;
    float saturation;
    int iterations;
};

TEST_F(DispersionOperationsTest, DispersionAveragesTintedShiftedCopies)
{
    const DispersionCase cases[] = {
        {Radial, 1.0f, 0.5f, 50}, {Radial, 4.0f, 1.0f, 10}, {Left, 0.3f, 1.0f, 12},   {Right, 0.3f, 0.0f, 12},
        {Cross, 0.2f, 0.7f, 9},   {AngledCross, 0.25f, 1.0f, 7}, {Up, 0.0f, 1.0f, 5}, {Horizontal, 0.1f, 0.3f, 20},
    };
    Pixels source = gradientPixels(48, 32);
    auto input = makeTextureWith(source, floatFormat);
    auto output = makeTexture(48, 32, false, floatFormat);
    const float aspect = 48.0f / 32.0f;
    for (const DispersionCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", amount " + std::to_string(c.amount));
        dispersion(input, output, c.amount, c.saturation, c.iterations, c.type);
        Pixels result = download(output);
        // The corners (0, 0) and (47, 31) are included, where shifted samples fall outside and the
        // edge clamp decides.
        for (auto [x, y] : {std::pair{0u, 0u}, {47u, 31u}, {10u, 20u}, {24u, 16u}, {40u, 5u}, {3u, 29u}}) {
            glm::vec4 expected =
                dispersionModel(source, pixelUV(result, x, y), aspect, c.amount, c.saturation, c.iterations, c.type);
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(result.at(x, y)[ch], expected[ch], 5e-3f * std::max(1.0f, expected[ch]))
                    << x << ", " << y << " channel " << ch;
        }
    }
}

TEST_F(DispersionOperationsTest, ShiftedCopiesKeepTheEnergyUpToTheMeanTint)
{
    const glm::vec3 color(0.8f, 0.6f, 0.4f);
    Pixels source = blobPixels(64, 48, color);
    auto input = makeTextureWith(source, halfFormat);
    auto output = makeTexture(64, 48, false, halfFormat);
    // Sums are taken from the downloaded half-format input, so they include the rounding the GPU
    // sees.
    const glm::dvec3 before = channelSums(download(input));
    for (int type : {Horizontal, Left, Right, Vertical, Up, Down, Cross, AngledCross}) {
        for (float saturation : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", saturation " + std::to_string(saturation));
            const int iterations = 16;
            dispersion(input, output, 0.4f, saturation, iterations, type);
            glm::dvec3 factor(0.0);
            for (int j = 0; j < iterations; ++j) {
                glm::vec3 tint = rainbow(static_cast<float>(j) / iterations) * 2.0f;
                // Each copy keeps the blob's sum, times its own tint, so the expected output sum
                // is the input sum times the mean of the per-copy tint factors.
                factor += glm::dvec3(glm::mix(glm::vec3(1.0f), tint, saturation));
            }
            factor /= iterations;
            const glm::dvec3 after = channelSums(download(output));
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(after[ch] / (before[ch] * factor[ch]), 1.0, 0.01) << "channel " << ch;
        }
    }
}

TEST_F(DispersionOperationsTest, DispersionEdgeSettings)
{
    Pixels source = gradientPixels(24, 24);
    auto input = makeTextureWith(source, floatFormat);
    auto output = makeTexture(24, 24, false, floatFormat);

    // No iterations: nothing summed, transparent black.
    dispersion(input, output, 1.0f, 1.0f, 0, Radial);
    for (const glm::vec4& value : download(output).values)
        ASSERT_EQ(value, glm::vec4(0.0f));

    // Amount 0 without tint reproduces the input; alpha becomes 1.
    dispersion(input, output, 0.0f, 0.0f, 10, Cross);
    Pixels same = download(output);
    for (size_t i = 0; i < same.values.size(); ++i) {
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_NEAR(same.values[i][ch], source.values[i][ch], 1e-5f);
        ASSERT_EQ(same.values[i].a, 1.0f);
    }

    // A type outside the enumeration is reported and shifts nothing.
    clearMessages();
    // With saturation 0 and an unknown type, the expected output is the input. Messages are
    // cleared first, so the warning found below must come from this call.
    dispersion(input, output, 2.0f, 0.0f, 10, 42);
    Pixels unknown = download(output);
    for (size_t i = 0; i < unknown.values.size(); ++i)
        ASSERT_NEAR(unknown.values[i].r, source.values[i].r, 1e-5f);
    bool reported = false;
    for (const auto& message : getMessages())
        reported |= message->getLevel() == Warning && message->getTitle() == "Dispersion";
    EXPECT_TRUE(reported);
}

// Averages pureHue over 100 evenly spaced hues and divides by 50 instead of 100. Over a full cycle
// each channel is 1 for a third, 0 for a third and ramps for a third, so its mean is 0.5 and the
// result is close to 1 for any offset.
glm::vec3 discometryFactor(float offset)
{
    glm::vec3 sum(0.0f);
    for (int i = 0; i < 100; ++i)
        sum += pureHue(static_cast<float>(i) / 100.0f - offset);
    return sum / 50.0f;
}

TEST_F(DispersionOperationsTest, UnturnedDiscometryKeepsTheImageUpToTheMeanHue)
{
    auto& effects = *pipelineParameterManager->flareGeneration->effects;
    // With amount 0 nothing turns, so every hue sample reads the same texel and the output is the
    // input times the factor.
    ScopedParameter amount(effects.flareDiscometryAmount, 0.0f);
    Pixels source = gradientPixels(32, 32);
    auto input = makeTextureWith(source, floatFormat);
    auto output = makeTexture(32, 32, false, floatFormat);
    for (float offset : {0.0f, 0.37f, 1.0f}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        ScopedParameter shift(effects.flareDiscometryOffset, offset);
        discometry(input, output);
        Pixels result = download(output);
        glm::vec3 factor = discometryFactor(offset);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(factor[ch], 1.0f, 0.02f);
        for (size_t i = 0; i < result.values.size(); ++i) {
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(result.values[i][ch], source.values[i][ch] * factor[ch], 1e-4f);
            ASSERT_EQ(result.values[i].a, 1.0f);
        }
    }
}

TEST_F(DispersionOperationsTest, TurnedDiscometryFollowsItsSumAndKeepsTheEnergy)
{
    auto& effects = *pipelineParameterManager->flareGeneration->effects;
    const glm::vec3 color(1.0f, 0.5f, 0.25f);
    Pixels source = blobPixels(64, 64, color);
    // Off-centre too, so that the turning shows.
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            glm::vec2 p = pixelUV(source, x, y) - glm::vec2(0.7f, 0.5f);
            if (glm::length(p) < 0.06f)
                source.at(x, y) += glm::vec4(0.0f, 1.0f, 1.0f, 0.0f);
        }
    }
    auto input = makeTextureWith(source, floatFormat);
    auto output = makeTexture(64, 64, false, floatFormat);
    const glm::dvec3 before = channelSums(source);
    for (float turn : {0.3f, 1.0f}) {
        SCOPED_TRACE("amount " + std::to_string(turn));
        ScopedParameter amount(effects.flareDiscometryAmount, turn);
        ScopedParameter shift(effects.flareDiscometryOffset, 0.2f);
        discometry(input, output);
        Pixels result = download(output);
        for (auto [x, y] : {std::pair{45u, 32u}, {32u, 32u}, {40u, 20u}, {30u, 50u}}) {
            glm::vec2 passUV = pixelUV(result, x, y);
            glm::vec3 sum(0.0f);
            for (int i = 0; i < 100; ++i) {
                // The 100 angles run evenly from -turn to +turn, both ends included, while the
                // hues step by i / 100.
                float a = (static_cast<float>(i) / 99.0f * 2.0f - 1.0f) * turn;
                glm::vec2 q = passUV - 0.5f;
                // Rotates around the image centre by angle a before sampling.
                q = glm::vec2(q.x * std::cos(a) + q.y * std::sin(a), -q.x * std::sin(a) + q.y * std::cos(a));
                // The hue offset of 0.2 matches the value set through flareDiscometryOffset.
                sum += glm::vec3(sampleLinear(source, q + 0.5f)) * pureHue(static_cast<float>(i) / 100.0f - 0.2f);
            }
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(result.at(x, y)[ch], sum[ch] / 50.0f, 5e-3f) << x << ", " << y;
        }
        // The blob stays inside the circle that turning keeps in the image.
        const glm::dvec3 after = channelSums(result);
        glm::vec3 factor = discometryFactor(0.2f);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(after[ch] / before[ch], factor[ch], 0.02) << "channel " << ch;
    }
}

} // namespace
