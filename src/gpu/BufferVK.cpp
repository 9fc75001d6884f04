/*
 * Creates a Vulkan buffer, allocates its memory, optionally fills it and binds the two, setting
 * failed at the first step that goes wrong so later calls can refuse quietly. Host writes go
 * through map, a copy of exactly size bytes, a flush for memory without the host-coherent
 * property, and unmap, so no mapping stays open after the constructor or setData. GPU copies are
 * checked by copyAllowed and recorded either into a caller's command buffer or into a one-shot
 * buffer that ToolsVK starts and finishes. The destructor destroys the buffer only while graphics
 * has not ended.
 */
#include "gpu/BufferVK.h"

#include <cstring>
#include <string>

#include "core/Messages.h"
#include "gpu/DeviceMemoryVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/ToolsVK.h"
#include "gpu/VulkanContext.h"

BufferVK::BufferVK(VkBufferUsageFlags usage, VkMemoryPropertyFlags memoryProperties, VkDeviceSize size,
                   const void* initialData)
    : size(size), memoryProperties(memoryProperties)
{
    const std::string title = "BufferVK()";
    if (getDevice() == VK_NULL_HANDLE) {
        sendMessage(Error, title, "Failed to create buffer. There is no Vulkan device.");
        failed = true;
        return;
    }
    if (size == 0) {
        // Vulkan has no empty buffers; creating one is invalid usage.
        sendMessage(Error, title, "Failed to create buffer. A buffer needs at least one byte.");
        failed = true;
        return;
    }

    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = size;
    bufferInfo.usage = usage;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Exclusive sharing: the buffer is used from one queue family at a time.
    VkResult result = vkCreateBuffer(getDevice(), &bufferInfo, nullptr, &buffer);
    if (result != VK_SUCCESS) {
        sendMessage(Error, title, "Failed to create buffer. Error code: " + vulkanResultName(result));
        buffer = VK_NULL_HANDLE;
        failed = true;
        return;
    }

    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(getDevice(), buffer, &requirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocateInfo.allocationSize = requirements.size;
    // The memory type index is chosen by ToolsVK::getMemoryType from the buffer's allowed type
    // bits and the requested properties.
    allocateInfo.memoryTypeIndex = ToolsVK::getMemoryType(requirements.memoryTypeBits, memoryProperties);
    VkMemoryAllocateFlagsInfo flagsInfo{};
    // Buffers whose device address is taken need memory allocated with the device-address flag;
    // flagsInfo lives in this scope until the allocation below.
    if ((usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) != 0) {
        flagsInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO;
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        allocateInfo.pNext = &flagsInfo;
    }
    result = allocateDeviceMemory(allocateInfo, &memory);
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title,
                    "Failed to allocate memory for buffer on the GPU. Error code: " + vulkanResultName(result));
        memory = VK_NULL_HANDLE;
        failed = true;
        return;
    }

    if (initialData != nullptr) {
        result = map();
        if (result != VK_SUCCESS) {
            sendMessage(Error, title, "Failed to map buffer memory (in constructor). Error code: " +
                                          vulkanResultName(result));
            // Buffer and memory stay set, so the destructor still releases them; descriptorInfo
            // stays empty.
            failed = true;
            return;
        }
        writeMapped(initialData);
    }

    // descriptorInfo covers the whole buffer from offset 0 and is filled before the bind, so it
    // names the buffer even if binding fails.
    descriptorInfo = {buffer, 0, VK_WHOLE_SIZE};
    result = vkBindBufferMemory(getDevice(), buffer, memory, 0);
    if (result != VK_SUCCESS) {
        sendMessage(Error, title, "Failed to bind buffer memory. Error code: " + vulkanResultName(result));
        failed = true;
    }
}

BufferVK::~BufferVK()
{
    // After graphics has ended the buffer handle is not destroyed; the memory is still passed to
    // freeDeviceMemory.
    if (buffer != VK_NULL_HANDLE && !graphicsEnded())
        vkDestroyBuffer(getDevice(), buffer, nullptr);
    freeDeviceMemory(memory);
}

VkResult BufferVK::map()
{
    VkResult result = vkMapMemory(getDevice(), memory, 0, VK_WHOLE_SIZE, 0, &mappedData);
    if (result != VK_SUCCESS)
        mappedData = nullptr;
    return result;
}

void BufferVK::unmap()
{
    if (mappedData != nullptr) {
        vkUnmapMemory(getDevice(), memory);
        mappedData = nullptr;
    }
}

void BufferVK::flush()
{
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = memory;
    range.offset = 0;
    range.size = VK_WHOLE_SIZE;
    vkFlushMappedMemoryRanges(getDevice(), 1, &range);
}

void BufferVK::writeMapped(const void* data)
{
    // Copies exactly size bytes from data; map must have succeeded first, as both callers check.
    std::memcpy(mappedData, data, static_cast<size_t>(size));
    if ((memoryProperties & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) == 0)
        flush();
    unmap();
}

bool BufferVK::copyAllowed(const BufferVK& destination) const
{
    // Buffers already marked failed are refused without a message, and a missing destination
    // handle is also refused silently.
    if (failed || destination.failed)
        return false;
    const std::string title = "BufferVK::copyTo()";
    // The copy always spans this buffer's size: never record it into a
    // smaller destination, nor from or into a missing buffer.
    if (size != destination.size) {
        sendMessage(ErrorPopup, title, "Destination buffer must be the same size as the source buffer!");
        return false;
    }
    if (buffer == VK_NULL_HANDLE) {
        sendMessage(ErrorPopup, title, "Source buffer is not valid!");
        return false;
    }
    return destination.buffer != VK_NULL_HANDLE;
}

bool BufferVK::recordCopyTo(VkCommandBuffer commandBuffer, BufferVK& destination)
{
    if (commandBuffer == VK_NULL_HANDLE || !copyAllowed(destination))
        return false;
    // One region from offset 0 to offset 0 spanning size bytes; equal sizes were checked.
    VkBufferCopy region{0, 0, size};
    vkCmdCopyBuffer(commandBuffer, buffer, destination.buffer, 1, &region);
    return true;
}

void BufferVK::copyTo(BufferVK& destination)
{
    if (!copyAllowed(destination))
        return;
    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    if (commandBuffer == VK_NULL_HANDLE)
        return;
    recordCopyTo(commandBuffer, destination);
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer);
}

void BufferVK::setData(const void* data, VkDeviceSize dataSize)
{
    if (failed || data == nullptr)
        return;
    const std::string title = "BufferVK::setData()";
    // Extra bytes beyond the buffer are ignored: for a 64-byte buffer, 128 bytes of data write the
    // first 64, while 48 bytes are refused.
    if (dataSize < size) {
        sendMessage(Error, title,
                    "Data of " + std::to_string(dataSize) + " bytes cannot fill a buffer of " + std::to_string(size) +
                        " bytes!");
        return;
    }
    VkResult result = map();
    if (result != VK_SUCCESS) {
        sendMessage(Error, title, "Failed to map buffer memory (in setData). Error code: " + vulkanResultName(result));
        return;
    }
    writeMapped(data);
}
