#pragma once
// A primary command buffer of an operation. Operations submit without waiting
// and park their buffers on the keep-alive list; one idle wait at the end of a
// pipeline run releases them all.

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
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
    // The same for set-up work outside any operation (a new image's first
    // layout transition): released by the same wait, counted apart.
    void keepUntilCleanup();
    // Ends the buffer and submits it as set-up work without waiting: the
    // queue runs it before anything submitted later, and it is kept until
    // the next idle wait. Its set-up serial, or 0 when the submission failed
    // (reported under `title`). A wait here would make the caller wait for
    // all the work queued before it.
    uint64_t submitSetup(const std::string& title);
    // Holds an object that queued work may still use (a replaced sampler)
    // until the same wait.
    static void releaseAfterIdle(std::shared_ptr<const void> resource);
    VkCommandBuffer getCommandBuffer() const { return commandBuffer; }
    // Keeps what the recorded commands use alive until the buffer is freed:
    // a caller may drop its last reference right after submitting.
    void holdUntilFreed(std::shared_ptr<const void> resource);

    static void cleanup();

    // Set-up submissions are numbered from 1. A wait that saw the queue
    // drain marks every one submitted before it as done, so that nothing
    // needs to wait for them again.
    static uint64_t noteSetupSubmitted();
    static uint64_t setupSubmissions();
    static void noteQueueDrained(uint64_t through);
    static bool setupDone(uint64_t serial);
    // Waits for the queue to drain unless the set-up of `serial` is known to
    // have run; false (reported under `title`) when the wait failed.
    static bool waitForSetup(uint64_t serial, const std::string& title);
    static size_t keepAliveCount();

private:
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<const void>> heldResources;
};
