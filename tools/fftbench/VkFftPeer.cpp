/*
 * Times VkFFT on a device that is already running: a complex buffer is placed in host-visible
 * memory and filled with random data. Then a fence, a two-entry timestamp pool and a VkFFT
 * application are made, and each pass records a forward and an inverse transform between two
 * timestamps, then submits it and waits. Resources holds every handle, so an early return with an
 * error string releases whatever was made. The first pass is a warm-up, and ok is set only when
 * every pass completes.
 */
#include "VkFftPeer.h"

#include <vkFFT.h>

#include <random>

namespace {

// Returns the first memory type that is allowed by the mask and has every requested flag. Example:
// with bits 0b0110, where type 1 lacks coherence and type 2 has both flags, the result is 2.
// UINT32_MAX means there is no match.
uint32_t memoryTypeIndex(VkPhysicalDevice physicalDevice, uint32_t bits, VkMemoryPropertyFlags flags)
{
    VkPhysicalDeviceMemoryProperties properties;
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &properties);
    for (uint32_t i = 0; i < properties.memoryTypeCount; ++i)
        if ((bits & (1u << i)) && (properties.memoryTypes[i].propertyFlags & flags) == flags)
            return i;
    return UINT32_MAX;
}

// Owns what one measurement creates and destroys it in reverse order.
struct Resources {
    const VkFftDevice& d;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    VkQueryPool queries = VK_NULL_HANDLE;
    VkFFTApplication application = {};
    // Set only once initializeVkFFT succeeds, so the destructor never deletes an application that
    // was never made.
    bool applicationMade = false;

    explicit Resources(const VkFftDevice& device) : d(device) {}
    ~Resources()
    {
        // The device is idle first, so no pending work still uses what follows. Null handles are
        // skipped, and the buffer is destroyed before its memory is freed.
        vkDeviceWaitIdle(d.device);
        if (applicationMade)
            deleteVkFFT(&application);
        if (queries)
            vkDestroyQueryPool(d.device, queries, nullptr);
        if (fence)
            vkDestroyFence(d.device, fence, nullptr);
        if (buffer)
            vkDestroyBuffer(d.device, buffer, nullptr);
        if (memory)
            vkFreeMemory(d.device, memory, nullptr);
    }
};

} // namespace

VkFftTimes timeVkFft(const VkFftDevice& device, int size, int batches, int runs)
{
    VkFftTimes times;
    Resources r(device);
    // Two floats per complex value. Example: N = 4096 with 4 batches gives 16,777,216 × 4 × 8 =
    // 536,870,912 bytes.
    uint64_t bytes = uint64_t(size) * uint64_t(size) * uint64_t(batches) * 2 * sizeof(float);

    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = bytes;
    bufferInfo.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                       VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (vkCreateBuffer(device.device, &bufferInfo, nullptr, &r.buffer) != VK_SUCCESS) {
        times.error = "buffer creation failed";
        return times;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device.device, r.buffer, &requirements);
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.allocationSize = requirements.size;
    // Host-visible, coherent memory lets the buffer be filled through a mapping with no flush.
    allocation.memoryTypeIndex = memoryTypeIndex(device.physicalDevice, requirements.memoryTypeBits,
                                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (allocation.memoryTypeIndex == UINT32_MAX ||
        vkAllocateMemory(device.device, &allocation, nullptr, &r.memory) != VK_SUCCESS ||
        vkBindBufferMemory(device.device, r.buffer, r.memory, 0) != VK_SUCCESS) {
        times.error = "buffer memory allocation failed";
        return times;
    }
    // Random data, so that no lane works on denormals or zeros only.
    void* mapped = nullptr;
    // If the mapping fails, the transforms still run, on contents that were never written.
    if (vkMapMemory(device.device, r.memory, 0, bytes, 0, &mapped) == VK_SUCCESS) {
        std::mt19937 generator(17);
        std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
        float* values = static_cast<float*>(mapped);
        for (uint64_t i = 0; i < bytes / sizeof(float); ++i)
            values[i] = (i % 2 == 0) ? distribution(generator) : 0.0f;
        vkUnmapMemory(device.device, r.memory);
    }

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    vkCreateFence(device.device, &fenceInfo, nullptr, &r.fence);
    VkQueryPoolCreateInfo queryInfo{};
    queryInfo.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    queryInfo.queryType = VK_QUERY_TYPE_TIMESTAMP;
    queryInfo.queryCount = 2;
    vkCreateQueryPool(device.device, &queryInfo, nullptr, &r.queries);

    // The configuration takes pointers to handles; these locals and r last until the function
    // returns, which covers every use here.
    VkPhysicalDevice physicalDevice = device.physicalDevice;
    VkDevice logicalDevice = device.device;
    VkQueue queue = device.queue;
    VkCommandPool commandPool = device.commandPool;
    VkFFTConfiguration configuration = {};
    configuration.FFTdim = 2;
    configuration.size[0] = uint64_t(size);
    configuration.size[1] = uint64_t(size);
    configuration.numberBatches = uint64_t(batches);
    // The inverse is scaled, so a forward and inverse pair gives back the input instead of growing
    // by N² each pass.
    configuration.normalize = 1;
    configuration.physicalDevice = &physicalDevice;
    configuration.device = &logicalDevice;
    configuration.queue = &queue;
    configuration.commandPool = &commandPool;
    configuration.fence = &r.fence;
    configuration.bufferSize = &bytes;
    configuration.buffer = &r.buffer;
    VkFFTResult result = initializeVkFFT(&r.application, configuration);
    if (result != VKFFT_SUCCESS) {
        times.error = "initializeVkFFT failed with code " + std::to_string(int(result));
        return times;
    }
    r.applicationMade = true;

    // runs + 1 passes: pass 0 is the warm-up and is not stored.
    for (int run = 0; run <= runs; ++run) {
        VkCommandBufferAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = commandPool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        VkCommandBuffer commands = VK_NULL_HANDLE;
        if (vkAllocateCommandBuffers(device.device, &allocate, &commands) != VK_SUCCESS) {
            times.error = "command buffer allocation failed";
            return times;
        }
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(commands, &begin);
        // The reset is recorded in the same buffer ahead of both stamps.
        vkCmdResetQueryPool(commands, r.queries, 0, 2);
        vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, r.queries, 0);
        VkFFTLaunchParams launch = {};
        launch.commandBuffer = &commands;
        launch.buffer = &r.buffer;
        // In VkFFT's convention -1 is forward and 1 is inverse; both go into this one command
        // buffer between the stamps.
        VkFFTResult forward = VkFFTAppend(&r.application, -1, &launch);
        VkFFTResult inverse = VkFFTAppend(&r.application, 1, &launch);
        vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, r.queries, 1);
        vkEndCommandBuffer(commands);
        if (forward != VKFFT_SUCCESS || inverse != VKFFT_SUCCESS) {
            // On failure the recorded buffer is freed without being submitted.
            vkFreeCommandBuffers(device.device, commandPool, 1, &commands);
            times.error = "VkFFTAppend failed";
            return times;
        }
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        // The fence is created unsignalled and left signalled by each pass, so it is reset before
        // every submit.
        vkResetFences(device.device, 1, &r.fence);
        vkQueueSubmit(queue, 1, &submit, r.fence);
        vkWaitForFences(device.device, 1, &r.fence, VK_TRUE, UINT64_MAX);
        uint64_t stamps[2] = {0, 0};
        vkGetQueryPoolResults(device.device, r.queries, 0, 2, sizeof(stamps), stamps, sizeof(uint64_t),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
        // After the fence wait the submission has completed, so its buffer is freed.
        vkFreeCommandBuffers(device.device, commandPool, 1, &commands);
        if (run > 0)
            times.runs.push_back(double(stamps[1] - stamps[0]) * device.timestampPeriod * 1e-6);
    }
    times.ok = true;
    return times;
}
