// The GPU transform against FFTW (single precision) on seeded random images,
// its round trip, its treatment of untransformed channels and alpha, and the
// checks of the stage's texture list.

#include "FftReference.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "pipeline/FftConvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Spectra are always kept in this 32-bit format, and the stage reports a 16-bit spectrum as an
// error; the source and output images may also use halfFormat.
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;

class FftTest : public gputest::GpuTest {};

// The two halves of a downloaded spectrum: channel c of texel i in real and in imaginary together
// form one complex coefficient.
struct GpuSpectrum {
    Pixels real;
    Pixels imaginary;
};

// Allocates both spectrum textures with the source's width as their side, so the source must
// already be square; the channel count is passed to fftForward unchanged.
GpuSpectrum forwardOnGpu(const std::shared_ptr<TextureVK>& source, int channels)
{
    const uint32_t size = source->getWidth();
    auto real = makeTexture(size, size, false, floatFormat);
    auto imaginary = makeTexture(size, size, false, floatFormat);
    fftForward(source, real, imaginary, channels);
    return {download(real), download(imaginary)};
}

TEST_F(FftTest, ForwardMatchesFftwOnRandomImages)
{
    // Every case uses a power of two of at least 256, since shorter lines are left untransformed
    // (see LinesShorterThan256AreLeftAsTheyAre).
    struct Case {
        uint32_t size;
        int channels;
    };
    // Two channels take the generic module; the others the specialised ones,
    // which put 256 and 512 lines several to a workgroup.
    for (const Case& c : {Case{256, 3}, Case{256, 2}, Case{512, 4}, Case{512, 1}, Case{1024, 3}, Case{1024, 1},
                          Case{2048, 4}}) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", channels " + std::to_string(c.channels));
        // Seeding with 1000 + size gives each size its own fixed image, e.g. seed 1256 at 256, so
        // a failure reproduces exactly; the two cases of one size share it.
        Pixels image = randomPixels(c.size, c.size, 1000 + c.size);
        GpuSpectrum gpu = forwardOnGpu(makeTextureWith(image, floatFormat), c.channels);
        // Only r, g and b are compared against FFTW, so a count of 4 still checks three channels
        // and a count of 1 checks red alone.
        for (int channel = 0; channel < std::min(c.channels, 3); ++channel) {
            // fftwForward is unscaled, so the GPU forward pass must apply no 1 / N factor for the
            // error to stay below fftErrorBound.
            double error = relativeErrorEnergy(gpu.real, gpu.imaginary, fftwForward(image, channel), channel);
            EXPECT_LT(error, fftErrorBound) << "channel " << channel;
            recordFftError(c.size, error);
        }
        // Alpha is 1 in both spectra after the forward transform.
        for (size_t i = 0; i < gpu.real.values.size(); i += 997) {
            EXPECT_EQ(gpu.real.values[i].a, 1.0f);
            EXPECT_EQ(gpu.imaginary.values[i].a, 1.0f);
        }
    }
}

TEST_F(FftTest, InverseReturnsTheImageWithAlphaOne)
{
    for (VkFormat format : {floatFormat, halfFormat}) {
        SCOPED_TRACE(format == floatFormat ? "32-bit image" : "16-bit image");
        const uint32_t size = 512;
        Pixels image = randomPixels(size, size, 77);
        auto source = makeTextureWith(image, format);
        // The reference is the source read back after upload, so the rounding a 16-bit upload
        // introduces is not counted as transform error.
        Pixels stored = download(source);
        auto real = makeTexture(size, size, false, floatFormat);
        auto imaginary = makeTexture(size, size, false, floatFormat);
        auto output = makeTexture(size, size, false, format);
        fftForward(source, real, imaginary, 3);
        fftInverse(real, imaginary, output, 3);
        Pixels back = download(output);

        // A half-float output near 1 is stored in steps of about 5e-4, so the 16-bit round trip
        // gets the wider bound.
        const double tolerance = format == floatFormat ? 1e-5 : 1e-3;
        double worst = 0.0;
        for (size_t i = 0; i < back.values.size(); ++i) {
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(double(back.values[i][c]) - stored.values[i][c]));
            ASSERT_EQ(back.values[i].a, 1.0f) << "texel " << i;
        }
        EXPECT_LT(worst, tolerance);
    }
}

TEST_F(FftTest, AConstantImageHasOnlyTheZeroFrequency)
{
    const uint32_t size = 256;
    const float v = 0.375f;
    auto source = makeTextureWith(Pixels(size, size, glm::vec4(v, 2.0f * v, 0.5f, 0.25f)), floatFormat);
    auto real = makeTexture(size, size, false, floatFormat);
    auto imaginary = makeTexture(size, size, false, floatFormat);
    fftForward(source, real, imaginary, 3);
    Pixels re = download(real), im = download(imaginary);

    // An unscaled transform of a constant v puts v times the texel count at (0, 0): 0.375 * 65536
    // = 24576 for red, twice that for green, 32768 for blue's 0.5; all other coefficients are 0.
    const float dc = v * size * size;
    EXPECT_NEAR(re.at(0, 0).r, dc, dc * 1e-6f);
    EXPECT_NEAR(re.at(0, 0).g, 2.0f * dc, dc * 1e-6f);
    EXPECT_NEAR(re.at(0, 0).b, 0.5f * size * size, dc * 1e-6f);
    float largest = 0.0f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            for (int c = 0; c < 3; ++c) {
                largest = std::max(largest, std::abs(im.at(x, y)[c]));
                // Every imaginary value and every real value except the one at (0, 0) counts as
                // leakage; the bound is 24576 * 1e-6, about 0.025.
                if (x != 0 || y != 0)
                    largest = std::max(largest, std::abs(re.at(x, y)[c]));
            }
        }
    }
    EXPECT_LT(largest, dc * 1e-6f);

    auto output = makeTexture(size, size, false, floatFormat);
    // The inverse has to divide by the texel count overall, or the constant would come back as
    // 24576 instead of 0.375.
    fftInverse(real, imaginary, output, 3);
    Pixels back = download(output);
    for (size_t i = 0; i < back.values.size(); i += 331) {
        EXPECT_NEAR(back.values[i].r, v, 1e-6f);
        EXPECT_NEAR(back.values[i].g, 2.0f * v, 1e-6f);
        EXPECT_NEAR(back.values[i].b, 0.5f, 1e-6f);
        EXPECT_EQ(back.values[i].a, 1.0f);
    }
}

// Channels at or above the count keep their values through both directions:
// the real spectrum holds the image's value, the imaginary one 0.
TEST_F(FftTest, ChannelsAboveTheCountAreCarriedThroughUntransformed)
{
    const uint32_t size = 256;
    Pixels image = randomPixels(size, size, 5);
    auto source = makeTextureWith(image, floatFormat);
    auto real = makeTexture(size, size, false, floatFormat);
    auto imaginary = makeTexture(size, size, false, floatFormat);
    fftForward(source, real, imaginary, 1);
    Pixels re = download(real), im = download(imaginary);

    EXPECT_LT(relativeErrorEnergy(re, im, fftwForward(image, 0), 0), fftErrorBound);
    for (uint32_t i = 0; i < re.values.size(); i += 101) {
        EXPECT_EQ(re.values[i].g, image.values[i].g);
        EXPECT_EQ(re.values[i].b, image.values[i].b);
        EXPECT_EQ(im.values[i].g, 0.0f);
        EXPECT_EQ(im.values[i].b, 0.0f);
    }

    auto output = makeTexture(size, size, false, floatFormat);
    fftInverse(real, imaginary, output, 1);
    Pixels back = download(output);
    // Untransformed, the other channels only take the two 1 / N factors.
    const float scale = 1.0f / (size * size);
    for (uint32_t i = 0; i < back.values.size(); i += 101) {
        EXPECT_NEAR(back.values[i].r, image.values[i].r, 1e-5f);
        EXPECT_NEAR(back.values[i].g, image.values[i].g * scale, 1e-9f);
        EXPECT_EQ(back.values[i].a, 1.0f);
    }
}

TEST_F(FftTest, BadTextureListsAreReportedAndDispatchNothing)
{
    // Every texture is filled with one known colour, so the last loop can tell whether any stage
    // wrote to it.
    auto square = [](uint32_t size, VkFormat format = floatFormat) {
        return makeTextureWith(Pixels(size, size, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)), format);
    };
    auto a = square(256), b = square(256), c = square(256);
    auto odd = square(300);
    auto small = square(128);
    auto wide = makeTextureWith(Pixels(512, 256, glm::vec4(0.25f)), floatFormat);
    auto halfSpectrum = square(256, halfFormat);

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<TextureVK>> textures;
        const char* message;
    };
    // Each list breaks one rule: the count, the power of two, squareness, equal sizes, a null
    // entry or the spectrum format.
    const std::vector<Case> cases = {
        {"three textures", {a, b, c}, "Exactly 4 textures must be bound!"},
        {"five textures", {a, b, c, a, b}, "Exactly 4 textures must be bound!"},
        {"not a power of two", {odd, b, c, odd}, "All textures must be square and power of 2!"},
        {"not square", {a, b, wide, a}, "All textures must be square and power of 2!"},
        {"sizes differ", {a, b, small, a}, "All textures must be the same size!"},
        {"missing texture", {a, nullptr, c, a}, "Texture is nullptr!"},
        {"16-bit spectrum", {a, halfSpectrum, c, a}, "The spectrum textures must be in R32G32B32A32_SFLOAT format!"},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        clearMessages();
        // All four stage indices are tried, and each one must refuse the list on its own.
        for (int stage = 0; stage < 4; ++stage)
            fftStage(bad.textures, stage, 3);
        EXPECT_TRUE(gputest::hasMessage(Error, "FFT Stage", bad.message));
        // Four calls, four messages: each refused call reports exactly one error.
        EXPECT_EQ(messageCount(), 4u);
    }
    // The texel at (7, 9) still holding the fill colour shows no stage dispatched into these
    // textures.
    for (const auto& texture : {a, b, c, odd, small})
        EXPECT_EQ(download(texture).at(7, 9), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
}

// Below 256 there is nothing per invocation to do: the list passes and the
// textures keep their contents.
TEST_F(FftTest, LinesShorterThan256AreLeftAsTheyAre)
{
    Pixels pattern = randomPixels(128, 128, 9);
    auto source = makeTextureWith(pattern, floatFormat);
    // Source, real and imaginary all start as the same pattern, so a write to any of them would
    // show in the final comparison.
    auto real = makeTextureWith(pattern, floatFormat);
    auto imaginary = makeTextureWith(pattern, floatFormat);
    fftForward(source, real, imaginary, 3);
    // The inverse writes into the source texture, which must therefore also keep the pattern.
    fftInverse(real, imaginary, source, 3);
    EXPECT_EQ(messageCount(), 0u);
    for (const auto& texture : {source, real, imaginary})
        EXPECT_EQ(download(texture).values, pattern.values);
}

// 4096 is the only size the second module serves; a collection of that size
// takes half the device's memory, so this runs on its own.
TEST(FftLargeTest, ForwardMatchesFftwAndInverseReturnsTheImageAt4096)
{
    const uint32_t size = 4096;
    Pixels image = randomPixels(size, size, 4096);
    auto source = makeTextureWith(image, floatFormat);
    auto real = makeTexture(size, size, false, floatFormat);
    auto imaginary = makeTexture(size, size, false, floatFormat);
    fftForward(source, real, imaginary, 3);
    {
        Pixels re = download(real), im = download(imaginary);
        for (int channel = 0; channel < 3; ++channel) {
            double error = relativeErrorEnergy(re, im, fftwForward(image, channel), channel);
            EXPECT_LT(error, fftErrorBound) << "channel " << channel;
            recordFftError(size, error);
        }
    }
    // The inverse writes back into the source texture instead of allocating a third 4096 texture;
    // the comparison uses the CPU image.
    fftInverse(real, imaginary, source, 3);
    Pixels back = download(source);
    double worst = 0.0;
    for (size_t i = 0; i < back.values.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(double(back.values[i][c]) - image.values[i][c]));
        ASSERT_EQ(back.values[i].a, 1.0f) << "texel " << i;
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_EQ(gputest::validationReport().errors, 0);
}

} // namespace
