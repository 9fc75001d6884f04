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
const char* const projectExtension = "json";

// What override images are named after: the project file's name without the
// ".json" the save dialog adds, so that a typed "MyFlare" and a picked
// MyFlare.json, one and the same file, name the same images.
std::string overrideBaseName(const std::string& projectName)
{
    const std::string suffix = std::string(".") + projectExtension;
    return projectName.ends_with(suffix) ? projectName.substr(0, projectName.size() - suffix.size()) : projectName;
}

// The dialog's answer as folder and file name. On this platform a backslash
// is an ordinary character of a file name, so only the path library splits.
bool projectDialog(FileDialogMode mode, std::filesystem::path& directory, std::string& fileName)
{
    const AppState& state = getAppState();
    std::filesystem::path chosen;
    if (!openFileDialog(mode, chosen, state.projectDirectory, state.projectName, {projectFileFilter()},
                        projectExtension))
        return false;
    directory = chosen.parent_path();
    fileName = chosen.filename().string();
    return true;
}

} // namespace

FileFilter projectFileFilter()
{
    return {"Glimmerdrome Project", {projectExtension}};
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
        const std::string fileName =
            overrideBaseName(state.projectName) + entry.suffix + texture->formatToFileExtension();
        overrideNameParameter(entry.which)->setValue(fileName);
        texture->writeToFile(state.projectDirectory / fileName, 1.0f);
    }
    saveProject();
}
