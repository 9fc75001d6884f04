#pragma once
// The meshes texture operations draw, read once from the meshes directory.

#include <array>
#include <memory>

#include "gpu/MeshVK.h"

struct MeshSet {
    std::shared_ptr<MeshVK> roundSquare;
    std::shared_ptr<MeshVK> simpleSquare;
    std::shared_ptr<MeshVK> simpleSquareMirror;
    std::shared_ptr<MeshVK> simpleSquareRepeat;
    std::shared_ptr<MeshVK> simpleSquareExtend;
    std::shared_ptr<MeshVK> detailedSquare;
    std::shared_ptr<MeshVK> detailedSquareRepeat;
    std::shared_ptr<MeshVK> detailedSquareMirror;
    std::shared_ptr<MeshVK> detailedSquareExtend;
    std::shared_ptr<MeshVK> quadrantSwapSquare;

    // File names in member order.
    static constexpr std::array<const char*, 10> fileNames = {
        "round-square.obj",           "simple-square.obj",          "simple-square-mirror.obj",
        "simple-square-repeat.obj",   "simple-square-extend.obj",   "detailed-square.obj",
        "detailed-square-repeat.obj", "detailed-square-mirror.obj", "detailed-square-extend.obj",
        "quadrant-swap-square.obj",
    };

    MeshSet();
    // The ten members in order.
    std::array<std::shared_ptr<MeshVK>, 10> all() const;
};

// Built on the first call from the meshes directory; a mesh whose file fails
// is reported by its loader and stays empty.
MeshSet& getMeshSet();
