#include "gpu/MeshSet.h"

#include "core/Paths.h"

const std::shared_ptr<MeshVK>& LazyMesh::get() const
{
    std::call_once(once, [this] { mesh = std::make_shared<MeshVK>(meshesDirectory / fileName); });
    return mesh;
}

std::array<std::shared_ptr<MeshVK>, 10> MeshSet::all() const
{
    return {roundSquare,       simpleSquare,         simpleSquareMirror,   simpleSquareRepeat,   simpleSquareExtend,
            detailedSquare,    detailedSquareRepeat, detailedSquareMirror, detailedSquareExtend, quadrantSwapSquare};
}

MeshSet& getMeshSet()
{
    static MeshSet meshSet;
    return meshSet;
}
