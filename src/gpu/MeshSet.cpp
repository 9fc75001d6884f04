#include "gpu/MeshSet.h"

#include "core/Paths.h"

MeshSet::MeshSet()
{
    std::shared_ptr<MeshVK>* members[] = {
        &roundSquare,       &simpleSquare,         &simpleSquareMirror,   &simpleSquareRepeat,   &simpleSquareExtend,
        &detailedSquare,    &detailedSquareRepeat, &detailedSquareMirror, &detailedSquareExtend, &quadrantSwapSquare,
    };
    for (size_t i = 0; i < fileNames.size(); ++i)
        *members[i] = std::make_shared<MeshVK>(meshesDirectory / fileNames[i]);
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
