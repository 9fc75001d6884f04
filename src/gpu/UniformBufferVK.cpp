#include "gpu/UniformBufferVK.h"

#include <string>

#include "core/Messages.h"

UniformBufferVK::UniformBufferVK(const void* data, uint32_t size) : size(size)
{
    BufferVK staging(VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, size, data);
    buffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, size, nullptr);
    staging.copyTo(*buffer);
    sendMessage(Debug, "UniformBufferVK", "UniformBuffer created, size: " + std::to_string(size));
}

UniformBufferVK::~UniformBufferVK()
{
    sendMessage(Debug, "UniformBufferVK", "UniformBuffer destroyed");
}
