#include "app/ProjectFiles.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "parameters/ParameterManagers.h"
#include "persistence/JsonFile.h"
#include "persistence/ProjectFile.h"
#include "pipeline/TextureRegistries.h"

#include <array>

namespace {

const char* const openTitle = "Opening project";

// The six overrides in the order they are opened and saved.
struct OverrideFile {
    OverridableTextures which;
    const char* suffix;
    const char* word; // in the message of a failed load
};
constexpr std::array<OverrideFile, 6> overrideFiles = {{
    {OverrideBackground, "_customBackground", "background"},
    {OverrideCamera, "_customLens", "camera"},
    {OverrideFlare, "_customFlare", "flare"},
    {OverrideFlaremap, "_customFlareMap", "flaremap"},
    {OverrideLensDirtGenerator, "_customLensDirt", "lens dirt generator"},
    {OverrideLensDirtDefocus, "_customLensDirtDefocus", "lens dirt defocus"},
}};

const ParameterPtr<std::string>& nameParameter(OverridableTextures which)
{
    PipelineParameterManager& project = *pipelineParameterManager;
    switch (which) {
    case OverrideCamera:
        return project.camera->overrideLensTextureName;
    case OverrideFlare:
        return project.flareGeneration->overrideFlareName;
    case OverrideFlaremap:
        return project.flaremap->overrideFlaremapName;
    case OverrideLensDirtGenerator:
        return project.lensDirt->generator->overrideLensDirtName;
    case OverrideLensDirtDefocus:
        return project.lensDirt->defocus->overrideLensDirtDefocusName;
    case OverrideBackground:
        break;
    }
    return project.overrideBackgroundTextureName;
}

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
    for (const OverrideFile& entry : overrideFiles) {
        const std::string stored = nameParameter(entry.which)->value;
        if (stored.empty())
            continue;
        // The program writes only plain names beside a project; anything
        // else in the file would read an image from elsewhere and copy it
        // next to the project on the next save.
        if (!isPlainFileName(stored) || !TextureVK::recreateFromFile(inputs.texture(entry.which), directory / stored))
            sendMessage(Error, openTitle, std::string("Failed to load ") + entry.word + " override texture " + stored);
    }
}

void saveProjectFiles()
{
    AppState& state = getAppState();
    while (!directoryExists(state.projectDirectory)) {
        if (!saveProjectAsDialog())
            return;
    }
    InputTextures& inputs = getInputTextures();
    for (const OverrideFile& entry : overrideFiles) {
        const std::shared_ptr<TextureVK> texture = inputs.texture(entry.which);
        if (!texture || texture->getCreationTime() <= inputs.creationTime)
            continue;
        const std::string fileName = state.projectName + entry.suffix + texture->formatToFileExtension();
        nameParameter(entry.which)->setValue(fileName);
        texture->writeToFile(state.projectDirectory / fileName, 1.0f);
    }
    saveProject();
}
