// The spectrum operations against small CPU models of their formulas, on the
// cases where the formula collapses to something checkable by hand.

#include "CpuSampling.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FourierSpectrumOperations.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <cmath>

namespace {

constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;

// Saves the six flare parameters the operations read when the fixture is built and puts them back
// in TearDown, so values a test sets don't carry into later tests.
class SpectrumOperationsTest : public gputest::GpuTest {
protected:
    void TearDown() override
    {
        processing.flareSmoothingAmount->value = saved.smoothingAmount;
        processing.flareSmoothingSteps->value = saved.smoothingSteps;
        processing.flareGamma->value = saved.gamma;
        coloring.flareDiffractionAmount->value = saved.diffractionAmount;
        coloring.flareDiffractionSteps->value = saved.diffractionSteps;
        coloring.flarePrimaryColor->value = saved.primary;
        gputest::GpuTest::TearDown();
    }

    PipelineParameterManager::FlareGeneration::Processing& processing =
        *pipelineParameterManager->flareGeneration->processing;
    PipelineParameterManager::FlareGeneration::Coloring& coloring = *pipelineParameterManager->flareGeneration->coloring;
    // Initialised after processing and coloring because members are built in declaration order,
    // and its initialiser reads through those two references.
    struct {
        float smoothingAmount;
        int smoothingSteps;
        float gamma;
        float diffractionAmount;
        int diffractionSteps;
        Color primary;
    } saved{processing.flareSmoothingAmount->value, processing.flareSmoothingSteps->value,
            processing.flareGamma->value,           coloring.flareDiffractionAmount->value,
            coloring.flareDiffractionSteps->value,  coloring.flarePrimaryColor->value};
};

// Checks all four channels, alpha included, with an absolute tolerance up to a magnitude of 1 and
// a relative one above it.
void expectNear(glm::vec4 actual, glm::vec4 expected, float tolerance, const char* what, uint32_t x, uint32_t y)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance * std::max(1.0f, std::abs(expected[c])))
            << what << " at (" << x << ", " << y << ") channel " << c;
}

TEST_F(SpectrumOperationsTest, PowerSpectrumMovesTheZeroFrequencyToTheMiddle)
{
    const uint32_t size = 64;
    Pixels real(size, size), imaginary(size, size);
    // Only the zero frequency is non-zero; its magnitudes are |3 + 4i| = 5, |-6 + 8i| = 10 and |0
    // - 2i| = 2.
    real.at(0, 0) = glm::vec4(3.0f, -6.0f, 0.0f, 1.0f);
    imaginary.at(0, 0) = glm::vec4(4.0f, 8.0f, -2.0f, 1.0f);
    // The output starts filled with 9, so any texel the operation leaves unwritten fails the zero
    // check.
    auto output = makeTextureWith(Pixels(size, size, glm::vec4(9.0f)), floatFormat);
    auto realTexture = makeTextureWith(real, floatFormat), imaginaryTexture = makeTextureWith(imaginary, floatFormat);
    ASSERT_TRUE(complexToPowerSpectrum(realTexture, imaginaryTexture, output));
    Pixels result = download(output);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            glm::vec4 expected(0.0f, 0.0f, 0.0f, 1.0f);
            // The zero frequency must land at (32, 32) for a 64 square; there each magnitude times
            // the expected factor 0.008 gives 0.04, 0.08 and 0.016.
            if (x == size / 2 && y == size / 2)
                expected = glm::vec4(5.0f * 0.008f, 10.0f * 0.008f, 2.0f * 0.008f, 1.0f);
            expectNear(result.at(x, y), expected, 1e-6f, "power spectrum", x, y);
        }
    }
}

TEST_F(SpectrumOperationsTest, SmoothingWithoutSpreadOnlyAppliesTheGamma)
{
    const uint32_t size = 48;
    Pixels input = gradientPixels(size, size);
    auto texture = makeTextureWith(input, floatFormat);
    // A spread of 0 puts every copy at scale 1 (see the model in RadialCopiesMatchACpuModel), so
    // averaging three identical copies leaves the input and only the gamma remains.
    processing.flareSmoothingAmount->value = 0.0f;
    processing.flareSmoothingSteps->value = 3;
    for (float gamma : {1.0f, 2.0f}) {
        processing.flareGamma->value = gamma;
        auto output = makeTexture(size, size, false, floatFormat);
        ASSERT_TRUE(smoothPowerSpectrum(texture, output));
        Pixels result = download(output);
        for (uint32_t y = 0; y < size; y += 5) {
            for (uint32_t x = 0; x < size; x += 5) {
                glm::vec4 v = input.at(x, y);
                glm::vec4 expected(std::pow(v.r, gamma), std::pow(v.g, gamma), std::pow(v.b, gamma), 1.0f);
                expectNear(result.at(x, y), expected, 1e-5f, "smoothing", x, y);
            }
        }
    }
}

TEST_F(SpectrumOperationsTest, SmoothingKeepsNegativeAndZeroChannelsBlack)
{
    // pow() is undefined for a negative base: such channels must come out black, not NaN or clamped garbage.
    const uint32_t size = 32;
    // Expected per channel: -0.5 gives 0, 0 gives 0, and 0.25 squared gives 0.0625, with alpha 1.
    auto texture = makeTextureWith(Pixels(size, size, glm::vec4(-0.5f, 0.0f, 0.25f, 1.0f)), floatFormat);
    processing.flareSmoothingAmount->value = 0.0f;
    processing.flareGamma->value = 2.0f;
    auto output = makeTexture(size, size, false, floatFormat);
    ASSERT_TRUE(smoothPowerSpectrum(texture, output));
    Pixels result = download(output);
    for (uint32_t y = 0; y < size; y += 5)
        for (uint32_t x = 0; x < size; x += 5)
            expectNear(result.at(x, y), glm::vec4(0.0f, 0.0f, 0.0625f, 1.0f), 1e-6f, "negative base", x, y);
}

TEST_F(SpectrumOperationsTest, ColouringWithoutSpreadInWhiteDoublesTheSpectrum)
{
    const uint32_t size = 48;
    Pixels input = gradientPixels(size, size);
    // With a spread of 0 every copy sits at scale 1; the model divides the sum of n copies by n /
    // 2, so eight equal white copies give twice the input.
    coloring.flareDiffractionAmount->value = 0.0f;
    coloring.flareDiffractionSteps->value = 8;
    coloring.flarePrimaryColor->value = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // An all-white palette and primary, so colouring multiplies by 1 and only the copy count
    // shows.
    auto palette = makeTextureWith(Pixels(16, 4, glm::vec4(1.0f)), floatFormat);
    auto output = makeTexture(size, size, false, floatFormat);
    auto spectrum = makeTextureWith(input, floatFormat);
    ASSERT_TRUE(colorPowerSpectrum(spectrum, palette, output));
    Pixels result = download(output);
    for (uint32_t y = 0; y < size; y += 5) {
        for (uint32_t x = 0; x < size; x += 5) {
            glm::vec4 v = input.at(x, y);
            expectNear(result.at(x, y), glm::vec4(2.0f * v.r, 2.0f * v.g, 2.0f * v.b, 1.0f), 1e-5f, "colouring", x, y);
        }
    }
}

// The radial passes against CPU models of their copies (white palette and
// primary, so a coloured copy is the copy itself): with spreads that push
// copies out of the square, where the passes stop reading, and with negative
// spreads that shrink the copies through the centre and out on the far side.
TEST_F(SpectrumOperationsTest, RadialCopiesMatchACpuModel)
{
    const uint32_t size = 40;
    const Pixels input = gradientPixels(size, size);
    auto spectrum = makeTextureWith(input, floatFormat);
    auto palette = makeTextureWith(Pixels(16, 4, glm::vec4(1.0f)), floatFormat);
    auto output = makeTexture(size, size, false, floatFormat);
    coloring.flarePrimaryColor->value = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Gamma 1 keeps the smoothing passes linear, so their output is just the averaged copies.
    processing.flareGamma->value = 1.0f;

    // Copy i of n at scale 1 + f(i) spread, outside the square counting 0.
    auto copies = [&](glm::vec2 uv, int n, auto scaleOf) {
        // Scaling is about the centre 0.5, so a negative scale mirrors a copy through the middle
        // of the square.
        const glm::vec2 c = uv - 0.5f;
        glm::vec3 sum(0.0f);
        for (int i = 0; i < n; ++i) {
            const glm::vec2 p = c * scaleOf(i) + 0.5f;
            // A copy landing outside [0, 1] on either axis adds nothing but still counts in the
            // divisor.
            if (p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f)
                sum += glm::vec3(sampleLinear(input, p));
        }
        return sum;
    };
    struct Case {
        const char* name;
        bool colouring;
        float spread;
        int steps;
    };
    // Smoothing at -3 runs scales from 1 down to -2 over 30 copies, so the copies shrink through
    // the centre and the far ones leave the square mirrored.
    for (const Case& k : {Case{"smoothing, growing", false, 0.6f, 30}, Case{"smoothing, through the centre", false, -3.0f, 30},
                          Case{"colouring, growing", true, 1.0f, 24}, Case{"colouring, through the centre", true, -1.5f, 24}}) {
        SCOPED_TRACE(k.name);
        const int n = k.steps;
        if (k.colouring) {
            coloring.flareDiffractionAmount->value = k.spread;
            coloring.flareDiffractionSteps->value = n;
            ASSERT_TRUE(colorPowerSpectrum(spectrum, palette, output));
        } else {
            processing.flareSmoothingAmount->value = k.spread;
            processing.flareSmoothingSteps->value = n;
            ASSERT_TRUE(smoothPowerSpectrum(spectrum, output));
        }
        const Pixels result = download(output);
        for (uint32_t y = 0; y < size; y += 3) {
            for (uint32_t x = 0; x < size; x += 3) {
                const glm::vec2 uv = pixelUV(result, x, y);
                glm::vec3 expected;
                if (k.colouring) {
                    // Colouring copy i has scale 1 + 4 i / (n - 1) times the spread, e.g. 5 for
                    // the last of 24 at spread 1; the sum is divided by n / 2, not n.
                    expected = copies(uv, n, [&](int i) { return 1.0f + 2.0f * i / float(n - 1) * k.spread * 2.0f; }) /
                               (float(n) / 2.0f);
                } else {
                    // Smoothing copy i has scale 1 + i / (n - 1) times the spread, from 1 up to
                    // 1.6 at spread 0.6, and the sum is averaged over all n.
                    expected = copies(uv, n, [&](int i) { return 1.0f + float(i) / float(n - 1) * k.spread; }) /
                               float(n);
                }
                expectNear(result.at(x, y), glm::vec4(expected, 1.0f), 1e-3f, k.name, x, y);
            }
        }
    }
}

TEST_F(SpectrumOperationsTest, KernelPreparationSwapsQuadrantsScalesAndShrinks)
{
    const uint32_t size = 64;
    Pixels kernel = gradientPixels(size, size);
    auto kernelTexture = makeTextureWith(kernel, floatFormat);

    auto output = makeTexture(size, size, false, floatFormat);
    // Sizes of 1 keep the whole kernel, and the third argument, 2, scales every channel of it,
    // alpha included, as the expectation below requires.
    ASSERT_TRUE(manipulateKernel(kernelTexture, output, 1.0f, 1.0f, 2.0f));
    Pixels swapped = download(output);
    for (uint32_t y = 0; y < size; y += 3) {
        for (uint32_t x = 0; x < size; x += 3) {
            // The quadrant swap shifts by half the side on both axes, wrapping: for 64, texel (0,
            // 0) takes the kernel's (32, 32) and (40, 3) takes (8, 35).
            glm::vec4 expected = kernel.at((x + size / 2) % size, (y + size / 2) % size) * 2.0f;
            expectNear(swapped.at(x, y), expected, 1e-5f, "swapped kernel", x, y);
        }
    }

    // Sizes of 0 count as 0.001: far less than a texel, so every texel is outside.
    ASSERT_TRUE(manipulateKernel(kernelTexture, output, 0.0f, 0.0f, 1.0f));
    Pixels shrunk = download(output);
    // Alpha stays 1 even where the kernel is cut away.
    for (const glm::vec4& value : shrunk.values)
        ASSERT_EQ(value, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(SpectrumOperationsTest, SpectrumProductIsComplexAndScaled)
{
    // 40 is not a multiple of the shader's 32 x 32 groups: the texels past 32 must be written too.
    for (auto [size, channels] : {std::pair{64u, 1}, std::pair{64u, 3}, std::pair{40u, 3}}) {
        SCOPED_TRACE("size " + std::to_string(size) + ", channels " + std::to_string(channels));
        // r1 and i2 vary per texel while i1 and r2 are constant, so the product differs across the
        // square.
        Pixels r1 = gradientPixels(size, size), i1(size, size, glm::vec4(0.5f, -1.0f, 2.0f, 3.0f));
        Pixels r2(size, size, glm::vec4(2.0f, 3.0f, -1.0f, 0.5f)), i2 = gradientPixels(size, size);
        auto baseReal = makeTextureWith(r1, floatFormat), baseImaginary = makeTextureWith(i1, floatFormat);
        auto kernelReal = makeTextureWith(r2, floatFormat), kernelImaginary = makeTextureWith(i2, floatFormat);
        // The product is written back into the base textures in place, which is why they are
        // downloaded and compared against r1 and i1 kept on the CPU.
        ASSERT_TRUE(multiplySpectrums(baseReal, kernelReal, baseImaginary, kernelImaginary, channels));
        Pixels re = download(baseReal), im = download(baseImaginary);
        for (uint32_t y = 0; y < size; y += 7) {
            for (uint32_t x = 0; x < size; x += 7) {
                glm::vec4 a = r1.at(x, y), b = i1.at(x, y), c = r2.at(x, y), d = i2.at(x, y);
                // Complex product per channel: (a + bi)(c + di) = (ac - bd) + (ad + bc)i.
                glm::vec4 real = a * c - b * d, imaginary = a * d + b * c;
                // With one channel only red is multiplied, and green and blue are expected to come
                // out 0.
                if (channels == 1) {
                    real = glm::vec4(real.r, 0.0f, 0.0f, 0.0f);
                    imaginary = glm::vec4(imaginary.r, 0.0f, 0.0f, 0.0f);
                }
                real.a = imaginary.a = 1.0f;
                // Both parts are expected scaled by 0.00001; the 1e-6 tolerance is absolute for
                // results up to 1 and relative above.
                expectNear(re.at(x, y), real * 0.00001f, 1e-6f, "real product", x, y);
                expectNear(im.at(x, y), imaginary * 0.00001f, 1e-6f, "imaginary product", x, y);
            }
        }
    }
}

} // namespace
