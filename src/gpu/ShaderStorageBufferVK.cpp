/*
 * Keeps a storage buffer's contents in a device-local buffer that shaders bind, with a
 * host-visible buffer of the same size used to upload and read back. Each upload writes the host
 * buffer first and then copies it into the device buffer, and each read copies the device buffer
 * into the host buffer. setData waits for the copy. setDataQueued submits the copy and remembers
 * its serial, and the next queued upload waits on that serial.
 */
#include "gpu/ShaderStorageBufferVK.h"

#include <cstring>
#include <string>

#include "gpu/CommandBufferVK.h"
#include "gpu/OperationBarrier.h"
#include "gpu/VulkanContext.h"

namespace {
// Shared by every instance: each new buffer takes the next value, so the first buffer gets id 1.
int storageBufferIdCounter = 0;
}

ShaderStorageBufferVK::ShaderStorageBufferVK(const void* initialData, uint32_t size)
{
    id = ++storageBufferIdCounter;
    // The host buffer is the source of uploads and the target of read-backs, so it needs both
    // transfer usages.
    hostBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                            size, initialData);
    deviceBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                                  VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, size, nullptr);
    // Without initial data nothing is copied, so the device buffer holds whatever the allocation
    // left.
    if (initialData)
        hostBuffer->copyTo(*deviceBuffer);
}

std::vector<std::byte> ShaderStorageBufferVK::getData()
{
    if (deviceBuffer->isFailed() || hostBuffer->isFailed())
        return {};
    // Copies device into host first, so the result includes what shaders last wrote, not only the
    // last upload.
    deviceBuffer->copyTo(*hostBuffer);
    if (hostBuffer->map() != VK_SUCCESS)
        return {};
    const auto* bytes = static_cast<const std::byte*>(hostBuffer->getMappedData());
    // Copies the whole host buffer, whatever size was last set.
    std::vector<std::byte> contents(bytes, bytes + hostBuffer->getSize());
    hostBuffer->unmap();
    return contents;
}

void ShaderStorageBufferVK::setData(const void* data, uint32_t dataSize)
{
    hostBuffer->setData(data, dataSize);
    hostBuffer->copyTo(*deviceBuffer);
}

void ShaderStorageBufferVK::setDataQueued(const void* data, uint32_t dataSize)
{
    const std::string title = "ShaderStorageBufferVK::setDataQueued()";
    // Waits for the previous queued copy so that writing the host buffer cannot change bytes that
    // copy is still reading.
    if (!CommandBufferVK::waitForSetup(queuedCopySerial, title))
        return;
    hostBuffer->setData(data, dataSize);
    auto commands = std::make_shared<CommandBufferVK>(getGraphicsCommandPool());
    VkCommandBuffer commandBuffer = commands->begin();
    if (!hostBuffer->recordCopyTo(commandBuffer, *deviceBuffer)) {
        if (commandBuffer != VK_NULL_HANDLE)
            commands->end();
        return;
    }
    // Later shaders and transfers (a read-back into the host twin) come
    // after the copy.
    recordTransferWritesBarrier(commandBuffer);
    // The command buffer holds both buffers, so they outlive the submission even if this object is
    // destroyed first.
    commands->holdUntilFreed(hostBuffer);
    commands->holdUntilFreed(deviceBuffer);
    queuedCopySerial = commands->submitSetup(title);
}
