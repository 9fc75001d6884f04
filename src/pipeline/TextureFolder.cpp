/*
 * Loads the textures of one resource folder lazily and keeps them for the rest of the process.
 * Each getter below owns one TextureFolder that is never deleted, and it calls load() before
 * handing out the list by reference, so the first caller pays for listing and decoding. load()
 * gathers the regular files, sorts them and makes them into 8-bit RGBA textures in one batch. Any
 * failure posts an error popup and leaves loaded false, so the next getter call tries again.
 */
#include "pipeline/TextureFolder.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"

#include <algorithm>
#include <system_error>

TextureFolder::TextureFolder(std::string name, const std::filesystem::path* directory, bool mipmapped)
    : name(std::move(name)), directory(directory), mipmapped(mipmapped)
{
}

void TextureFolder::load()
{
    if (loaded)
        return;
    textures.clear();

    std::error_code error;
    // The error_code overload does not throw, and it lets a permission or I/O error be reported
    // apart from a directory that simply does not exist.
    const bool exists = std::filesystem::exists(*directory, error);
    if (error) {
        sendMessage(ErrorPopup, name, name + " directory could not be read: " + error.message());
        return;
    }
    if (!exists) {
        sendMessage(ErrorPopup, name, name + " directory is empty.");
        return;
    }

    // A listing that fails half way (a denied folder, a vanished entry) is
    // reported and leaves the folder for the next call, never throws.
    std::vector<std::filesystem::path> files;
    std::filesystem::directory_iterator entries(*directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code statusError;
        // statusError is ignored on purpose: an entry whose status cannot be read counts as not a
        // regular file and is skipped, and the listing goes on.
        if (entries->is_regular_file(statusError))
            files.push_back(entries->path());
    }
    if (error) {
        sendMessage(ErrorPopup, name, name + " directory could not be read: " + error.message());
        return;
    }

    // Sorting makes the order of the list, and so each texture's index, independent of the order
    // the filesystem enumerates in.
    std::sort(files.begin(), files.end());
    std::vector<TextureFileRequest> requests;
    for (const std::filesystem::path& file : files)
        requests.push_back({file, mipmapped, VK_FORMAT_R8G8B8A8_UNORM});
    textures = makeTexturesFromFiles(requests);
    loaded = true;
}

namespace {

const std::vector<std::shared_ptr<TextureVK>>& loadedList(TextureFolder& folder)
{
    folder.load();
    return folder.textures;
}

} // namespace

const std::vector<std::shared_ptr<TextureVK>>& getGuiBackgrounds()
{
    // Made with new and never deleted, so a reference a caller holds to the list stays valid
    // through static destruction at exit.
    static auto& folder = *new TextureFolder("GUI Backgrounds", &guiBackgroundTexturesDirectory, false);
    return loadedList(folder);
}

const std::vector<std::shared_ptr<TextureVK>>& getLensTextures()
{
    static auto& folder = *new TextureFolder("Lens Textures", &lensTexturesDirectory, true);
    return loadedList(folder);
}

const std::vector<std::shared_ptr<TextureVK>>& getSmudgeTextures()
{
    static auto& folder = *new TextureFolder("Smudge Textures", &smudgeTexturesDirectory, false);
    return loadedList(folder);
}
