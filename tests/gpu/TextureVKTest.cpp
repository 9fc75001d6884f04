/*
 * Checks how TextureVK behaves on the device: ids, refusal of unsupported formats and sizes, mip
 * level counts and mip contents, byte sizes per format, native upload and read-back, the recreate
 * helpers, sampler settings and the list of live textures. Textures come from makeTexture. Data
 * goes in through setDataNative, and single mip levels come back through readLevel, which copies
 * into a host-visible buffer of its own. Building a mip chain leaves command buffers held by
 * CommandBufferVK. Tests call CommandBufferVK::cleanup before reading levels back, and the fixture
 * calls it again on teardown.
 */
#include "support/GpuTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "gpu/BufferVK.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/MessageCapture.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/TextureFormat.h"
#include "gpu/TextureVK.h"
#include "gpu/ToolsVK.h"
#include "gpu/VulkanContext.h"
#include "shaders/EmbeddedShaders.h"

using gputest::GpuTest;

namespace {

constexpr VkFormat rgba8 = VK_FORMAT_R8G8B8A8_UNORM;
constexpr VkFormat rgba16 = VK_FORMAT_R16G16B16A16_UNORM;
constexpr VkFormat rgba16f = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat rgba32f = VK_FORMAT_R32G32B32A32_SFLOAT;

// Random bytes that are finite values in every working format: the top bits
// of each float or half are kept clear of an all-ones exponent.
std::vector<std::byte> randomImage(const TextureVK& texture, uint32_t seed)
{
    std::mt19937 random(seed);
    // Sized for the whole texture as getNumberOfBytes reports it, so one call fills exactly what
    // setDataNative expects.
    std::vector<std::byte> bytes(texture.getNumberOfBytes());
    for (std::byte& b : bytes)
        b = static_cast<std::byte>(random() & 0xff);
    // Element width in bytes: 4 for 32-bit floats, 2 for halves, 0 for integer formats, which need
    // no masking. The loop then visits the last byte of each element, which holds the sign and top
    // exponent bits in little-endian order. Masking with 0x3f clears the sign and the top exponent
    // bit, so the exponent can never be all ones and every value is a finite positive number.
    const size_t value = texture.getFormat() == rgba32f ? 4 : texture.getFormat() == rgba16f ? 2 : 0;
    if (value != 0)
        for (size_t i = value - 1; i < bytes.size(); i += value)
            bytes[i] &= std::byte{0x3f};
    return bytes;
}

// Copies one mip level out through a buffer of our own.
std::vector<std::byte> readLevel(TextureVK& texture, uint32_t level)
{
    // Mip dimensions halve per level and clamp at 1. For example, 256 x 64 at level 7 gives 2 x 0,
    // which becomes 2 x 1.
    const uint32_t w = std::max(1u, texture.getWidth() >> level);
    const uint32_t h = std::max(1u, texture.getHeight() >> level);
    const VkDeviceSize size = imageByteCount(w, h, texture.getFormat());
    BufferVK buffer(VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, size, nullptr);
    VkCommandBuffer commands = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    // One mip level and one array layer, so the layout changes touch only the level being read.
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, level, 1, 0, 1};
    // The texture is expected to sit in GENERAL layout. It is moved to TRANSFER_SRC for the copy
    // and moved back afterwards, so later uploads and reads find it as before.
    texture.setLayout(commands, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, range);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
    region.imageExtent = {w, h, 1};
    vkCmdCopyImageToBuffer(commands, texture.getImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.getBuffer(), 1,
                           &region);
    texture.setLayout(commands, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, range);
    // Makes the transfer's writes to the buffer visible to the host before the mapped memory is
    // read.
    VkMemoryBarrier hostRead{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                             VK_ACCESS_HOST_READ_BIT};
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &hostRead, 0,
                         nullptr, 0, nullptr);
    ToolsVK::finishAndExecuteCommandBuffer(commands);
    EXPECT_EQ(buffer.map(), VK_SUCCESS);
    const auto* data = static_cast<const std::byte*>(buffer.getMappedData());
    // Copies the bytes out while the buffer is still mapped, because the pointer is not used after
    // unmap.
    std::vector<std::byte> bytes(data, data + size);
    buffer.unmap();
    return bytes;
}

class TextureVKTest : public GpuTest {
protected:
    void TearDown() override
    {
        // Mip chains are submitted without waiting; release them before the
        // textures they use go.
        CommandBufferVK::cleanup();
        // Runs only after the kept-alive command buffers are gone, so the base teardown does not
        // meet them.
        GpuTest::TearDown();
    }
};

} // namespace

// Runs alone in a process of its own (see CMakeLists.txt): there the first
// texture, shader module and storage buffer all get id 1.
TEST_F(TextureVKTest, FirstIdsOfAProcessAreOne)
{
    // Skipped unless the environment variable is set, since any object made earlier in the process
    // would move the first ids.
    if (std::getenv("GLIMMERDROME_FRESH_PROCESS") == nullptr)
        GTEST_SKIP() << "needs a process in which nothing was made before";
    // Textures, shader modules and storage buffers are each expected to count from 1 separately.
    auto texture = makeTexture(8, 8, false, rgba8);
    EXPECT_EQ(texture->getId(), 1);
    ShaderModuleVK module(shaders::copyFrag);
    EXPECT_EQ(module.getId(), 1);
    auto storage = std::make_shared<ShaderStorageBufferVK>(nullptr, 16);
    EXPECT_EQ(storage->getId(), 1);
}

TEST_F(TextureVKTest, IdsGrowByOneAndFailedTexturesTakeOneToo)
{
    MessageCapture capture;
    auto a = makeTexture(16, 16, false, rgba8);
    // Created with an unsupported format, so it fails, yet it still takes the id between a and b.
    auto failed = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_SRGB);
    auto b = makeTexture(16, 16, true, rgba32f);
    EXPECT_EQ(failed->getId(), a->getId() + 1);
    EXPECT_EQ(b->getId(), a->getId() + 2);
    EXPECT_FALSE(a->isFailed());
    EXPECT_FALSE(b->isFailed());
    EXPECT_TRUE(failed->isFailed());
    EXPECT_TRUE(capture.has(ErrorPopup, "TextureVK::generalSetup()", "Unsupported format: 43"));
    // Replacing a texture never hands out an id again.
    int before = b->getId();
    b.reset();
    // c follows directly on b's id even though b has already been destroyed.
    auto c = makeTexture(16, 16, true, rgba32f);
    EXPECT_EQ(c->getId(), before + 1);

    // Defaults of a fresh texture: no tag, loose (recreatable), and the file name "output.png".
    EXPECT_EQ(a->getTag(), "no tag");
    EXPECT_TRUE(a->isLoose());
    EXPECT_EQ(a->getFileName(), "output.png");
    EXPECT_TRUE(capture.hasDebug("TextureVK", "Empty Texture created, width: 16, height: 16"));
    EXPECT_TRUE(capture.hasDebug("TextureVK", "Texture destroyed."));
}

TEST_F(TextureVKTest, SizesThatCannotBeMadeAreRefused)
{
    MessageCapture capture;
    // A zero width, a zero height and an oversized width must each be refused.
    for (auto [w, h] : {std::pair{0u, 16u}, std::pair{16u, 0u}, std::pair{100000u, 4u}}) {
        auto texture = makeTexture(w, h, false, rgba8);
        EXPECT_TRUE(texture->isFailed()) << w << " x " << h;
        // A refused size leaves no VkImage behind.
        EXPECT_EQ(texture->getImage(), VK_NULL_HANDLE);
    }
    EXPECT_TRUE(capture.has(ErrorPopup, "TextureVK::generalSetup()", "Unsupported texture size: 0 x 16"));
}

TEST_F(TextureVKTest, MipChainsCoverEveryLevel)
{
    auto hd = makeTexture(1920, 1080, true, rgba8);
    // A full chain has floor(log2(max side)) + 1 levels: log2(1920) rounds down to 10, giving 11.
    // The sampler's maxLod equals that level count.
    EXPECT_EQ(hd->getMipLevels(), 11u);
    EXPECT_EQ(hd->getSamplerCreateInfo().maxLod, 11.0f);
    hd.reset();

    // A constant colour stays that colour down to the last level; the last
    // three levels of a 4:1 texture are 4 x 1, 2 x 1 and 1 x 1.
    auto wide = makeTexture(256, 64, true, rgba8);
    // 256 is 2^8, so 8 + 1 = 9 levels.
    ASSERT_EQ(wide->getMipLevels(), 9u);
    std::vector<uint8_t> pixels(256 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 200;
        pixels[i + 1] = 100;
        pixels[i + 2] = 50;
        pixels[i + 3] = 255;
    }
    ASSERT_TRUE(wide->setDataNative(pixels.data(), pixels.size()));
    // Releases the command buffers kept alive by the mip build before reading levels back.
    CommandBufferVK::cleanup();
    // Level 1 is 128 x 32. Levels 6, 7 and 8 are 4 x 1, 2 x 1 and 1 x 1, where one side has
    // already clamped at 1.
    for (uint32_t level : {1u, 6u, 7u, 8u}) {
        std::vector<std::byte> bytes = readLevel(*wide, level);
        ASSERT_EQ(bytes.size(), (std::max(1u, 256u >> level)) * (std::max(1u, 64u >> level)) * 4) << level;
        for (size_t i = 0; i < bytes.size(); i += 4) {
            // Only red and blue are compared, against 200 and 50.
            EXPECT_EQ(std::to_integer<int>(bytes[i]), 200) << "level " << level;
            EXPECT_EQ(std::to_integer<int>(bytes[i + 2]), 50) << "level " << level;
        }
    }

    // Two pixels of 0 and 200 average to about 100 one level down.
    auto pair = makeTexture(2, 1, true, rgba8);
    // 2 x 1 gives log2(2) + 1 = 2 levels.
    ASSERT_EQ(pair->getMipLevels(), 2u);
    uint8_t two[8] = {0, 0, 0, 255, 200, 200, 200, 255};
    ASSERT_TRUE(pair->setDataNative(two, sizeof(two)));
    CommandBufferVK::cleanup();
    std::vector<std::byte> last = readLevel(*pair, 1);
    // Allows one step either way for rounding in the filter.
    EXPECT_NEAR(std::to_integer<int>(last[0]), 100, 1);
}

TEST_F(TextureVKTest, OneByOneHasNoChainToBuild)
{
    MessageCapture capture;
    auto dot = makeTexture(1, 1, true, rgba8);
    EXPECT_EQ(dot->getMipLevels(), 1u);
    // With a single level, maxLod is 1.0, matching the level count as in the 1920 x 1080 case.
    EXPECT_EQ(dot->getSamplerCreateInfo().maxLod, 1.0f);
    dot->buildMipmaps();
    EXPECT_TRUE(capture.has(Error, "TextureVK::buildMipmaps", "Texture image has less than 2 mip levels, cant build mipmaps!"));
    // No chain was built, so no command buffer is left waiting for cleanup.
    EXPECT_EQ(CommandBufferVK::keepAliveCount(), 0u);
}

TEST_F(TextureVKTest, ByteSizesFollowTheFormat)
{
    MessageCapture capture;
    struct Case {
        VkFormat format;
        uint64_t bytes;
        const char* extension;
    } cases[] = {{rgba8, 40000, ".png"}, {rgba16, 80000, ""}, {rgba16f, 80000, ".hdr"}, {rgba32f, 160000, ".hdr"}};
    for (const Case& c : cases) {
        auto texture = makeTexture(100, 100, false, c.format);
        EXPECT_EQ(texture->getNumberOfBytes(), c.bytes) << c.format;
        EXPECT_EQ(texture->getNumberOfValues(), 40000u);
        EXPECT_EQ(texture->formatToFileExtension(), c.extension) << c.format;
    }
    EXPECT_TRUE(capture.has(ErrorPopup, "TextureVK::formatToFileExtension()", "Unsupported format: 91"));
    auto wide = makeTexture(300, 100, false, rgba8);
    // 300 / 100 = 3.
    EXPECT_FLOAT_EQ(wide->getAspectRatio(), 3.0f);
}

TEST_F(TextureVKTest, NativeTransfersRoundTripInEveryFormat)
{
    MessageCapture capture;
    uint32_t seed = 1;
    for (VkFormat format : {rgba8, rgba16, rgba16f, rgba32f}) {
        for (bool mipmapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << (mipmapped ? " mipmapped" : ""));
            // Uses an odd 61 x 37 size in every format, with and without mips.
            auto texture = makeTexture(61, 37, mipmapped, format);
            ASSERT_FALSE(texture->isFailed());
            // No staging buffer exists until the first upload.
            EXPECT_FALSE(texture->hasStagingBuffer());
            const int64_t made = texture->getCreationTime();
            std::vector<std::byte> sent = randomImage(*texture, seed++);
            ASSERT_TRUE(texture->setDataNative(sent.data(), sent.size()));
            // The creation time after an upload is not earlier than before it.
            EXPECT_GE(texture->getCreationTime(), made);
            const VkBuffer staging = texture->getStagingBuffer();
            EXPECT_NE(staging, VK_NULL_HANDLE);

            std::vector<std::byte> received(sent.size());
            ASSERT_TRUE(texture->getDataNative(received.data(), received.size()));
            // Compared byte for byte. randomImage keeps float channels finite so the bytes can be
            // compared exactly.
            EXPECT_EQ(received, sent);
            // The staging buffer is made once and kept.
            EXPECT_EQ(texture->getStagingBuffer(), staging);
        }
    }
    // On failure, prints whatever messages were stored.
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();
}

TEST_F(TextureVKTest, NativeTransfersRefuseBuffersThatDoNotFit)
{
    MessageCapture capture;
    // 32 x 16 pixels x 4 channels x 4 bytes = 8192 bytes. The short buffers below are 8191 and
    // 4096 bytes.
    auto texture = makeTexture(32, 16, false, rgba32f);
    std::vector<std::byte> original = randomImage(*texture, 7);
    ASSERT_TRUE(texture->setDataNative(original.data(), original.size()));

    // An upload from a buffer one byte short reads nothing and changes nothing.
    std::vector<std::byte> shortData(original.size() - 1, std::byte{0x11});
    EXPECT_FALSE(texture->setDataNative(shortData.data(), shortData.size()));
    EXPECT_TRUE(capture.has(Error, "TextureVK::setDataNative()", "Data of 8191 bytes is too small for the texture's 8192 bytes!"));

    // A read-back into a short buffer writes nothing.
    std::vector<std::byte> shortDestination(original.size() / 2, std::byte{0x5a});
    EXPECT_FALSE(texture->getDataNative(shortDestination.data(), shortDestination.size()));
    EXPECT_TRUE(capture.has(Error, "TextureVK::getDataNative()", "Destination of 4096 bytes is too small"));
    // The refused read-back left every byte at its fill value.
    for (std::byte b : shortDestination)
        ASSERT_EQ(b, std::byte{0x5a});

    EXPECT_FALSE(texture->setDataNative(nullptr, original.size()));
    EXPECT_FALSE(texture->getDataNative(nullptr, original.size()));
    EXPECT_TRUE(capture.has(Error, "TextureVK::setDataNative()", "Given pointer is a nullptr!"));
    EXPECT_TRUE(capture.has(Error, "TextureVK::getDataNative()", "Given pointer is a nullptr!"));

    // After all the refused calls, the first upload still reads back unchanged.
    std::vector<std::byte> received(original.size());
    ASSERT_TRUE(texture->getDataNative(received.data(), received.size()));
    EXPECT_EQ(received, original);

    // A failed texture has no image to transfer.
    auto failed = makeTexture(32, 16, false, VK_FORMAT_R8_UNORM);
    EXPECT_FALSE(failed->setDataNative(original.data(), original.size()));
    EXPECT_FALSE(failed->getDataNative(received.data(), received.size()));
    // A failed upload does not create a staging buffer.
    EXPECT_FALSE(failed->hasStagingBuffer());
    EXPECT_TRUE(capture.has(Error, "TextureVK::setDataNative()", "Texture is failed"));
}

TEST_F(TextureVKTest, RecreateRules)
{
    MessageCapture capture;
    const std::string mismatch = "Recreating texture with width: ";

    // A null reference gets a new texture tagged as made here.
    std::shared_ptr<TextureVK> texture;
    // An empty reference is filled with a new texture tagged "Fixed Texture".
    TextureVK::recreateAtMismatch(texture, 64, 32, false, rgba32f);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getTag(), "Fixed Texture");
    EXPECT_EQ(texture->getWidth(), 64u);
    EXPECT_TRUE(capture.hasDebug("Texture Mismatch", mismatch + "64 and height: 32"));

    // Same size, format and mip state: nothing happens, nothing is said.
    capture.reset();
    TextureVK* same = texture.get();
    // A match in size, format and mip state keeps the same object and logs no mismatch.
    TextureVK::recreateAtMismatch(texture, 64, 32, false, rgba32f);
    EXPECT_EQ(texture.get(), same);
    EXPECT_EQ(capture.countDebug("Texture Mismatch", mismatch), 0);

    // A mipmapped request replaces a texture of one level; the old one dies
    // with its last owner.
    TextureVK::recreateAtMismatch(texture, 64, 32, true, rgba32f);
    EXPECT_NE(texture.get(), same);
    // 64 x 32 gives log2(64) + 1 = 7 levels.
    EXPECT_EQ(texture->getMipLevels(), 7u);
    EXPECT_TRUE(capture.hasDebug("TextureVK", "Texture destroyed."));
    const int mipmappedId = texture->getId();

    // Another format replaces it too, with a new id.
    TextureVK::recreateAtMismatch(texture, 64, 32, true, rgba16f);
    EXPECT_EQ(texture->getFormat(), rgba16f);
    // The replacement gets a higher id than the texture it replaced.
    EXPECT_GT(texture->getId(), mipmappedId);

    // A 1 x 1 texture has one level, which never counts as mipmapped.
    std::shared_ptr<TextureVK> dot;
    TextureVK::recreateAtMismatch(dot, 1, 1, true, rgba8);
    TextureVK* firstDot = dot.get();
    // The first 1 x 1 texture has one level, so it never matches a mipmapped request, and each
    // call replaces it.
    TextureVK::recreateAtMismatch(dot, 1, 1, true, rgba8);
    EXPECT_NE(dot.get(), firstDot);

    // A texture that cannot be made leaves the reference as it was.
    TextureVK* kept = texture.get();
    // Width 0 cannot be made, so the existing texture stays in the reference.
    TextureVK::recreateAtMismatch(texture, 0, 32, false, rgba8);
    EXPECT_EQ(texture.get(), kept);

    // The size of a model texture.
    auto model = makeTexture(40, 24, false, rgba8);
    // Takes its width and height from the model texture, here 40 x 24.
    TextureVK::recreateAtTextureSize(texture, model, false, rgba8);
    EXPECT_EQ(texture->getWidth(), 40u);
    EXPECT_EQ(texture->getHeight(), 24u);

    // A fixed texture is refused, even at its own size and format.
    capture.reset();
    // Fixing clears the loose flag, and recreation is refused from then on.
    texture->fixTexture();
    EXPECT_FALSE(texture->isLoose());
    kept = texture.get();
    // Both calls are refused: the first matches the texture exactly, the second differs in width.
    // Neither logs a mismatch.
    TextureVK::recreateAtMismatch(texture, 40, 24, false, rgba8);
    TextureVK::recreateAtMismatch(texture, 80, 24, false, rgba8);
    EXPECT_EQ(texture.get(), kept);
    EXPECT_TRUE(capture.has(ErrorPopup, "TextureVK::recreateAtMismatch()", "Texture may not be recreated!"));
    EXPECT_EQ(capture.countDebug("Texture Mismatch", mismatch), 0);
}

TEST_F(TextureVKTest, RecreateAtProjectResolution)
{
    std::shared_ptr<TextureVK> texture;
    // An empty reference is filled at the given 320 x 200.
    TextureVK::recreateAtProjectResolution(texture, 320, 200, false, rgba8);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getWidth(), 320u);
    EXPECT_EQ(texture->getHeight(), 200u);
}

TEST_F(TextureVKTest, SamplerRepeatIsMadeOnce)
{
    auto texture = makeTexture(32, 32, false, rgba8);
    EXPECT_EQ(texture->getSamplerCreateInfo().addressModeU, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    // Switches the U and W address modes to repeat and installs a new sampler in the descriptor
    // info.
    texture->sampleRepeat();
    const VkSampler repeating = texture->getDescriptorImageInfo()->sampler;
    EXPECT_NE(repeating, VK_NULL_HANDLE);
    EXPECT_EQ(texture->getSamplerCreateInfo().addressModeU, VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(texture->getSamplerCreateInfo().addressModeW, VK_SAMPLER_ADDRESS_MODE_REPEAT);
    // A second call keeps the same sampler handle.
    texture->sampleRepeat();
    EXPECT_EQ(texture->getDescriptorImageInfo()->sampler, repeating);
}

TEST(SamplerAnisotropy, OnlyWhenEnabledAndWithinTheLimit)
{
    struct Case {
        bool feature;
        float limit;
        VkBool32 enable;
        float maxAnisotropy;
    } cases[] = {
        {false, 16.0f, VK_FALSE, 1.0f}, {true, 16.0f, VK_TRUE, 16.0f}, {true, 64.0f, VK_TRUE, 16.0f},
        {true, 4.0f, VK_TRUE, 4.0f},    {true, 1.0f, VK_FALSE, 1.0f},  {true, 0.0f, VK_FALSE, 1.0f},
    };
    for (const Case& c : cases) {
        SamplerAnisotropy chosen = chooseSamplerAnisotropy(c.feature, c.limit);
        EXPECT_EQ(chosen.enable, c.enable) << c.feature << " " << c.limit;
        EXPECT_EQ(chosen.maxAnisotropy, c.maxAnisotropy) << c.feature << " " << c.limit;
    }
}

TEST_F(TextureVKTest, SamplerFollowsTheDevice)
{
    VkPhysicalDeviceFeatures features{};
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceFeatures(getPhysicalDevice(), &features);
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    // A CPU device's anisotropic filter blurs textures drawn at their own size.
    SamplerAnisotropy expected = chooseSamplerAnisotropy(
        features.samplerAnisotropy == VK_TRUE && properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU,
        properties.limits.maxSamplerAnisotropy);
    auto texture = makeTexture(32, 32, true, rgba8);
    EXPECT_EQ(texture->getSamplerCreateInfo().anisotropyEnable, expected.enable);
    EXPECT_EQ(texture->getSamplerCreateInfo().maxAnisotropy, expected.maxAnisotropy);
    // The chosen value must stay within the device's limit.
    EXPECT_LE(texture->getSamplerCreateInfo().maxAnisotropy, properties.limits.maxSamplerAnisotropy);
}

TEST_F(TextureVKTest, LiveTexturesListTheLivingOnly)
{
    // Counts are taken relative to textures already alive, such as ones from other tests.
    const size_t before = getLiveTextures().size();
    auto a = makeTexture(8, 8, false, rgba8);
    auto failed = makeTexture(8, 8, false, VK_FORMAT_D32_SFLOAT);
    auto b = makeTexture(8, 8, false, rgba8);
    // The failed texture is counted too, and entries appear in creation order.
    ASSERT_EQ(getLiveTextures().size(), before + 3);
    EXPECT_EQ(getLiveTextures()[before], a.get());
    EXPECT_EQ(getLiveTextures()[before + 2], b.get());
    a.reset();
    // Destroying a texture removes it from the list.
    EXPECT_EQ(getLiveTextures().size(), before + 2);
    // The remaining texture appears exactly once.
    EXPECT_EQ(std::count(getLiveTextures().begin(), getLiveTextures().end(), b.get()), 1);
}
