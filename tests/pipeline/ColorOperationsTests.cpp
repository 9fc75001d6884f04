// The colour and compositing operations against CPU models of their per-pixel
// formulas, and the energy measurement against exact totals.

#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Color.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "pipeline/ColorOperations.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// The two signed float working formats; each texture operation test runs once for each entry of
// workingFormats.
constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
constexpr VkFormat workingFormats[] = {halfFormat, floatFormat};

// Only tells the two working formats apart; any other format is shown with the 32-bit name.
std::string formatName(VkFormat format)
{
    return format == halfFormat ? "R16G16B16A16_SFLOAT" : "R32G32B32A32_SFLOAT";
}

// Half-float results carry about three decimal digits; filtered reads of
// 32-bit textures carry the sampler's sub-texel precision.
float toleranceFor(VkFormat format)
{
    return format == halfFormat ? 2e-3f : 1e-4f;
}

// Samples every fifth column and every sixth row rather than every pixel. The model's value is
// first rounded as the format stores it, and the tolerance grows with magnitude above 1: an
// expected 2.5 in half float allows 2e-3 × 2.5 = 5e-3. ASSERT stops at the first bad channel.
void expectPixels(const Pixels& actual, const std::function<glm::vec4(uint32_t, uint32_t)>& model, VkFormat format)
{
    const float tolerance = toleranceFor(format);
    for (uint32_t y = 0; y < actual.height; y += 6) {
        for (uint32_t x = 0; x < actual.width; x += 5) {
            glm::vec4 expected = storedAs(model(x, y), format);
            for (int c = 0; c < 4; ++c) {
                ASSERT_NEAR(actual.at(x, y)[c], expected[c], tolerance * std::max(1.0f, std::abs(expected[c])))
                    << "pixel (" << x << ", " << y << ") channel " << c;
            }
        }
    }
}

// rfind(start, 0) == 0 is a prefix test. An empty start matches any text, so callers can check
// only the level and title.
bool hasMessageStartingWith(int level, const std::string& title, const std::string& start)
{
    for (const auto& message : getMessages()) {
        if (message->getLevel() == level && message->getTitle() == title && message->getText().rfind(start, 0) == 0)
            return true;
    }
    return false;
}

// A gradient with some negative values, as the signed working formats hold.
Pixels signedPixels(uint32_t width, uint32_t height)
{
    // Red goes from [0, 1] to [-1, 2] and blue shifts down by 0.25, so the inputs cover both signs
    // and values above 1.
    Pixels pixels = gradientPixels(width, height);
    for (glm::vec4& value : pixels.values)
        value = glm::vec4(value.r * 3.0f - 1.0f, value.g, value.b - 0.25f, value.a);
    return pixels;
}

// Same formula as GLSL smoothstep. The one caller passes edge0 below edge1, so the divisor is
// never zero.
float smoothstep(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

class ColorOperationsTest : public gputest::GpuTest {};

TEST_F(ColorOperationsTest, TextureOperationsFollowTheirFormulas)
{
    for (VkFormat format : workingFormats) {
        SCOPED_TRACE(formatName(format));
        const Pixels first = signedPixels(40, 30);
        Pixels second = gradientPixels(40, 30);
        for (glm::vec4& value : second.values)
            value = glm::vec4(value.g * 2.0f, 0.5f, -value.r, value.a * 2.0f);
        auto a = makeTextureWith(first, format);
        auto b = makeTextureWith(second, format);
        auto output = makeTexture(40, 30, false, format);
        // Inputs are rounded through the target format before the model applies its formula, so
        // half-float storage of the input is not counted as an error.
        auto in = [&](uint32_t x, uint32_t y) { return storedAs(first.at(x, y), format); };

        ASSERT_TRUE(changeBrightness(a, output, 2.5f));
        // Brightness scales RGB only and writes an alpha of 1.
        expectPixels(download(output), [&](uint32_t x, uint32_t y) { return glm::vec4(glm::vec3(in(x, y)) * 2.5f, 1.0f); },
                     format);

        // Only the tint's RGB is used: its alpha of 0.25 appears nowhere in the expected output,
        // which again has alpha 1.
        const Color tint(0.5f, 2.0f, -1.0f, 0.25f);
        ASSERT_TRUE(colorize(a, output, tint));
        expectPixels(download(output),
                     [&](uint32_t x, uint32_t y) {
                         return glm::vec4(glm::vec3(in(x, y)) * glm::vec3(0.5f, 2.0f, -1.0f), 1.0f);
                     },
                     format);

        // Multiplication covers all four channels, alpha included.
        ASSERT_TRUE(multiplyTextures(a, b, output));
        expectPixels(download(output),
                     [&](uint32_t x, uint32_t y) { return in(x, y) * storedAs(second.at(x, y), format); }, format);
    }
}

TEST_F(ColorOperationsTest, CircularMaskFadesTowardsTheInscribedEllipse)
{
    const uint32_t width = 64, height = 48;
    // A uniform input makes each output pixel the mask times this colour, with alpha left at 0.5.
    Pixels input(width, height, glm::vec4(2.0f, 1.0f, -1.0f, 0.5f));
    auto source = makeTextureWith(input, floatFormat);
    auto output = makeTexture(width, height, false, floatFormat);
    // Smoothness 0 is a hard edge at radius 1; above 1 the centre is dimmed.
    for (float smoothness : {0.0f, 0.3f, 1.0f, 1.5f}) {
        SCOPED_TRACE("smoothness " + std::to_string(smoothness));
        ASSERT_TRUE(applyCircularMask(source, output, smoothness));
        expectPixels(download(output),
                     [&](uint32_t x, uint32_t y) {
                         // Pixel centres map to [-1, 1] on each axis, so d = 1 traces the ellipse
                         // inscribed in the rectangle. With smoothness 1.5 the fade starts at d =
                         // -0.5: at the centre t = 0.5 / 1.5 ≈ 0.333, outside ≈ 0.259 and mask ≈
                         // 0.741.
                         glm::vec2 p((static_cast<float>(x) + 0.5f) / width * 2.0f - 1.0f,
                                     (static_cast<float>(y) + 0.5f) / height * 2.0f - 1.0f);
                         float d = glm::length(p);
                         float outside = smoothness > 0.0f ? smoothstep(1.0f - smoothness, 1.0f, d)
                                                           : (d >= 1.0f ? 1.0f : 0.0f);
                         float mask = 1.0f - outside;
                         return glm::vec4(2.0f * mask, mask, -mask, 0.5f);
                     },
                     floatFormat);
    }
}

TEST_F(ColorOperationsTest, InPlaceOperationsChangeTheirTexture)
{
    for (VkFormat format : workingFormats) {
        SCOPED_TRACE(formatName(format));
        const Pixels start = signedPixels(50, 70);
        auto in = [&](uint32_t x, uint32_t y) { return storedAs(start.at(x, y), format); };
        auto texture = makeTextureWith(start, format);

        // All four channels, alpha included, unlike "Change Brightness".
        ASSERT_TRUE(changeBrightnessInPlace(texture, -3.0f));
        expectPixels(download(texture), [&](uint32_t x, uint32_t y) { return in(x, y) * -3.0f; }, format);
        // A factor of 0 clears every channel, alpha too.
        ASSERT_TRUE(changeBrightnessInPlace(texture, 0.0f));
        expectPixels(download(texture), [](uint32_t, uint32_t) { return glm::vec4(0.0f); }, format);

        // Restores the original pixels, so distributeRToRGB starts from known values instead of
        // zeros.
        upload(texture, start);
        // Red is copied into green and blue; alpha is kept.
        ASSERT_TRUE(distributeRToRGB(texture));
        expectPixels(download(texture),
                     [&](uint32_t x, uint32_t y) {
                         glm::vec4 v = in(x, y);
                         return glm::vec4(v.r, v.r, v.r, v.a);
                     },
                     format);
    }
}

TEST_F(ColorOperationsTest, AddTextureToBaseSumsOrStartsFromTheClearColour)
{
    for (VkFormat baseFormat : workingFormats) {
        for (VkFormat addedFormat : workingFormats) {
            SCOPED_TRACE(formatName(baseFormat) + " + " + formatName(addedFormat));
            // Base and added textures may be in different working formats; the sum is compared in
            // the base's format.
            const Pixels basePixels = signedPixels(40, 36);
            const Pixels addedPixels = gradientPixels(40, 36);
            auto base = makeTextureWith(basePixels, baseFormat);
            auto added = makeTextureWith(addedPixels, addedFormat);
            auto addend = [&](uint32_t x, uint32_t y) { return storedAs(addedPixels.at(x, y), addedFormat); };

            ASSERT_TRUE(addTextureToBase(base, added, false));
            expectPixels(download(base),
                         [&](uint32_t x, uint32_t y) { return storedAs(basePixels.at(x, y), baseFormat) + addend(x, y); },
                         baseFormat);

            // With the flag set, the base's own pixels are not used. The result is (0, 0, 0, 1)
            // plus the added texture, even though base now holds the earlier sum.
            ASSERT_TRUE(addTextureToBase(base, added, true));
            expectPixels(download(base),
                         [&](uint32_t x, uint32_t y) { return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) + addend(x, y); },
                         baseFormat);
        }
    }

    // The same texture twice is refused and changes nothing.
    const Pixels pixels = gradientPixels(16, 16);
    auto texture = makeTextureWith(pixels, floatFormat);
    EXPECT_FALSE(addTextureToBase(texture, texture, false));
    EXPECT_TRUE(hasMessageStartingWith(ErrorPopup, "ComputeOperationInstructions::isValid()", "Textures are the same!"));
    // Compared exactly: a refused operation must leave the texture as uploaded.
    EXPECT_EQ(download(texture).values, pixels.values);
    // Clears the message boxes recorded for the expected popup.
    gputest::clearRecordedMessageBoxes();
}

TEST_F(ColorOperationsTest, MultiplyingATextureWithItselfIsRefused)
{
    auto texture = makeTextureWith(gradientPixels(16, 16), floatFormat);
    auto output = makeTexture(16, 16, false, floatFormat);
    // The output is a separate texture, but the two inputs are the same one, which is refused with
    // an error popup.
    EXPECT_FALSE(multiplyTextures(texture, texture, output));
    EXPECT_TRUE(hasMessageStartingWith(ErrorPopup, "TextureOperationInstructions::isValid()",
                                       "Same input texture is given twice! "));
    gputest::clearRecordedMessageBoxes();
}

TEST_F(ColorOperationsTest, EnergyCountsHundredthsPerPixelWithoutWrapping)
{
    struct Case {
        const char* name;
        VkFormat format;
        uint32_t width, height;
        glm::vec4 value;
        uint64_t expected;
        // The shader divides in single precision: a pixel of 10^8 may be
        // off by a few units in its last place.
        double relativeTolerance = 0.0;
    };
    // The expected totals take 100 times the mean of red, green and blue per pixel, truncated.
    // White gives 100, and (0.5, 0.25, 0) has mean 0.25, so 25. Alpha does not count, since black
    // with alpha 1 gives 0, and a negative mean counts as 0. At 10^6 a channel each pixel counts
    // 10^8, and 4096 pixels make 4.096 × 10^11. The largest half value 65504 counts 6,550,400, and
    // 4294967040 is 2^32 − 256.
    const Case cases[] = {
        {"white", halfFormat, 64, 48, glm::vec4(1.0f), 100ull * 64 * 48},
        {"white", floatFormat, 64, 48, glm::vec4(1.0f), 100ull * 64 * 48},
        {"odd size", floatFormat, 33, 17, glm::vec4(1.0f), 100ull * 33 * 17},
        {"black", halfFormat, 64, 48, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 0},
        {"black", floatFormat, 64, 48, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 0},
        // A mean of 0.009 is 0.9 hundredths: truncated to nothing.
        {"below one hundredth", floatFormat, 32, 32, glm::vec4(0.009f, 0.009f, 0.009f, 1.0f), 0},
        {"truncated per pixel", floatFormat, 32, 32, glm::vec4(0.5f, 0.25f, 0.0f, 1.0f), 25ull * 32 * 32},
        {"negative", floatFormat, 32, 32, glm::vec4(-1.0f, -2.0f, 0.5f, 1.0f), 0},
        {"negative", halfFormat, 32, 32, glm::vec4(-1.0f, -2.0f, 0.5f, 1.0f), 0},
        // 10^8 a pixel: far beyond 32 bits in all.
        {"beyond 32 bits", floatFormat, 64, 64, glm::vec4(1.0e6f), 100000000ull * 64 * 64, 1e-6},
        {"largest half values", halfFormat, 64, 64, glm::vec4(65504.0f), 6550400ull * 64 * 64},
        // A pixel counts at most the largest float below 2^32.
        {"beyond one word a pixel", floatFormat, 64, 64, glm::vec4(1.0e30f), 4294967040ull * 64 * 64, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + formatName(c.format));
        auto texture = makeTextureWith(Pixels(c.width, c.height, c.value), c.format);
        const uint64_t energy = getTextureEnergy(texture);
        // A tolerance of 0 means the energy must match exactly.
        if (c.relativeTolerance == 0.0)
            EXPECT_EQ(energy, c.expected);
        else
            EXPECT_NEAR(static_cast<double>(energy), static_cast<double>(c.expected), c.relativeTolerance * c.expected);
    }
}

TEST_F(ColorOperationsTest, InPlaceOperationsWorkOnTheFirstLevelOfAMipmappedTexture)
{
    // The Glow stage normalises a texture with a mip chain.
    const Pixels white(64, 64, glm::vec4(1.0f));
    // Created with mipmaps and filled at full size only; every check reads the first level.
    auto texture = makeTexture(64, 64, true, floatFormat);
    upload(texture, white);
    EXPECT_EQ(getTextureEnergy(texture), 100u * 64 * 64);
    // The target is twice the measured 409,600, so every value, alpha included, doubles from 1 to
    // 2.
    normalizeBrightness(texture, 2 * 100u * 64 * 64);
    EXPECT_EQ(getTextureEnergy(texture), 2 * 100u * 64 * 64);
    EXPECT_EQ(download(texture).values, Pixels(64, 64, glm::vec4(2.0f)).values);
}

TEST_F(ColorOperationsTest, ComputeOperationsRefuseWhatTheyCannotWorkOn)
{
    // A missing texture is reported by the record's validation; a measurement
    // that did not run counts nothing and scales nothing.
    EXPECT_EQ(getTextureEnergy(nullptr), 0u);
    EXPECT_TRUE(hasMessageStartingWith(ErrorPopup, "ComputeOperationInstructions::isValid()", ""));
    // There is no result to check; the test only needs the call to return.
    normalizeBrightness(nullptr, 1000);
    EXPECT_FALSE(distributeRToRGB(nullptr));

    // Storage images exist only in the two float working formats.
    clearMessages();
    // An 8-bit UNORM texture is outside the two float formats, so the in-place and measuring
    // operations refuse it, and the measurement counts nothing.
    auto eightBit = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_FALSE(changeBrightnessInPlace(eightBit, 2.0f));
    EXPECT_TRUE(hasMessageStartingWith(Error, "changeBrightnessInPlace()", "Storage images work in"));
    EXPECT_EQ(getTextureEnergy(eightBit), 0u);
    // Refused even when only the added texture is 8-bit and the base is in a float format.
    EXPECT_FALSE(addTextureToBase(makeTexture(16, 16, false, floatFormat), eightBit, false));
    gputest::clearRecordedMessageBoxes();
}

TEST_F(ColorOperationsTest, NormalizeBrightnessReachesTheTargetAndLeavesBlackAlone)
{
    for (VkFormat format : workingFormats) {
        SCOPED_TRACE(formatName(format));
        auto texture = makeTextureWith(gradientPixels(64, 64), format);
        const uint64_t energy = getTextureEnergy(texture);
        ASSERT_GT(energy, 0u);
        // Three times the measured energy; the 1% tolerance absorbs the per-pixel truncation.
        const uint64_t target = energy * 3;
        normalizeBrightness(texture, target);
        // Per-pixel truncation makes it approximate.
        EXPECT_NEAR(static_cast<double>(getTextureEnergy(texture)), static_cast<double>(target), 0.01 * target);

        // A target beyond 32 bits is reached too.
        const uint64_t large = 10'000'000'000ull;
        // 10,000,000,000 is above 2^32 ≈ 4.29 × 10^9, so the target only fits in 64 bits.
        normalizeBrightness(texture, large);
        EXPECT_NEAR(static_cast<double>(getTextureEnergy(texture)), static_cast<double>(large), 0.01 * large);

        const Pixels black(64, 64, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        auto blackTexture = makeTextureWith(black, format);
        // A black texture has zero energy, which leaves no factor to scale by, so its pixels must
        // come back unchanged.
        normalizeBrightness(blackTexture, 1000);
        EXPECT_EQ(download(blackTexture).values, black.values);
    }
}

} // namespace
