/*
 * Turns the raw numbers of a Vulkan physical device into the texts and the memory total that the
 * device panel shows.
 */
#include "app/DeviceDescription.h"

std::string vendorName(uint32_t vendorId)
{
    switch (vendorId) {
    case 0x1002: return "AMD";
    case 0x10DE: return "NVIDIA";
    case 0x8086: return "Intel";
    default: return "Unknown";
    }
}

std::string deviceTypeName(VkPhysicalDeviceType type)
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_OTHER: return "Other";
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return "Integrated GPU";
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return "Discrete GPU";
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return "Virtual GPU";
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return "CPU";
    default: return "Unknown";
    }
}

// Example: (1 << 22) | (3 << 12) | 0 = 4206592 gives "1.3.0".
std::string versionText(uint32_t version)
{
    // Bits 22 to 28, 12 to 21 and 0 to 11; the top three bits (the variant) are not shown.
    return std::to_string((version >> 22) & 0x7F) + "." + std::to_string((version >> 12) & 0x3FF) + "."
        + std::to_string(version & 0xFFF);
}

uint64_t deviceLocalMemoryMiB(const VkPhysicalDeviceMemoryProperties& memory)
{
    uint64_t bytes = 0;
    // The loop is bounded by the array length as well as the reported count, so a count that is
    // too large cannot read past memoryHeaps.
    for (uint32_t i = 0; i < memory.memoryHeapCount && i < VK_MAX_MEMORY_HEAPS; ++i) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            bytes += memory.memoryHeaps[i].size;
    }
    // Rounds down to whole MiB: a 1.5 GiB heap plus a 512 KiB heap gives 1536.
    return bytes / (1024 * 1024);
}
