/*
 * Wraps one primary command buffer from a given pool and keeps command buffers and other resources
 * alive in process-wide lists until cleanup waits for the device to go idle. submitSetup ends and
 * submits a buffer without a fence and returns a rising serial; setupsDone records the highest
 * serial known to have finished, raised by cleanup or by waitForSetup after an idle wait. Objects
 * must be owned by a shared_ptr before keepAlive, keepUntilCleanup or submitSetup, since these use
 * shared_from_this.
 */
#include "gpu/CommandBufferVK.h"

#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/VulkanContext.h"

namespace {

std::vector<std::shared_ptr<CommandBufferVK>>& keepAliveList()
{
    // Like the two lists below, heap-allocated and never destroyed, so it stays usable during
    // static destruction.
    static auto& list = *new std::vector<std::shared_ptr<CommandBufferVK>>;
    return list;
}

std::vector<std::shared_ptr<CommandBufferVK>>& setupList()
{
    static auto& list = *new std::vector<std::shared_ptr<CommandBufferVK>>;
    return list;
}

std::vector<std::shared_ptr<const void>>& retiredList()
{
    static auto& list = *new std::vector<std::shared_ptr<const void>>;
    return list;
}

std::atomic<uint64_t> setupsSubmitted{0};
std::atomic<uint64_t> setupsDone{0};

} // namespace

CommandBufferVK::CommandBufferVK(VkCommandPool pool) : pool(pool)
{
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkResult result = vkAllocateCommandBuffers(getDevice(), &info, &commandBuffer);
    if (result != VK_SUCCESS) {
        commandBuffer = VK_NULL_HANDLE;
        sendMessage(Error, "CommandBufferVK::CommandBufferVK()",
            "Failed to allocate command buffer. Error code: " + vulkanResultName(result));
    }
}

CommandBufferVK::~CommandBufferVK()
{
    if (commandBuffer != VK_NULL_HANDLE && !graphicsEnded())
        vkFreeCommandBuffers(getDevice(), pool, 1, &commandBuffer);
}

VkCommandBuffer CommandBufferVK::begin()
{
    VkCommandBufferBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    // The handle is returned even when beginning failed, after the failure is reported; no usage
    // flags are set.
    VkResult result = commandBuffer ? vkBeginCommandBuffer(commandBuffer, &info) : VK_ERROR_INITIALIZATION_FAILED;
    if (result != VK_SUCCESS)
        sendMessage(Error, "CommandBufferVK::begin()", "Failed to begin command buffer. Error code: " + vulkanResultName(result));
    return commandBuffer;
}

void CommandBufferVK::end()
{
    VkResult result = commandBuffer ? vkEndCommandBuffer(commandBuffer) : VK_ERROR_INITIALIZATION_FAILED;
    if (result != VK_SUCCESS)
        sendMessage(Error, "CommandBufferVK::end()", "Failed to end command buffer. Error code: " + vulkanResultName(result));
}

void CommandBufferVK::keepAlive()
{
    keepAliveList().push_back(shared_from_this());
}

void CommandBufferVK::keepUntilCleanup()
{
    setupList().push_back(shared_from_this());
}

uint64_t CommandBufferVK::submitSetup(const std::string& title)
{
    end();
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commandBuffer;
    // No fence is given; completion is learned only through a later queue or device idle wait.
    VkResult result = vkQueueSubmit(getGraphicsQueue(), 1, &submit, VK_NULL_HANDLE);
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title, "Failed to submit command buffer to queue. Error code: " + vulkanResultName(result));
        // A failed submission returns serial 0, which setupDone always counts as done, and the
        // buffer is not kept.
        return 0;
    }
    const uint64_t serial = noteSetupSubmitted();
    keepUntilCleanup();
    return serial;
}

void CommandBufferVK::releaseAfterIdle(std::shared_ptr<const void> resource)
{
    retiredList().push_back(std::move(resource));
}

void CommandBufferVK::cleanup()
{
    // The count is read before waiting, so a submission made during the wait is not marked
    // finished.
    const uint64_t through = setupSubmissions();
    VkResult result = getDevice() != VK_NULL_HANDLE ? vkDeviceWaitIdle(getDevice()) : VK_ERROR_INITIALIZATION_FAILED;
    if (result != VK_SUCCESS)
        sendMessage(Error, "CommandBufferVK::cleanup()",
            "Failed to wait for device to idle. Error code: " + vulkanResultName(result));
    if (result == VK_SUCCESS)
        noteQueueDrained(through);
    // The lists are emptied even when the wait failed.
    keepAliveList().clear();
    setupList().clear();
    retiredList().clear();
}

uint64_t CommandBufferVK::noteSetupSubmitted() { return ++setupsSubmitted; }

uint64_t CommandBufferVK::setupSubmissions() { return setupsSubmitted.load(); }

void CommandBufferVK::noteQueueDrained(uint64_t through)
{
    uint64_t done = setupsDone.load();
    // Only raises the mark: with done 5 and through 3 it stays 5; with done 3 and through 5 it
    // becomes 5. A failed weak exchange reloads done and tries again.
    while (done < through && !setupsDone.compare_exchange_weak(done, through)) {
    }
}

bool CommandBufferVK::setupDone(uint64_t serial) { return serial <= setupsDone.load(); }

bool CommandBufferVK::waitForSetup(uint64_t serial, const std::string& title)
{
    if (setupDone(serial))
        return true;
    const uint64_t through = setupSubmissions();
    // Waits for the whole graphics queue, which also finishes every serial submitted up to
    // through.
    const VkResult result = vkQueueWaitIdle(getGraphicsQueue());
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title, "Failed to wait for the graphics queue. Error code: " + vulkanResultName(result));
        return false;
    }
    noteQueueDrained(through);
    return true;
}

size_t CommandBufferVK::keepAliveCount()
{
    return keepAliveList().size();
}

void CommandBufferVK::holdUntilFreed(std::shared_ptr<const void> resource)
{
    // Held resources are released with this object, after the destructor body has freed the
    // command buffer.
    if (resource)
        heldResources.push_back(std::move(resource));
}
