/*
 * Table tests for the free helpers of gpu/TextureFormat.h: mip level counts from a size and the
 * mipmapped flag, and, per format, bytes per pixel, working-format status, file extension and
 * whole-image byte counts.
 */
#include <gtest/gtest.h>

#include "gpu/TextureFormat.h"

TEST(TextureFormat, MipLevelsFollowTheLongerSide)
{
    struct Case {
        uint32_t width, height;
        bool mipmapped;
        uint32_t levels;
    } cases[] = {
        {1920, 1080, true, 11}, {4096, 4096, true, 13}, {100, 100, true, 7}, {4096, 1024, true, 13},
        {1024, 4096, true, 13}, {1, 1, true, 1},       {2, 1, true, 2},     {1920, 1080, false, 1},
        {0, 0, true, 1},
    };
    // The count follows the longer side. 1920 x 1080 gives floor(log2 1920) + 1 = 11, and 100 x
    // 100 gives 7. An unmipmapped texture and the empty 0 x 0 both get 1.
    for (const Case& c : cases)
        EXPECT_EQ(mipLevelCount(c.width, c.height, c.mipmapped), c.levels) << c.width << " x " << c.height;
}

TEST(TextureFormat, BytesAndExtensionsPerFormat)
{
    struct Case {
        VkFormat format;
        uint32_t bytes;
        const char* extension;
    } cases[] = {
        {VK_FORMAT_R8G8B8A8_UNORM, 4, ".png"},
        {VK_FORMAT_R16G16B16A16_UNORM, 8, ""},
        {VK_FORMAT_R16G16B16A16_SFLOAT, 8, ".hdr"},
        {VK_FORMAT_R32G32B32A32_SFLOAT, 16, ".hdr"},
        {VK_FORMAT_R8G8B8A8_SRGB, 0, ""},
        {VK_FORMAT_UNDEFINED, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytesPerPixel(c.format), c.bytes) << c.format;
        EXPECT_EQ(isWorkingFormat(c.format), c.bytes != 0) << c.format;
        EXPECT_EQ(fileExtensionForFormat(c.format), c.extension) << c.format;
    }
    EXPECT_EQ(imageByteCount(100, 100, VK_FORMAT_R32G32B32A32_SFLOAT), 160000u);
    EXPECT_EQ(imageByteCount(100, 100, VK_FORMAT_R8G8B8A8_UNORM), 40000u);
    // A 4096 x 4096 float image passes 32 bits.
    EXPECT_EQ(imageByteCount(4096, 4096, VK_FORMAT_R32G32B32A32_SFLOAT), 268435456u);
    // 65536 x 65536 x 16 bytes is 2^36, so the count has to be carried in 64 bits.
    EXPECT_EQ(imageByteCount(65536, 65536, VK_FORMAT_R32G32B32A32_SFLOAT), 68719476736ull);
}
