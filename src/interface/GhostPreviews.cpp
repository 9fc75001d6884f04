/*
 * Builds the preview file paths of ghost and ghost-group presets, chooses the scale a preview is
 * written at, and loads previews into a GhostTextureMap keyed by template id. Ghost previews are
 * checked with checkFile before they are read. Group previews are read directly. When a group name
 * is not a plain file name, a TextureVK is built from a DecodedTextureFile with empty image fields
 * instead.
 */
#include "interface/GhostPreviews.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "persistence/JsonFile.h"
#include "persistence/Templates.h"
#include "pipeline/TextureRegistries.h"

#include <cmath>

std::filesystem::path ghostPreviewFile(const std::string& ghostName)
{
    return ghostsPresetsDirectory / (ghostName + ".jpg");
}

std::filesystem::path ghostGroupPreviewFile(const std::string& groupName)
{
    return ghostGroupsPresetsDirectory / (groupName + ".jpg");
}

float presetPreviewScale(uint32_t width, uint32_t height)
{
    const double bytes = static_cast<double>(width) * static_cast<double>(height) * 4.0;
    // The scale is sqrt(1,000,000 / bytes). A 1000x1000 source is 4,000,000 bytes, so the scale is
    // 0.5 and the preview is 500x500. A zero-sized source gets 1.
    return bytes > 0.0 ? static_cast<float>(std::sqrt(1'000'000.0 / bytes)) : 1.0f;
}

void loadGhostPreviews(GhostTextureMap& map)
{
    // A name comes from inside a preset file; one that would lead out of the
    // presets folder names no preview and counts as missing.
    for (const std::shared_ptr<Ghost>& ghost : ghostTemplates) {
        const std::string& name = ghost->getName();
        const std::filesystem::path file = isPlainFileName(name) ? ghostPreviewFile(name) : std::filesystem::path();
        // One that cannot be read is reported with its reason instead.
        const FileCheck check = file.empty() ? FileCheck::Missing : checkFile(file, "Ghost Previews");
        if (check == FileCheck::Missing)
            sendMessage(Warning, "Ghost Previews", "Preview for Ghost " + name + " does not exist.");
        if (check != FileCheck::Readable)
            continue;
        // Only a Readable check gets here. A missing or unreadable preview leaves whatever texture
        // this id already had.
        map.textures[ghost->getId()] = makeTextureFromFile(file, false, VK_FORMAT_R8G8B8A8_UNORM);
    }
    for (const std::shared_ptr<GhostGroup>& group : ghostGroupTemplates) {
        const std::filesystem::path file = ghostGroupPreviewFile(group->getName());
        map.textures[group->getId()] =
            isPlainFileName(group->getName())
                ? makeTextureFromFile(file, false, VK_FORMAT_R8G8B8A8_UNORM)
                : std::make_shared<TextureVK>(DecodedTextureFile{file, false, {}, {}}, false, VK_FORMAT_R8G8B8A8_UNORM);
    }
}
