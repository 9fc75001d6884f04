#pragma once
// A triangle list read from a mesh file, before it goes to the GPU.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Five floats a vertex: position x, y, z, then texture coordinate u, v. The
// texture-operation pipeline declares the same 20-byte stride.
struct MeshVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 20);

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices; // three per triangle
};

// Reads the first mesh of the file, triangulated. Every problem is reported
// (ErrorPopup, "MeshVK::MeshVK()"); nothing comes back when there is no
// mesh, or when it has no faces or no vertices. A mesh without texture
// coordinates gets (0, 0).
std::optional<MeshData> readMeshFile(const std::filesystem::path& file);
