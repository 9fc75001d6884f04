#pragma once
// A primary command buffer of an operation. Operations submit without waiting
// and park their buffers on the keep-alive list; one idle wait at the end of a
// pipeline run releases them all.

#include <vulkan/vulkan.h>

#include <memory>
#include <vector>

class CommandBufferVK : public std::enable_shared_from_this<CommandBufferVK> {
public:
    explicit CommandBufferVK(VkCommandPool pool);
    ~CommandBufferVK();
    CommandBufferVK(const CommandBufferVK&) = delete;
    CommandBufferVK& operator=(const CommandBufferVK&) = delete;

    VkCommandBuffer begin();
    void end();
    // Throws std::bad_weak_ptr when the object is not owned by a shared pointer.
    void keepAlive();
    VkCommandBuffer getCommandBuffer() const { return commandBuffer; }
    // Keeps what the recorded commands use alive until the buffer is freed:
    // a caller may drop its last reference right after submitting.
    void holdUntilFreed(std::shared_ptr<const void> resource);

    static void cleanup();
    static size_t keepAliveCount();

private:
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<const void>> heldResources;
};
