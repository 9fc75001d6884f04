/*
 * Fills a shared BufferVK from the given bytes through host-visible, host-coherent memory at
 * construction, and logs creation and destruction. Since the BufferVK is shared, it can outlive
 * this object.
 */
#include "gpu/UniformBufferVK.h"

#include <string>

#include "core/Messages.h"

UniformBufferVK::UniformBufferVK(const void* data, uint32_t size) : size(size)
{
    // Host writes before a submission are visible to it: no barrier needed.
    buffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                        size, data);
    sendMessage(Debug, "UniformBufferVK", "UniformBuffer created, size: " + std::to_string(size));
}

UniformBufferVK::~UniformBufferVK()
{
    sendMessage(Debug, "UniformBufferVK", "UniformBuffer destroyed");
}
