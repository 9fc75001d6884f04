#include "gpu/MeshSet.h"

#include "core/Paths.h"
#include "gpu/MeshData.h"

#include <future>
#include <vector>

MeshSet::MeshSet()
{
    std::shared_ptr<MeshVK>* members[] = {
        &roundSquare,       &simpleSquare,         &simpleSquareMirror,   &simpleSquareRepeat,   &simpleSquareExtend,
        &detailedSquare,    &detailedSquareRepeat, &detailedSquareMirror, &detailedSquareExtend, &quadrantSwapSquare,
    };
    // The detailed squares are megabytes of text: they are read side by side,
    // each by a reader of its own, and only the uploads go one after another.
    std::vector<std::future<std::optional<MeshData>>> reads;
    for (const char* name : fileNames)
        reads.push_back(std::async(std::launch::async, readMeshFile, meshesDirectory / name));
    for (size_t i = 0; i < fileNames.size(); ++i)
        *members[i] = std::make_shared<MeshVK>(reads[i].get(), meshesDirectory / fileNames[i]);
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
