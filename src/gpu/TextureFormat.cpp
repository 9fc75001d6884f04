/*
 * Maps the four working RGBA formats to their pixel sizes and file extensions, and derives mip
 * level counts and byte totals from them. bytesPerPixel is the one table behind both the
 * working-format test and the byte count.
 */
#include "gpu/TextureFormat.h"

#include <algorithm>
#include <cmath>

bool isWorkingFormat(VkFormat format)
{
    return bytesPerPixel(format) != 0;
}

uint32_t bytesPerPixel(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM: return 4;
    case VK_FORMAT_R16G16B16A16_UNORM: return 8;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return 8;
    case VK_FORMAT_R32G32B32A32_SFLOAT: return 16;
    default: return 0;
    }
}

uint32_t mipLevelCount(uint32_t width, uint32_t height, bool mipmapped)
{
    uint32_t largest = std::max(width, height);
    if (!mipmapped || largest == 0)
        return 1;
    // Example: 1920 x 1080 gives largest 1920, log2 about 10.9, floor 10, so 11 levels, the last
    // one 1 x 1.
    return static_cast<uint32_t>(std::floor(std::log2(static_cast<double>(largest)))) + 1;
}

uint64_t imageByteCount(uint32_t width, uint32_t height, VkFormat format)
{
    // The width is widened to 64 bits before multiplying, so that 16384 x 16384 at 16 bytes (4
    // GiB) does not wrap in 32 bits.
    return static_cast<uint64_t>(width) * height * bytesPerPixel(format);
}

std::string fileExtensionForFormat(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM: return ".png";
    case VK_FORMAT_R16G16B16A16_SFLOAT:
    case VK_FORMAT_R32G32B32A32_SFLOAT: return ".hdr";
    default: return "";
    }
}
