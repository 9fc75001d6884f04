/*
 * Runs the file dialogs that write a texture to an image file and that replace a texture with one
 * read from disk, both offering the same filter list. Saving starts in the texture's folder with
 * its file name. Opening rejects an unsupported extension with an error message before any load is
 * tried, and asks for a new render only once the replacement succeeded.
 */
#include "interface/ImageDialogs.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/ImageFile.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"

const std::vector<FileFilter>& imageFileFilters()
{
    // Built once on first call; the returned reference stays valid for the rest of the program.
    static const std::vector<FileFilter> filters = {
        {"LDR Image File", {"png", "jpg", "jpeg", "bmp"}},
        {"HDR Image File", {"hdr"}},
    };
    return filters;
}

bool saveImageDialog(TextureVK& texture)
{
    std::filesystem::path chosen;
    if (!openFileDialog(FileDialogMode::Save, chosen, texture.getDirectory(), texture.getFileName().string(),
            imageFileFilters()))
        return false;
    // Written at scale 1.0; true follows once a path is chosen, whatever the write does.
    texture.writeToFile(chosen, 1.0f);
    return true;
}

bool openOverrideImageDialog(std::shared_ptr<TextureVK>& texture)
{
    std::filesystem::path chosen;
    // An empty pointer opens the dialog with no starting folder.
    const std::filesystem::path directory = texture ? texture->getDirectory() : std::filesystem::path();
    if (!openFileDialog(FileDialogMode::Open, chosen, directory, "", imageFileFilters()))
        return false;
    if (!isSupportedImageFile(chosen.string())) {
        sendMessage(Error, "File Dialog", "The selected file format is not supported.");
        return false;
    }
    // The file constructor checks the header against the device before
    // decoding, and keeps the old texture when the file does not load.
    if (!TextureVK::recreateFromFile(texture, chosen))
        return false;
    // Reached only after a successful replace, so a cancelled or failed load asks for no render.
    getAppState().renderRequested = true;
    return true;
}
