/*
 * Lets each of the ten meshes be read either by a task handed out once through readAhead or by its
 * first get, with a mutex-guarded used flag and future deciding which. startReading gathers every
 * task still available and runs them in member order on one async thread, and get waits on that
 * thread's result for its own mesh.
 */
#include "gpu/MeshSet.h"

#include "core/Paths.h"

#include <initializer_list>
#include <system_error>
#include <vector>

const std::shared_ptr<MeshVK>& LazyMesh::get() const
{
    std::call_once(once, [this] {
        std::future<std::optional<MeshData>> ahead;
        {
            std::lock_guard lock(readingMutex);
            used = true;
            ahead = std::move(reading);
        }
        const std::filesystem::path file = meshesDirectory / fileName;
        // Outer empty: no result came from ahead, so MeshVK reads the file itself; inner empty:
        // the ahead read failed and was reported, so the mesh stays empty without a second read.
        std::optional<std::optional<MeshData>> data;
        if (ahead.valid()) {
            try {
                data = ahead.get();
            } catch (const std::future_error&) {
                // The read was never run: the file is read here.
            }
        }
        mesh = data ? std::make_shared<MeshVK>(file, std::move(*data)) : std::make_shared<MeshVK>(file);
    });
    return mesh;
}

std::optional<std::packaged_task<std::optional<MeshData>()>> LazyMesh::readAhead()
{
    std::lock_guard lock(readingMutex);
    // Once get has taken the future or a task was handed out, no second read is offered.
    if (used || reading.valid())
        return std::nullopt;
    std::packaged_task<std::optional<MeshData>()> task(
        [file = meshesDirectory / fileName] { return readMeshFile(file); });
    reading = task.get_future();
    return task;
}

std::array<std::shared_ptr<MeshVK>, 10> MeshSet::all() const
{
    return {roundSquare,       simpleSquare,         simpleSquareMirror,   simpleSquareRepeat,   simpleSquareExtend,
            detailedSquare,    detailedSquareRepeat, detailedSquareMirror, detailedSquareExtend, quadrantSwapSquare};
}

void MeshSet::startReading()
{
    using Task = std::packaged_task<std::optional<MeshData>()>;
    auto tasks = std::make_shared<std::vector<Task>>();
    for (LazyMesh* member : {&roundSquare, &simpleSquare, &simpleSquareMirror, &simpleSquareRepeat, &simpleSquareExtend,
                             &detailedSquare, &detailedSquareRepeat, &detailedSquareMirror, &detailedSquareExtend,
                             &quadrantSwapSquare})
        if (std::optional<Task> task = member->readAhead())
            tasks->push_back(std::move(*task));
    if (tasks->empty())
        return;
    // The previous reader finishes before its future is replaced.
    if (reader.valid())
        reader.wait();
    try {
        reader = std::async(std::launch::async, [tasks] {
            for (Task& task : *tasks)
                task();
        });
    } catch (const std::system_error&) {
        // Without a reader the tasks go with the last reference to them, and
        // each mesh finds a broken promise and reads its file at the first use.
    }
}

void MeshSet::finishReading()
{
    if (reader.valid())
        reader.wait();
}

// The reader thread is waited for so that it does not outlive the set.
MeshSet::~MeshSet() { finishReading(); }

MeshSet& getMeshSet()
{
    static MeshSet meshSet;
    return meshSet;
}
