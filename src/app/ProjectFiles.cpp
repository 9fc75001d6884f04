#include "app/ProjectFiles.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "persistence/ProjectFile.h"
#include "persistence/ProjectOverrides.h"
#include "pipeline/TextureRegistries.h"

namespace {

const char* const openTitle = "Opening project";

// The dialog's answer as folder and file name. On this platform a backslash
// is an ordinary character of a file name, so only the path library splits.
bool projectDialog(FileDialogMode mode, std::filesystem::path& directory, std::string& fileName)
{
    const AppState& state = getAppState();
    std::filesystem::path chosen;
    if (!openFileDialog(mode, chosen, state.projectDirectory, state.projectName, {projectFileFilter()}))
        return false;
    directory = chosen.parent_path();
    fileName = chosen.filename().string();
    return true;
}

} // namespace

FileFilter projectFileFilter()
{
    return {"Glimmerdrome Project", {"json"}};
}

bool openProjectDialog(std::filesystem::path& directory, std::string& fileName)
{
    return projectDialog(FileDialogMode::Open, directory, fileName);
}

bool saveProjectAsDialog()
{
    AppState& state = getAppState();
    return projectDialog(FileDialogMode::Save, state.projectDirectory, state.projectName);
}

void openProject()
{
    std::filesystem::path directory = getAppState().projectDirectory;
    std::string name = getAppState().projectName;
    if (!openProjectDialog(directory, name))
        return;
    if (!loadProject(directory, name)) {
        sendMessage(Error, openTitle, "Failed to open project " + name);
        return;
    }
    InputTextures& inputs = getInputTextures();
    loadProjectOverrideImages(directory, [&](OverridableTextures which, const std::filesystem::path& file) {
        return TextureVK::recreateFromFile(inputs.texture(which), file);
    });
}

void saveProjectFiles()
{
    AppState& state = getAppState();
    while (!directoryExists(state.projectDirectory)) {
        if (!saveProjectAsDialog())
            return;
    }
    InputTextures& inputs = getInputTextures();
    for (const ProjectOverride& entry : projectOverrides()) {
        const std::shared_ptr<TextureVK> texture = inputs.texture(entry.which);
        if (!texture || texture->getCreationTime() <= inputs.creationTime)
            continue;
        const std::string fileName = state.projectName + entry.suffix + texture->formatToFileExtension();
        overrideNameParameter(entry.which)->setValue(fileName);
        texture->writeToFile(state.projectDirectory / fileName, 1.0f);
    }
    saveProject();
}
