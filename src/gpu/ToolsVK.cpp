/*
 * Runs one-off command buffers to completion before returning. startCommandBuffer allocates and
 * begins a primary buffer, the caller records into it, and finishAndExecuteCommandBuffer ends it,
 * submits it with a fence, waits, and frees the fence and buffer. A successful fence wait also
 * tells CommandBufferVK that the set-up submissions counted before the submit have run.
 * getMemoryType picks the first memory type whose index bit is set in the filter and which has
 * every requested property flag.
 */
#include "gpu/ToolsVK.h"

#include "core/Messages.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/VulkanContext.h"

namespace ToolsVK {

VkCommandBuffer startCommandBuffer(VkCommandPool pool)
{
    const char* title = "ToolsVK::startCommandBuffer()";
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkResult result = vkAllocateCommandBuffers(getDevice(), &info, &commandBuffer);
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title, "Failed to allocate command buffer. Error code: " + vulkanResultName(result));
        // A null handle makes finishAndExecuteCommandBuffer return at once without doing anything.
        return VK_NULL_HANDLE;
    }
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    result = vkBeginCommandBuffer(commandBuffer, &begin);
    if (result != VK_SUCCESS)
        sendMessage(ErrorPopup, title, "Failed to begin command buffer. Error code: " + vulkanResultName(result));
    return commandBuffer;
}

void finishAndExecuteCommandBuffer(VkCommandBuffer commandBuffer, uint64_t timeoutNs)
{
    const char* title = "ToolsVK::finishAndExecuteCommandBuffer()";
    if (commandBuffer == VK_NULL_HANDLE)
        return;
    VkDevice device = getDevice();
    VkResult result = vkEndCommandBuffer(commandBuffer);
    if (result != VK_SUCCESS)
        sendMessage(ErrorPopup, title, "Failed to end command buffer. Error code: " + vulkanResultName(result));

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    result = vkCreateFence(device, &fenceInfo, nullptr, &fence);
    if (result != VK_SUCCESS) {
        fence = VK_NULL_HANDLE;
        sendMessage(ErrorPopup, title, "Failed to create fence. Error code: " + vulkanResultName(result));
    }

    // The queue runs its work in order: once this buffer's fence signals,
    // every set-up submitted before it has run too.
    const uint64_t setupsBefore = CommandBufferVK::setupSubmissions();
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commandBuffer;
    VkResult submitted = vkQueueSubmit(getGraphicsQueue(), 1, &submit, fence);
    if (submitted != VK_SUCCESS)
        sendMessage(ErrorPopup, title, "Failed to submit command buffer to queue. Error code: " + vulkanResultName(submitted));

    // A failed submit counts as finished, since nothing was queued that could still be running.
    bool finished = submitted != VK_SUCCESS;
    if (!finished && fence != VK_NULL_HANDLE) {
        // With no fence this wait is skipped, and the queue wait below covers the submitted work
        // instead.
        result = vkWaitForFences(device, 1, &fence, VK_TRUE, timeoutNs);
        if (result == VK_SUCCESS) {
            finished = true;
            CommandBufferVK::noteQueueDrained(setupsBefore);
        }
        else
            sendMessage(ErrorPopup, title, "Failed to wait for fence. Error code: " + vulkanResultName(result));
    }
    // Work that may still be running must not lose its fence or its buffer.
    if (!finished)
        vkQueueWaitIdle(getGraphicsQueue());

    if (fence != VK_NULL_HANDLE)
        vkDestroyFence(device, fence, nullptr);
    vkFreeCommandBuffers(device, getGraphicsCommandPool(), 1, &commandBuffer);
}

// Bit i of typeFilter allows memory type i. For example, 0b0110 allows types 1 and 2, which are
// tried in that order, and the first one with all the requested flags is returned. When none
// match, an error is reported and 0 is returned.
uint32_t getMemoryType(uint32_t typeFilter, VkMemoryPropertyFlags properties)
{
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(getPhysicalDevice(), &memory);
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((typeFilter & (1u << i)) && (memory.memoryTypes[i].propertyFlags & properties) == properties)
            return i;
    }
    sendMessage(ErrorPopup, "ToolsVK::getMemoryType()", "Could not find a matching memory type!");
    return 0;
}

} // namespace ToolsVK
