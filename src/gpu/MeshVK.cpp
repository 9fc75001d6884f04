#include "gpu/MeshVK.h"

#include "core/Messages.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/MeshData.h"
#include "gpu/OperationBarrier.h"
#include "gpu/VulkanContext.h"

MeshVK::MeshVK(const std::filesystem::path& file) : MeshVK(file, readMeshFile(file)) {}

MeshVK::MeshVK(const std::filesystem::path& file, std::optional<MeshData> data)
{
    if (!data)
        return;

    const VkDeviceSize vertexBytes = data->vertices.size() * sizeof(MeshVertex);
    const VkDeviceSize indexBytes = data->indices.size() * sizeof(uint32_t);
    const VkMemoryPropertyFlags hostMemory =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    auto vertexStaging =
        std::make_shared<BufferVK>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, vertexBytes, data->vertices.data());
    auto indexStaging =
        std::make_shared<BufferVK>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, indexBytes, data->indices.data());

    vertexBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, vertexBytes, nullptr);
    indexBuffer = std::make_shared<BufferVK>(VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                             VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, indexBytes, nullptr);

    // Submitted without a wait: a mesh is first used in the middle of a
    // render, and a wait there would drain all the work queued before it.
    // The barrier makes the copies visible to every later draw.
    auto commands = std::make_shared<CommandBufferVK>(getGraphicsCommandPool());
    VkCommandBuffer commandBuffer = commands->begin();
    const bool vertices = vertexStaging->recordCopyTo(commandBuffer, *vertexBuffer);
    const bool indices = indexStaging->recordCopyTo(commandBuffer, *indexBuffer);
    if (vertices || indices) {
        recordTransferWritesBarrier(commandBuffer);
        commands->holdUntilFreed(vertexStaging);
        commands->holdUntilFreed(indexStaging);
        uploadSerial = commands->submitSetup("MeshVK::MeshVK()");
    } else if (commandBuffer != VK_NULL_HANDLE) {
        commands->end();
    }
    indexCount = static_cast<uint32_t>(data->indices.size());

    sendMessage(Debug, "MeshVK", "Mesh created, File: " + file.string());
}

MeshVK::~MeshVK()
{
    // Buffers whose upload may still be queued go with the next idle wait.
    // After the engine's end none comes, and a set that is a static may go
    // after that wait's list.
    if (uploadSerial != 0 && !graphicsEnded() && !CommandBufferVK::setupDone(uploadSerial)) {
        CommandBufferVK::releaseAfterIdle(vertexBuffer);
        CommandBufferVK::releaseAfterIdle(indexBuffer);
    }
    sendMessage(Debug, "MeshVK", "Mesh destroyed");
    indexBuffer.reset();
    vertexBuffer.reset();
}

bool MeshVK::isEmpty() const
{
    return !vertexBuffer || !indexBuffer || vertexBuffer->isFailed() || indexBuffer->isFailed() || indexCount == 0;
}
