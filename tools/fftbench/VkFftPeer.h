#pragma once
// The benchmark peer: VkFFT on the device the engine brought up.

#include <string>
#include <vector>

#include <vulkan/vulkan.h>

struct VkFftDevice {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    float timestampPeriod = 1.0f;
};

struct VkFftTimes {
    bool ok = false;
    std::string error;
    // Milliseconds of each timed run: a forward and an inverse 2-D transform.
    std::vector<double> runs;
};

// Complex-to-complex single-precision transforms of `batches` N x N
// sequences in one buffer, forward then inverse (normalised), timed with GPU
// timestamps after one untimed warm-up.
VkFftTimes timeVkFft(const VkFftDevice& device, int size, int batches, int runs);
