#pragma once
// One-shot submission for set-up work whose result the caller needs at once,
// and the memory-type lookup of every allocation.

#include <vulkan/vulkan.h>

#include <cstdint>

namespace ToolsVK {

constexpr uint64_t oneShotTimeoutNs = 100'000'000'000ull;

// Allocates from pool and begins; finishAndExecuteCommandBuffer frees into the
// graphics pool, so pass getGraphicsCommandPool().
VkCommandBuffer startCommandBuffer(VkCommandPool pool);
void finishAndExecuteCommandBuffer(VkCommandBuffer commandBuffer, uint64_t timeoutNs = oneShotTimeoutNs);
uint32_t getMemoryType(uint32_t typeFilter, VkMemoryPropertyFlags properties);

} // namespace ToolsVK
