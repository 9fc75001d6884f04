#include "gpu/DeviceMemoryVK.h"

#include "gpu/GraphicsEnd.h"
#include "gpu/VulkanContext.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

struct Ledger {
    std::mutex mutex;
    std::unordered_map<VkDeviceMemory, VkDeviceSize> sizes;
    DeviceMemoryFigures figures;
};

// Never destroyed: textures held by static objects are freed after main.
Ledger& ledger()
{
    static Ledger* instance = new Ledger;
    return *instance;
}

constexpr uintptr_t hugePageSize = 2u << 20;

// On a CPU device, device memory is ordinary process memory, and the first
// write to each 4 KiB page of a new image takes a page fault: a first render
// touches a few hundred thousand of them. Large allocations are asked to be
// backed by huge pages instead; the hint covers the 2 MiB blocks that lie
// wholly inside the allocation, and is only a hint, so a refusal changes
// nothing.
void adviseHugePages(const VkMemoryAllocateInfo& info, VkDeviceMemory memory)
{
    static const bool cpuDevice = [] {
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
        return properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    }();
    if (!cpuDevice || info.allocationSize < 2 * hugePageSize)
        return;
    VkPhysicalDeviceMemoryProperties properties{};
    vkGetPhysicalDeviceMemoryProperties(getPhysicalDevice(), &properties);
    if (info.memoryTypeIndex >= properties.memoryTypeCount ||
        !(properties.memoryTypes[info.memoryTypeIndex].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT))
        return;
    void* mapped = nullptr;
    if (vkMapMemory(getDevice(), memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS || mapped == nullptr)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t first = (start + hugePageSize - 1) & ~(hugePageSize - 1);
    const uintptr_t end = (start + info.allocationSize) & ~(hugePageSize - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    vkUnmapMemory(getDevice(), memory);
}

} // namespace

VkResult allocateDeviceMemory(const VkMemoryAllocateInfo& info, VkDeviceMemory* memory)
{
    const VkResult result = vkAllocateMemory(getDevice(), &info, nullptr, memory);
    if (result != VK_SUCCESS)
        return result;
    adviseHugePages(info, *memory);
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    l.sizes[*memory] = info.allocationSize;
    l.figures.currentBytes += info.allocationSize;
    l.figures.peakBytes = std::max(l.figures.peakBytes, l.figures.currentBytes);
    ++l.figures.allocations;
    return result;
}

void freeDeviceMemory(VkDeviceMemory memory)
{
    if (memory == VK_NULL_HANDLE || graphicsEnded())
        return;
    vkFreeMemory(getDevice(), memory, nullptr);
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    const auto entry = l.sizes.find(memory);
    if (entry == l.sizes.end())
        return;
    l.figures.currentBytes -= entry->second;
    l.sizes.erase(entry);
}

DeviceMemoryFigures deviceMemoryFigures()
{
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    return l.figures;
}

void resetDeviceMemoryPeak()
{
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    l.figures.peakBytes = l.figures.currentBytes;
}
