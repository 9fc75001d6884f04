// The FFT convolution by its properties: linear, shift-equivariant, an
// impulse gives back the prepared kernel, one channel fills green and blue
// from red; and the working size with its limit.

#include "FftReference.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/RenderTargetPools.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Checks the GPU FFT convolution through properties it must have, not through stored images. Each
// test builds float textures from CPU Pixels, runs convolve through convolved or directly,
// downloads the output and compares with tolerances scaled by the largest colour present. The
// fixture reads preventTiling and highBitDepth when it is constructed, before the test body runs,
// and TearDown puts them back, so a test may change either freely. One plain test checks the
// working size that convolutionSize picks. The last test checks that a size above the limit is
// refused, reported once, allocates no new collection and leaves a cleared output.
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
// Passed as the clip argument of every convolve call here, so all tests share the same clipping
// setting.
constexpr int clip = 0;

class ConvolutionTest : public gputest::GpuTest {
protected:
    void TearDown() override
    {
        // Restored before the base TearDown runs, so the next test starts from the values this one
        // found.
        pipelineParameterManager->preventTiling->value = savedPreventTiling;
        guiParameterManager->highBitDepth->value = savedHighBitDepth;
        gputest::GpuTest::TearDown();
    }
    // Member initialisers run when the fixture is built, so these hold the values from before any
    // change made in the test body.
    bool savedPreventTiling = pipelineParameterManager->preventTiling->value;
    bool savedHighBitDepth = guiParameterManager->highBitDepth->value;
};

// A texture of its own, as the convolution wants its arguments.
std::shared_ptr<TextureVK> ownTexture(const Pixels& pixels)
{
    auto texture = makeTextureWith(pixels, floatFormat);
    // Fixing matters because convolve reports an unfixed ("loose") output as an error, as the
    // pooled-argument test shows; a fixed texture draws no such report.
    texture->fixTexture();
    return texture;
}

// A soft coloured blob in the middle of the kernel image.
Pixels blobKernel(uint32_t size)
{
    // Starts black with alpha 1; only RGB is shaped below.
    Pixels kernel(size, size, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // Each coordinate is a pixel centre mapped into [-0.5, 0.5), with the blob centred at
            // 0.5 across and 0.37 down, so it is off-centre vertically. For size 64 the peak lies
            // near row 23, where 23.5 / 64 is about 0.37.
            float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.37f;
            float w = std::exp(-(dx * dx + dy * dy) * 40.0f);
            // Green is scaled by 1 + dx, so it grows from left to right and is not
            // mirror-symmetric, and blue is a quarter of red. Each channel therefore has a
            // different shape, which makes a mix-up between channels visible.
            kernel.at(x, y) = glm::vec4(w, 0.5f * w * (1.0f + dx), 0.25f * w, 1.0f);
        }
    }
    return kernel;
}

// Non-zero only inside the given margin, so that shifting it loses nothing.
Pixels patternBase(uint32_t width, uint32_t height, uint32_t margin, uint32_t seed)
{
    Pixels random = randomPixels(width, height, seed);
    // Starts black with alpha 1, and only the inner rectangle is filled. With width 128 and margin
    // 20, columns 20 to 107 get random RGB and the rest stay zero.
    Pixels base(width, height, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (uint32_t y = margin; y < height - margin; ++y)
        for (uint32_t x = margin; x < width - margin; ++x)
            base.at(x, y) = glm::vec4(glm::vec3(random.at(x, y)), 1.0f);
    return base;
}

float largestColour(const Pixels& pixels)
{
    float largest = 0.0f;
    for (const glm::vec4& v : pixels.values)
        largest = std::max({largest, std::abs(v.r), std::abs(v.g), std::abs(v.b)});
    return largest;
}

Pixels convolved(const Pixels& base, const std::shared_ptr<TextureVK>& kernel, int channels, float kernelSize = 0.3f)
{
    // The output has the base's size and starts with Pixels' default contents; convolve writes
    // into it.
    auto output = ownTexture(Pixels(base.width, base.height));
    auto baseTexture = ownTexture(base);
    // kernelSize is given for both size arguments, so the kernel is scaled equally in both
    // directions.
    convolve(baseTexture, kernel, output, channels, kernelSize, kernelSize, clip, 0);
    return download(output);
}

TEST(ConvolutionSizeTest, WorkingSizeFollowsTheBaseAndPreventTiling)
{
    struct Case {
        int width, height;
        bool preventTiling;
        int apply;
        int expected;
    };
    // This is a plain TEST without the fixture, so it saves and restores preventTiling by hand.
    const bool saved = pipelineParameterManager->preventTiling->value;
    // The expected sizes are at least 256 and are the larger side rounded up to a power of two,
    // doubled when preventTiling and apply are both set. For example, 300 gives 512, 100 and 0
    // give 256, and 1920 gives 2048, or 4096 with preventTiling and apply.
    for (const Case& c : {Case{300, 200, false, 1, 512}, Case{100, 50, false, 1, 256}, Case{1920, 1080, false, 1, 2048},
                          Case{1920, 1080, true, 1, 4096}, Case{1920, 1080, true, 0, 2048},
                          Case{3840, 2160, true, 1, 8192}, Case{0, 0, false, 1, 256}}) {
        pipelineParameterManager->preventTiling->value = c.preventTiling;
        EXPECT_EQ(convolutionSize(c.width, c.height, c.apply), c.expected)
            << c.width << " x " << c.height << " prevent tiling " << c.preventTiling << " apply " << c.apply;
    }
    pipelineParameterManager->preventTiling->value = saved;
}

TEST_F(ConvolutionTest, ACentredImpulseGivesBackThePreparedKernel)
{
    // A 200-wide base has a working size of 256, so the prepared kernel is read from the 256 x 256
    // pair.
    const uint32_t width = 200, height = 100, size = 256;
    Pixels base(width, height, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // The impulse sits at (100, 50) with 1 in every channel, including alpha.
    base.at(width / 2, height / 2) = glm::vec4(1.0f);
    auto kernel = ownTexture(blobKernel(64));
    Pixels result = convolved(base, kernel, 3, 0.4f);

    // The prepared kernel is the texture of the pair that the result did not use.
    Pixels prepared = download(getTexturePairHandler().getPair(size, size, false)->back);
    // Makes sure the pair really holds a prepared kernel of some strength before it becomes the
    // reference.
    ASSERT_GT(largestColour(prepared), 1.0f);
    const float tolerance = 2e-3f * largestColour(prepared) * 1e-5f;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The prepared kernel has its origin at texel (0, 0) and wraps around, so the result
            // at the impulse maps back to that origin. For x = 100 the lookup is prepared column
            // 0. For x = 0 the unsigned sum 0 - 100 + 256 still comes to 156, because unsigned
            // wrap-around is modular.
            glm::vec4 expected = prepared.at((x - width / 2 + size) % size, (y - height / 2 + size) % size) * 1e-5f;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(result.at(x, y)[c], expected[c], tolerance) << "(" << x << ", " << y << ") channel " << c;
            // Alpha must come out exactly 1, not as a convolved value.
            ASSERT_EQ(result.at(x, y).a, 1.0f);
        }
    }
}

TEST_F(ConvolutionTest, ConvolutionIsLinear)
{
    const uint32_t width = 120, height = 90;
    auto kernel = ownTexture(blobKernel(32));
    Pixels a = patternBase(width, height, 0, 1), b = patternBase(width, height, 0, 2), sum(width, height);
    for (size_t i = 0; i < sum.values.size(); ++i)
        sum.values[i] = glm::vec4(glm::vec3(2.0f * a.values[i] + b.values[i]), 1.0f);
    Pixels ca = convolved(a, kernel, 3), cb = convolved(b, kernel, 3), csum = convolved(sum, kernel, 3);

    // The tolerance is relative to the largest value of the combined result, so it scales with the
    // data.
    const float tolerance = 3e-3f * largestColour(csum);
    for (size_t i = 0; i < csum.values.size(); ++i) {
        glm::vec3 expected = 2.0f * glm::vec3(ca.values[i]) + glm::vec3(cb.values[i]);
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(csum.values[i][c], expected[c], tolerance) << "texel " << i << " channel " << c;
    }
}

TEST_F(ConvolutionTest, ShiftingTheBaseShiftsTheResult)
{
    const uint32_t width = 128, height = 96, margin = 20;
    // A margin of 20 keeps the moved content inside the image: columns 20 to 107 move to 27 to
    // 114, and rows 20 to 75 move to 15 to 70.
    const int dx = 7, dy = -5;
    auto kernel = ownTexture(blobKernel(32));
    Pixels base = patternBase(width, height, margin, 3), shifted(width, height, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (x >= margin && y >= margin && x < width - margin && y < height - margin)
                shifted.at(x + dx, y + dy) = base.at(x, y);
    Pixels original = convolved(base, kernel, 3), moved = convolved(shifted, kernel, 3);

    const float tolerance = 3e-3f * largestColour(original);
    // A 10-texel border is skipped. Inside it, x - dx and y - dy stay in range: x from 10 to 117
    // maps to 3 to 110, and y from 10 to 85 maps to 15 to 90.
    for (uint32_t y = 10; y < height - 10; ++y) {
        for (uint32_t x = 10; x < width - 10; ++x) {
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(moved.at(x, y)[c], original.at(x - dx, y - dy)[c], tolerance)
                    << "(" << x << ", " << y << ") channel " << c;
        }
    }
}

TEST_F(ConvolutionTest, OneChannelFillsGreenAndBlueFromRed)
{
    Pixels base = patternBase(96, 64, 8, 4);
    auto kernel = ownTexture(blobKernel(32));
    Pixels single = convolved(base, kernel, 1);
    Pixels three = convolved(base, kernel, 3);
    ASSERT_GT(largestColour(single), 0.0f);
    const float tolerance = 3e-3f * largestColour(three);
    for (size_t i = 0; i < single.values.size(); ++i) {
        // Green and blue must equal red exactly, so with one channel they are copied from red
        // rather than computed separately.
        ASSERT_EQ(single.values[i].g, single.values[i].r);
        ASSERT_EQ(single.values[i].b, single.values[i].r);
        // The red result of a one-channel run must match red from a three-channel run, within
        // tolerance.
        ASSERT_NEAR(single.values[i].r, three.values[i].r, tolerance);
    }
}

// A base and an output of exactly the working square (in the working format,
// without mip levels) are transformed where they are instead of through
// copies; they must give what copies give, here from and into 16-bit ones.
TEST_F(ConvolutionTest, ABaseAndAnOutputOfTheWorkingSquareGiveWhatCopiesGive)
{
    guiParameterManager->highBitDepth->value = true; // the working format is then floatFormat
    const VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
    // 256 is its own working size, so both textures here have exactly the working square.
    const uint32_t size = 256;
    const Pixels pattern = patternBase(size, size, 0, 6);
    auto kernel = ownTexture(blobKernel(32));
    auto base = ownTexture(pattern);
    // The same pattern is also uploaded in the half format; its values are rounded to 16 bits, and
    // the relative tolerance allows for that.
    auto halfBase = makeTextureWith(pattern, halfFormat);
    halfBase->fixTexture();
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        // A float output of the working size without mips qualifies for being transformed in
        // place.
        auto direct = ownTexture(Pixels(size, size));
        // A half-format output does not match the working format, so this run goes through copies.
        auto copied = makeTexture(size, size, false, halfFormat);
        copied->fixTexture();
        convolve(base, kernel, direct, channels, 0.3f, 0.3f, clip, 0);
        convolve(halfBase, kernel, copied, channels, 0.3f, 0.3f, clip, 0);
        Pixels a = download(direct), b = download(copied);
        ASSERT_GT(largestColour(b), 0.0f);
        const float tolerance = 2e-3f * largestColour(b);
        // All four channels are compared, alpha included.
        for (size_t i = 0; i < a.values.size(); ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(a.values[i][c], b.values[i][c], tolerance) << "texel " << i << " channel " << c;
    }
}

TEST_F(ConvolutionTest, PooledArgumentsAreReportedButStillConvolved)
{
    // The output comes straight from the pool and is never fixed, unlike the owned base.
    auto pooledOutput = getTexturePairHandler().getTexture(64, 64, false);
    auto base = ownTexture(patternBase(64, 64, 0, 5));
    auto kernel = ownTexture(blobKernel(32));
    convolve(base, kernel, pooledOutput, 3, 0.3f, 0.3f, clip, 0);
    EXPECT_TRUE(gputest::hasMessage(Error, "Convolution", "Output texture is loose, it must be fixed!"));
    EXPECT_FALSE(gputest::hasMessage(Error, "Convolution", "Base texture is loose, it must be fixed!"));
    // Even after the error report the output holds a non-zero convolution.
    EXPECT_GT(largestColour(download(pooledOutput)), 0.0f);
}

// A working size above 4096 cannot be transformed: it is reported once,
// nothing of that size is allocated or dispatched, and the output is cleared.
TEST_F(ConvolutionTest, AWorkingSizeAbove4096IsRefusedAndClearsTheOutput)
{
    // With tiling prevention on, a base 2049 wide is pushed past 4096, as the size cases suggest.
    pipelineParameterManager->preventTiling->value = true;
    // The output is filled with 0.5 first, so the later check sees that it was cleared rather than
    // left unchanged.
    auto output = ownTexture(Pixels(64, 32, glm::vec4(0.5f)));
    auto base = ownTexture(Pixels(2049, 4, glm::vec4(1.0f)));
    // The collection count is read before the call; an unchanged count afterwards shows that
    // nothing of the refused size was allocated.
    const size_t collections = getConvolutionCollectionHandler().collectionCount();
    auto kernel = ownTexture(blobKernel(16));
    convolve(base, kernel, output, 3, 0.3f, 0.3f, clip, 1);

    const std::string text =
        "You can not render with a quality this high! reduce resolution, precision or disable tiling prevention.";
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "Glimmerdrome Rendering", text));
    // Exactly one message in total is expected, so the refusal is reported once and not repeated.
    EXPECT_EQ(messageCount(), 1u);
    EXPECT_EQ(getConvolutionCollectionHandler().collectionCount(), collections);
    for (const glm::vec4& value : download(output).values)
        ASSERT_EQ(value, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace
