#pragma once
// Device memory of our own objects (textures, their staging buffers, buffers)
// goes through here, so that what the engine holds on the device, and the
// most it ever held at once, can be read without the driver's help.

#include <vulkan/vulkan.h>

#include <cstdint>

// vkAllocateMemory with the allocation counted on success.
VkResult allocateDeviceMemory(const VkMemoryAllocateInfo& info, VkDeviceMemory* memory);
// vkFreeMemory of an allocation made by allocateDeviceMemory; null is ignored.
void freeDeviceMemory(VkDeviceMemory memory);

struct DeviceMemoryFigures {
    uint64_t currentBytes = 0;
    uint64_t peakBytes = 0;
    uint64_t allocations = 0; // made since the start of the process
};
DeviceMemoryFigures deviceMemoryFigures();
// Starts a new peak from what is held now.
void resetDeviceMemoryPeak();
