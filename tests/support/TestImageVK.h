#pragma once
// A plain sampled RGBA8 image filled from the CPU, for showing something in
// the interface before the texture classes are at hand.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

class TestImageVK {
public:
    // pixels: width * height RGBA8 values, row by row.
    TestImageVK(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
    ~TestImageVK();
    TestImageVK(const TestImageVK&) = delete;
    TestImageVK& operator=(const TestImageVK&) = delete;

    VkImageView view() const { return imageView; }
    VkSampler sampler() const { return imageSampler; }
    bool valid() const { return imageView != VK_NULL_HANDLE && imageSampler != VK_NULL_HANDLE; }

    // A colourful test pattern: hue across, brightness down, a white frame.
    static std::vector<uint32_t> pattern(uint32_t width, uint32_t height);

private:
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView imageView = VK_NULL_HANDLE;
    VkSampler imageSampler = VK_NULL_HANDLE;
};
