#pragma once
// One Vulkan buffer with its own memory allocation.

#include <vulkan/vulkan.h>

class BufferVK {
public:
    // `initialData`, when given, must hold `size` bytes; they are written
    // through a mapping before the memory is bound.
    BufferVK(VkBufferUsageFlags usage, VkMemoryPropertyFlags memoryProperties, VkDeviceSize size,
             const void* initialData);
    ~BufferVK();
    BufferVK(const BufferVK&) = delete;
    BufferVK& operator=(const BufferVK&) = delete;

    VkResult map();
    void unmap();
    void flush();

    // Copies all bytes into `destination` on the GPU and waits. Buffers of
    // different sizes, or without a buffer handle, are refused.
    void copyTo(BufferVK& destination);
    // Records the same copy into `commandBuffer`, refused as copyTo refuses;
    // false when nothing was recorded.
    bool recordCopyTo(VkCommandBuffer commandBuffer, BufferVK& destination);

    // Writes the whole buffer from `data`; `dataSize` is the size of the
    // caller's data, which must cover the buffer.
    void setData(const void* data, VkDeviceSize dataSize);

    VkBuffer getBuffer() const { return buffer; }
    VkDeviceSize getSize() const { return size; }
    const VkDescriptorBufferInfo* getDescriptorInfo() const { return &descriptorInfo; }
    void* getMappedData() const { return mappedData; }
    bool isFailed() const { return failed; }

private:
    void writeMapped(const void* data);
    bool copyAllowed(const BufferVK& destination) const;

    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDescriptorBufferInfo descriptorInfo{};
    VkDeviceSize size = 0;
    void* mappedData = nullptr;
    VkMemoryPropertyFlags memoryProperties = 0;
    bool failed = false;
};
