#include "gpu/MeshVK.h"

#include "core/Messages.h"
#include "gpu/MeshData.h"

MeshVK::MeshVK(const std::filesystem::path& file) : MeshVK(file, readMeshFile(file)) {}

MeshVK::MeshVK(const std::filesystem::path& file, std::optional<MeshData> data)
{
    if (!data)
        return;

    const VkDeviceSize vertexBytes = data->vertices.size() * sizeof(MeshVertex);
    const VkDeviceSize indexBytes = data->indices.size() * sizeof(uint32_t);
    const VkMemoryPropertyFlags hostMemory =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    BufferVK vertexStaging(VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, vertexBytes, data->vertices.data());
    BufferVK indexStaging(VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, indexBytes, data->indices.data());

    vertexBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, vertexBytes, nullptr);
    indexBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                             VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, indexBytes, nullptr);
    vertexStaging.copyTo(*vertexBuffer);
    indexStaging.copyTo(*indexBuffer);
    indexCount = static_cast<uint32_t>(data->indices.size());

    sendMessage(Debug, "MeshVK", "Mesh created, File: " + file.string());
}

MeshVK::~MeshVK()
{
    sendMessage(Debug, "MeshVK", "Mesh destroyed");
    indexBuffer.reset();
    vertexBuffer.reset();
}

bool MeshVK::isEmpty() const
{
    return !vertexBuffer || !indexBuffer || vertexBuffer->isFailed() || indexBuffer->isFailed() || indexCount == 0;
}
