#pragma once
// The geometry a texture operation draws: a triangle list in two
// device-local buffers, vertices (MeshVertex, 20 bytes) and 32-bit indices.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "gpu/BufferVK.h"
#include "gpu/MeshData.h"

class MeshVK {
public:
    // Reads the first mesh of the file and uploads it; a file that cannot be
    // read is reported and gives a mesh without buffers (isEmpty()).
    explicit MeshVK(const std::filesystem::path& file);
    // Uploads a mesh read from the file before (readMeshFile); without data
    // (the read failed and was reported) the mesh has no buffers.
    MeshVK(const std::filesystem::path& file, std::optional<MeshData> data);
    ~MeshVK();
    MeshVK(const MeshVK&) = delete;
    MeshVK& operator=(const MeshVK&) = delete;

    const std::shared_ptr<BufferVK>& getVertexBuffer() const { return vertexBuffer; }
    const std::shared_ptr<BufferVK>& getIndexBuffer() const { return indexBuffer; }
    uint32_t getIndexCount() const { return indexCount; }
    // Nothing to draw: no buffers, or buffers whose creation failed.
    bool isEmpty() const;

private:
    std::shared_ptr<BufferVK> vertexBuffer;
    std::shared_ptr<BufferVK> indexBuffer;
    uint32_t indexCount = 0;
    // The set-up serial of the upload (0 when nothing was submitted).
    uint64_t uploadSerial = 0;
};
