#include "interface/GhostPresetFiles.h"

#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/GhostPreviews.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "persistence/GhostJson.h"
#include "persistence/JsonFile.h"
#include "pipeline/TextureRegistries.h"

#include <system_error>

namespace {

void writePreview(TextureVK* texture, const std::filesystem::path& file)
{
    if (texture)
        texture->writeToFile(file, presetPreviewScale(texture->getWidth(), texture->getHeight()));
}

} // namespace

void saveGhostPreset(const std::shared_ptr<Ghost>& ghost)
{
    if (!ghost)
        return;
    const std::string name = ghost->getName();
    // The JSON writer refuses such a name with its own messages; the preview
    // must not be written under it either.
    saveGhostToFile(ghost);
    if (!isPlainFileName(name))
        return;
    writePreview(getGhostTextureMap().getGhostTexture(ghost->getId()).get(), ghostPreviewFile(name));
}

void saveGhostGroupPreset(const GhostGroup& group, const std::string& name)
{
    saveGhostGroupToFile(group, name);
    if (!isPlainFileName(name))
        return;
    writePreview(getStageOutputTextures().composite.get(), ghostGroupPreviewFile(name));
}

bool presetExists(const std::filesystem::path& directory, const std::string& name)
{
    // Asked every frame, so it reports nothing. A file that cannot be looked
    // at or read may still be there to be replaced, so it counts.
    std::string unread;
    if (lookAtFile(jsonFilePath(directory, name), unread) != FileCheck::Missing)
        return true;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        const std::string shortened = file.size() < 4 ? file : file.substr(0, file.size() - 4);
        if (shortened == name)
            return true;
    }
    return false;
}
