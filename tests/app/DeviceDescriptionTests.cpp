// How the Rendering Devices panel names a device's vendor, type, versions
// and memory.

#include "app/DeviceDescription.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceDescription, VendorAndTypeNames)
{
    // Any id other than the three named vendors, zero included, yields "Unknown"; the id is
    // printed in hex when a case fails.
    const std::vector<std::pair<uint32_t, std::string>> vendors = {
        {0x1002, "AMD"}, {0x10DE, "NVIDIA"}, {0x8086, "Intel"}, {0x10005, "Unknown"}, {0, "Unknown"}, {0x13B5, "Unknown"}};
    for (const auto& [id, name] : vendors)
        EXPECT_EQ(vendorName(id), name) << std::hex << id;

    // Values past 4, negative values and the largest int all yield "Unknown".
    const std::vector<std::pair<int, std::string>> types = {{0, "Other"}, {1, "Integrated GPU"}, {2, "Discrete GPU"},
        {3, "Virtual GPU"}, {4, "CPU"}, {5, "Unknown"}, {-1, "Unknown"}, {0x7FFFFFFF, "Unknown"}};
    for (const auto& [type, name] : types)
        EXPECT_EQ(deviceTypeName(static_cast<VkPhysicalDeviceType>(type)), name) << type;
}

TEST(DeviceDescription, VersionsAndMemory)
{
    EXPECT_EQ(versionText(VK_MAKE_API_VERSION(0, 1, 3, 255)), "1.3.255");
    EXPECT_EQ(versionText(VK_MAKE_API_VERSION(0, 127, 1023, 4095)), "127.1023.4095");
    // The variant bits above the major number are not part of it.
    EXPECT_EQ(versionText(VK_MAKE_API_VERSION(7, 1, 2, 3)), "1.2.3");

    // Only heaps flagged device-local count: 2048 + 256 gives 2304, the third heap's extra 5 bytes
    // adding nothing and the 512 MiB heap without the flag being left out.
    VkPhysicalDeviceMemoryProperties memory{};
    memory.memoryHeapCount = 3;
    memory.memoryHeaps[0] = {2048ull << 20, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    memory.memoryHeaps[1] = {512ull << 20, 0};
    memory.memoryHeaps[2] = {(256ull << 20) + 5, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    EXPECT_EQ(deviceLocalMemoryMiB(memory), 2304u);
    // A heap count of zero gives zero even though the heap entries are still filled in.
    memory.memoryHeapCount = 0;
    EXPECT_EQ(deviceLocalMemoryMiB(memory), 0u);
}

} // namespace
