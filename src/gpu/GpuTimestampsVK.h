#pragma once
// Timestamps of the graphics queue between submitted operations, for
// measuring tools. Operations are submitted one command buffer each in queue
// order, so a mark taken between two groups of operations brackets them: each
// mark waits for all earlier work on the queue, then writes the time.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

class GpuTimestampsVK {
public:
    // Room for that many marks between resets.
    explicit GpuTimestampsVK(uint32_t capacity);
    ~GpuTimestampsVK();
    GpuTimestampsVK(const GpuTimestampsVK&) = delete;
    GpuTimestampsVK& operator=(const GpuTimestampsVK&) = delete;

    // False when the graphics queue family writes no timestamps (then mark
    // does nothing and every reading is empty).
    bool isSupported() const { return pool != VK_NULL_HANDLE; }
    uint32_t getValidBits() const { return validBits; }
    double getPeriodNanoseconds() const { return period; }

    // Submits a command buffer that waits for everything submitted before it
    // and writes the time. The index of the mark, or -1 when it was not made
    // (unsupported, full, or the submission failed).
    int mark();
    uint32_t markCount() const { return count; }

    // Waits for the device, then gives each mark's time in milliseconds
    // after the first mark. Empty when there are no marks or the results
    // cannot be read.
    std::vector<double> readMilliseconds();
    // Waits for the device, frees the marks' command buffers and starts over.
    void reset();

private:
    VkQueryPool pool = VK_NULL_HANDLE;
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t validBits = 0;
    double period = 1.0;
    std::vector<VkCommandBuffer> commandBuffers;
};
