#include "gpu/DeviceMemoryVK.h"

#include "gpu/VulkanContext.h"

#include <algorithm>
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

} // namespace

VkResult allocateDeviceMemory(const VkMemoryAllocateInfo& info, VkDeviceMemory* memory)
{
    const VkResult result = vkAllocateMemory(getDevice(), &info, nullptr, memory);
    if (result != VK_SUCCESS)
        return result;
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
    if (memory == VK_NULL_HANDLE)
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
