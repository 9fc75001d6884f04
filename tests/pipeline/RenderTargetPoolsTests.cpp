// The pair pool and the convolution pool: which texture each request hands
// out, when the pools are emptied, and what they report.

#include "support/GpuTestEnvironment.h"

#include "core/AppState.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/RenderTargetPools.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts non-overlapping matches, because each search restarts just past the end of the previous
// match: "aaaa" holds "aa" twice, not three times. The tests use it to require that a console
// message appears exactly once.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Debug messages only reach the console, and only while the console flag is on.
class DebugConsoleCapture {
public:
    // Saves the console flag before switching it on, then starts gtest's stdout capture. Only
    // output printed after construction is caught.
    DebugConsoleCapture() : previous(getAppState().debugConsole)
    {
        getAppState().debugConsole = true;
        testing::internal::CaptureStdout();
    }
    // Restores the flag and stops the capture even when a test leaves early through a failed
    // ASSERT. Once finish has run, finished is set, so the capture is never fetched twice.
    ~DebugConsoleCapture()
    {
        if (!finished)
            finish();
    }
    std::string finish()
    {
        finished = true;
        getAppState().debugConsole = previous;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool previous;
    bool finished = false;
};

// The tests below change the project resolution and the bit depth to force the pools to empty.
// This fixture writes both back before the GPU environment's own TearDown.
class RenderTargetPoolsTest : public gputest::GpuTest {
protected:
    void TearDown() override
    {
        pipelineParameterManager->projectResolution->value = savedResolution;
        guiParameterManager->highBitDepth->value = savedHighBitDepth;
        gputest::GpuTest::TearDown();
    }

    // Default member initialisers run when gtest builds the fixture object, before SetUp. They
    // therefore hold the values each test starts with.
    LinkedPair<int> savedResolution = pipelineParameterManager->projectResolution->value;
    bool savedHighBitDepth = guiParameterManager->highBitDepth->value;
};

// The format is read from the flag at each call, not kept: flipping the flag changes the very next
// result between 32-bit and 16-bit float RGBA.
TEST_F(RenderTargetPoolsTest, PreferredFormatFollowsHighBitDepthAtEveryCall)
{
    guiParameterManager->highBitDepth->value = true;
    EXPECT_EQ(preferredFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);
    guiParameterManager->highBitDepth->value = false;
    EXPECT_EQ(preferredFormat(), VK_FORMAT_R16G16B16A16_SFLOAT);
}

// Cases: 0 and 1 both give the floor of 2, exact powers stay as they are, and one past a power
// doubles (257 gives 512, 1025 gives 2048). 1920 gives 2048, and 2^30 must come back unchanged at
// the top of the int range.
TEST(NextPowerOfTwoTest, RoundsUpToAPowerOfTwoOfAtLeastTwo)
{
    struct Case {
        unsigned n;
        int expected;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{256, 256}, Case{257, 512},
                          Case{1024, 1024}, Case{1025, 2048}, Case{1920, 2048}, Case{1u << 30, 1 << 30}})
        EXPECT_EQ(nextPowerOfTwo(c.n), c.expected) << "n = " << c.n;
}

// One (width, height, mip) key maps to one pair, and successive requests hand out its two textures
// in turn, so the third request returns the first texture again. getTextureLike on the first
// texture then yields the second.
TEST_F(RenderTargetPoolsTest, RequestsOfOneKeyAlternateBetweenTheTexturesOfOnePair)
{
    auto& pool = getTexturePairHandler();
    auto first = pool.getTexture(72, 40, false);
    auto second = pool.getTexture(72, 40, false);
    auto third = pool.getTexture(72, 40, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(third, first);
    EXPECT_EQ(pool.getTextureLike(first, false), second);

    // Both textures have the requested size, the current preferred format and a single level
    // because no mips were asked for. Neither is loose.
    for (const auto& texture : {first, second}) {
        EXPECT_FALSE(texture->isLoose());
        EXPECT_EQ(texture->getWidth(), 72u);
        EXPECT_EQ(texture->getHeight(), 40u);
        EXPECT_EQ(texture->getFormat(), preferredFormat());
        EXPECT_EQ(texture->getMipLevels(), 1u);
        EXPECT_TRUE(pool.isPooledTexture(texture));
    }
    // Tags stay with the texture whichever role it plays.
    auto pair = pool.getPair(72, 40, false);
    // The tags differ, and either order is accepted: the front and back roles swap as the pair
    // alternates, while each tag stays with its texture.
    EXPECT_NE(pair->front->getTag(), pair->back->getTag());
    for (const auto& texture : {pair->front, pair->back})
        EXPECT_TRUE(texture->getTag() == "Render Pair - Front" || texture->getTag() == "Render Pair - Back");
}

// Width, height and the mip flag are each part of the key, so changing any one gives a new pair.
// Repeating the plain key returns the same pair object, and the mipmapped pair has more than one
// level.
TEST_F(RenderTargetPoolsTest, KeysDifferingInSizeOrMipStateGetPairsOfTheirOwn)
{
    auto& pool = getTexturePairHandler();
    auto plain = pool.getPair(48, 48, false);
    auto mipmapped = pool.getPair(48, 48, true);
    auto wider = pool.getPair(64, 48, false);
    auto taller = pool.getPair(48, 64, false);
    EXPECT_NE(plain, mipmapped);
    EXPECT_NE(plain, wider);
    EXPECT_NE(plain, taller);
    EXPECT_EQ(pool.getPair(48, 48, false), plain);
    EXPECT_GT(mipmapped->front->getMipLevels(), 1u);
    EXPECT_TRUE(mipmapped->mipmapped);
}

// Membership is by identity, not by matching size or format. A texture of the convolution pool and
// a separately made 32 x 32 texture of the preferred format both give false, and so does null.
TEST_F(RenderTargetPoolsTest, OnlyTexturesOfThePairPoolCountAsPooled)
{
    auto& pool = getTexturePairHandler();
    auto pair = pool.getPair(32, 32, false);
    EXPECT_TRUE(pool.isPooledTexture(pair->front));
    EXPECT_TRUE(pool.isPooledTexture(pair->back));
    auto collection = getConvolutionCollectionHandler().getCollection(256);
    EXPECT_FALSE(pool.isPooledTexture(collection->baseReal));
    // Same size, but a texture of its own.
    auto own = makeTexture(32, 32, false, preferredFormat());
    own->fixTexture();
    EXPECT_FALSE(pool.isPooledTexture(own));
    EXPECT_FALSE(pool.isPooledTexture(nullptr));
}

// A resolution change does not empty the pools at once; each pool clears on its next request.
// Traced here: one clearing message, one new 40 x 40 pair (the second request reuses it) and one
// new 256 collection. The old texture is no longer pooled, and each pool ends with exactly one
// entry.
TEST_F(RenderTargetPoolsTest, AResolutionChangeEmptiesBothPoolsOnTheirNextRequest)
{
    auto& pool = getTexturePairHandler();
    auto before = pool.getTexture(40, 40, false);
    auto collectionBefore = getConvolutionCollectionHandler().getCollection(256);

    auto& resolution = pipelineParameterManager->projectResolution->value;
    // Only the width moves, by 2, keeping the height and the link flag. That is enough for the
    // pools to see a different resolution.
    resolution = LinkedPair<int>(resolution.first + 2, resolution.second, resolution.connected);

    // Capture starts after the change and before the first request, so the messages printed while
    // clearing and re-creating land in it.
    DebugConsoleCapture capture;
    auto after = pool.getTexture(40, 40, false);
    pool.getTexture(40, 40, false);
    auto collectionAfter = getConvolutionCollectionHandler().getCollection(256);
    std::string console = capture.finish();

    EXPECT_EQ(occurrences(console, "Project Resolution changed, clearing all texture pairs"), 1u) << console;
    EXPECT_EQ(occurrences(console, "Creating new TextureRenderPair with width: 40 and height: 40"), 1u) << console;
    EXPECT_EQ(occurrences(console, "Creating new ConvolutionTextureCollection with size: 256"), 1u) << console;
    EXPECT_FALSE(pool.isPooledTexture(before));
    EXPECT_TRUE(pool.isPooledTexture(after));
    EXPECT_NE(collectionAfter, collectionBefore);
    EXPECT_EQ(pool.pairCount(), 1u);
    EXPECT_EQ(getConvolutionCollectionHandler().collectionCount(), 1u);
}

// A bit-depth flip clears the pair pool, but the convolution collection stays the same object. Its
// textures are R32G32B32A32 whatever the preferred format is.
TEST_F(RenderTargetPoolsTest, AFormatChangeEmptiesOnlyThePairPool)
{
    auto& pool = getTexturePairHandler();
    const bool high = guiParameterManager->highBitDepth->value;
    auto before = pool.getTexture(24, 24, false);
    auto collection = getConvolutionCollectionHandler().getCollection(256);

    guiParameterManager->highBitDepth->value = !high;
    DebugConsoleCapture capture;
    auto after = pool.getTexture(24, 24, false);
    std::string console = capture.finish();

    EXPECT_EQ(occurrences(console, " Prefered Format changed, clearing all texture pairs"), 1u) << console;
    EXPECT_EQ(occurrences(console, "Project Resolution changed"), 0u) << console;
    EXPECT_FALSE(pool.isPooledTexture(before));
    // The new texture takes the flipped format: if high bit depth was on before, it is now 16-bit,
    // and the reverse.
    EXPECT_EQ(after->getFormat(), high ? VK_FORMAT_R16G16B16A16_SFLOAT : VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_EQ(getConvolutionCollectionHandler().getCollection(256), collection);
}

// Collections are cached by size: the same size returns the same object and another size a new
// one. Each collection holds four square, single-level, fixed 32-bit float textures, tagged in the
// order base real, base imaginary, kernel real, kernel imaginary.
TEST_F(RenderTargetPoolsTest, CollectionsAreFourFixedFloatSquaresPerSize)
{
    auto& handler = getConvolutionCollectionHandler();
    auto collection = handler.getCollection(256);
    EXPECT_EQ(handler.getCollection(256), collection);
    EXPECT_NE(handler.getCollection(512), collection);
    EXPECT_EQ(collection->size, 256);

    const char* tags[] = {"Convolution Textures - Base Real", "Convolution Textures - Base Imaginary",
                          "Convolution Textures - Kernel Real", "Convolution Textures - Kernel Imaginary"};
    // index walks tags in the same order as the initializer list below, so each texture is matched
    // with its own tag.
    int index = 0;
    for (const auto& texture :
         {collection->baseReal, collection->baseImaginary, collection->kernelReal, collection->kernelImaginary}) {
        EXPECT_EQ(texture->getWidth(), 256u);
        EXPECT_EQ(texture->getHeight(), 256u);
        EXPECT_EQ(texture->getMipLevels(), 1u);
        EXPECT_EQ(texture->getFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);
        EXPECT_FALSE(texture->isLoose());
        EXPECT_EQ(texture->getTag(), tags[index++]);
    }
}

} // namespace
