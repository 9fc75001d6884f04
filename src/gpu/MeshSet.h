#pragma once
// The meshes texture operations draw, each uploaded the first time it is
// used. The files (the detailed squares are megabytes of text) are read
// either then or, once the engine is up, ahead on a thread of their own, so
// that a first render does not wait for the parsing.

#include <array>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "gpu/MeshVK.h"

// One mesh of the set. Converts to the shared mesh, which it uploads on the
// first use, from its file or from what startReading read ahead; a mesh
// whose file fails is reported by its reader and stays empty.
class LazyMesh {
public:
    explicit LazyMesh(const char* fileName) : fileName(fileName) {}
    LazyMesh(const LazyMesh&) = delete;
    LazyMesh& operator=(const LazyMesh&) = delete;

    const std::shared_ptr<MeshVK>& get() const;
    operator const std::shared_ptr<MeshVK>&() const { return get(); }
    MeshVK* operator->() const { return get().get(); }

    // The read of the file ahead, to be run by a reader of the set; none
    // when a read was handed out before or the mesh was used already.
    std::optional<std::packaged_task<std::optional<MeshData>()>> readAhead();

private:
    const char* fileName;
    mutable std::once_flag once;
    mutable std::shared_ptr<MeshVK> mesh;
    mutable std::mutex readingMutex;
    mutable std::future<std::optional<MeshData>> reading;
    mutable bool used = false;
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
    // Starts reading the members' files ahead, in member order, on a thread
    // of its own (reads never overlap: see readMeshFile).
    void startReading();
    // Waits for the reader (the engine's end calls it first).
    void finishReading();
    ~MeshSet();

private:
    std::future<void> reader;
};

// The process's one set; its meshes are read as they are used.
MeshSet& getMeshSet();
