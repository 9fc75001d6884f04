#pragma once
// The meshes texture operations draw, each read from the meshes directory
// the first time it is used: the detailed squares are megabytes of text,
// and most projects draw with only a few of the ten.

#include <array>
#include <memory>
#include <mutex>

#include "gpu/MeshVK.h"

// One mesh of the set. Converts to the shared mesh, which it reads from its
// file on the first use; a mesh whose file fails is reported by its loader
// and stays empty.
class LazyMesh {
public:
    explicit LazyMesh(const char* fileName) : fileName(fileName) {}
    LazyMesh(const LazyMesh&) = delete;
    LazyMesh& operator=(const LazyMesh&) = delete;

    const std::shared_ptr<MeshVK>& get() const;
    operator const std::shared_ptr<MeshVK>&() const { return get(); }
    MeshVK* operator->() const { return get().get(); }

private:
    const char* fileName;
    mutable std::once_flag once;
    mutable std::shared_ptr<MeshVK> mesh;
};

struct MeshSet {
    // File names in member order.
    static constexpr std::array<const char*, 10> fileNames = {
        "round-square.obj",           "simple-square.obj",          "simple-square-mirror.obj",
        "simple-square-repeat.obj",   "simple-square-extend.obj",   "detailed-square.obj",
        "detailed-square-repeat.obj", "detailed-square-mirror.obj", "detailed-square-extend.obj",
        "quadrant-swap-square.obj",
    };

    LazyMesh roundSquare{fileNames[0]};
    LazyMesh simpleSquare{fileNames[1]};
    LazyMesh simpleSquareMirror{fileNames[2]};
    LazyMesh simpleSquareRepeat{fileNames[3]};
    LazyMesh simpleSquareExtend{fileNames[4]};
    LazyMesh detailedSquare{fileNames[5]};
    LazyMesh detailedSquareRepeat{fileNames[6]};
    LazyMesh detailedSquareMirror{fileNames[7]};
    LazyMesh detailedSquareExtend{fileNames[8]};
    LazyMesh quadrantSwapSquare{fileNames[9]};

    // The ten members in order, every one read.
    std::array<std::shared_ptr<MeshVK>, 10> all() const;
};

// The process's one set; its meshes are read as they are used.
MeshSet& getMeshSet();
