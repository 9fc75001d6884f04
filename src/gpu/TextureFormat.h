#pragma once
// The four RGBA formats textures work in, and the sizes that follow from them.

#include <cstdint>
#include <string>

#include <vulkan/vulkan.h>

// True for R8G8B8A8_UNORM, R16G16B16A16_UNORM, R16G16B16A16_SFLOAT and
// R32G32B32A32_SFLOAT.
bool isWorkingFormat(VkFormat format);

// 4, 8, 8 or 16 for the working formats, 0 for any other format.
uint32_t bytesPerPixel(VkFormat format);

// Levels of a full chain down to 1 x 1: floor(log2(max(width, height))) + 1,
// or 1 without mipmaps. A zero size counts as one level.
uint32_t mipLevelCount(uint32_t width, uint32_t height, bool mipmapped);

// Bytes of one level-0 copy; 0 for a format outside the working set.
uint64_t imageByteCount(uint32_t width, uint32_t height, VkFormat format);

// ".png" for 8-bit, ".hdr" for the float formats, "" otherwise.
std::string fileExtensionForFormat(VkFormat format);
