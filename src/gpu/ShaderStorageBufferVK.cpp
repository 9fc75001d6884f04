#include "gpu/ShaderStorageBufferVK.h"

#include <cstring>

namespace {
int storageBufferIdCounter = 0;
}

ShaderStorageBufferVK::ShaderStorageBufferVK(const void* initialData, uint32_t size)
{
    id = ++storageBufferIdCounter;
    hostBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                            size, initialData);
    deviceBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                                  VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, size, nullptr);
    hostBuffer->copyTo(*deviceBuffer);
}

std::vector<std::byte> ShaderStorageBufferVK::getData()
{
    if (deviceBuffer->isFailed() || hostBuffer->isFailed())
        return {};
    deviceBuffer->copyTo(*hostBuffer);
    if (hostBuffer->map() != VK_SUCCESS)
        return {};
    const auto* bytes = static_cast<const std::byte*>(hostBuffer->getMappedData());
    std::vector<std::byte> contents(bytes, bytes + hostBuffer->getSize());
    hostBuffer->unmap();
    return contents;
}

void ShaderStorageBufferVK::setData(const void* data, uint32_t dataSize)
{
    hostBuffer->setData(data, dataSize);
    hostBuffer->copyTo(*deviceBuffer);
}
