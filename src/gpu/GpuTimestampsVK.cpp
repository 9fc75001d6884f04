/*
 * Measures GPU time on the graphics queue with a timestamp query pool, which is created only when
 * the graphics family reports valid timestamp bits and capacity is non-zero. Each mark submits its
 * own one-time command buffer from the shared graphics command pool; that buffer resets one query
 * slot and writes the time after a full barrier. readMilliseconds turns the written slots into
 * offsets from the first, and reset frees the kept command buffers so slots are reused from zero.
 */
#include "gpu/GpuTimestampsVK.h"

#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/VulkanContext.h"

#include <string>

GpuTimestampsVK::GpuTimestampsVK(uint32_t capacity) : capacity(capacity)
{
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(getPhysicalDevice(), &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(getPhysicalDevice(), &familyCount, families.data());
    // A family index outside the list leaves validBits at 0, which keeps the pool from being
    // created below.
    if (getGraphicsFamily() < familyCount)
        validBits = families[getGraphicsFamily()].timestampValidBits;
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    period = static_cast<double>(properties.limits.timestampPeriod);
    if (validBits == 0 || capacity == 0)
        return;

    VkQueryPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = capacity;
    const VkResult result = vkCreateQueryPool(getDevice(), &info, nullptr, &pool);
    if (result != VK_SUCCESS) {
        pool = VK_NULL_HANDLE;
        sendMessage(Warning, "GpuTimestampsVK", "Failed to create the timestamp query pool. Error code: " +
                                                    vulkanResultName(result));
    }
}

GpuTimestampsVK::~GpuTimestampsVK()
{
    if (graphicsEnded())
        return;
    reset();
    if (pool != VK_NULL_HANDLE)
        vkDestroyQueryPool(getDevice(), pool, nullptr);
}

int GpuTimestampsVK::mark()
{
    if (pool == VK_NULL_HANDLE || count >= capacity)
        return -1;
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = getGraphicsCommandPool();
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    if (vkAllocateCommandBuffers(getDevice(), &allocate, &commandBuffer) != VK_SUCCESS)
        return -1;
    // Kept before recording, so reset frees it even when ending or submitting it fails below.
    commandBuffers.push_back(commandBuffer);

    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commandBuffer, &begin);
    // Resetting the slot in the same buffer before writing it lets a slot be reused after reset()
    // without a separate host-side reset.
    vkCmdResetQueryPool(commandBuffer, pool, count, 1);
    // Earlier submissions on the queue are in the first scope of this
    // barrier, so the time below is written only after they finished.
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 0, nullptr);
    vkCmdWriteTimestamp(commandBuffer, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool, count);
    if (vkEndCommandBuffer(commandBuffer) != VK_SUCCESS)
        return -1;

    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commandBuffer;
    if (vkQueueSubmit(getGraphicsQueue(), 1, &submit, VK_NULL_HANDLE) != VK_SUCCESS)
        return -1;
    // count advances only after a successful submit, so a failed mark leaves the slot free for the
    // next one.
    return static_cast<int>(count++);
}

std::vector<double> GpuTimestampsVK::readMilliseconds()
{
    if (pool == VK_NULL_HANDLE || count == 0)
        return {};
    vkDeviceWaitIdle(getDevice());
    std::vector<uint64_t> ticks(count);
    const VkResult result =
        vkGetQueryPoolResults(getDevice(), pool, 0, count, ticks.size() * sizeof(uint64_t), ticks.data(),
                              sizeof(uint64_t), VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    if (result != VK_SUCCESS)
        return {};
    // With 36 valid bits the mask is 2^36-1; a first reading of 2^36-10 and a later one of 5 give
    // (5 - (2^36-10)) & mask = 15 ticks.
    const uint64_t mask = validBits >= 64 ? ~uint64_t(0) : (uint64_t(1) << validBits) - 1;
    std::vector<double> milliseconds(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Differences modulo the valid bits survive one wrap of the counter.
        const uint64_t elapsed = ((ticks[i] & mask) - (ticks[0] & mask)) & mask;
        // With a period of 1 ns, 2,500,000 ticks give 2.5 ms; index 0 is always 0.
        milliseconds[i] = static_cast<double>(elapsed) * period / 1.0e6;
    }
    return milliseconds;
}

void GpuTimestampsVK::reset()
{
    if (!commandBuffers.empty()) {
        // The command buffers may still be pending on the queue, and Vulkan forbids freeing them
        // before they complete.
        vkDeviceWaitIdle(getDevice());
        vkFreeCommandBuffers(getDevice(), getGraphicsCommandPool(), static_cast<uint32_t>(commandBuffers.size()),
                             commandBuffers.data());
        commandBuffers.clear();
    }
    count = 0;
}
