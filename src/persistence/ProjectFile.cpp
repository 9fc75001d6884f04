#include "persistence/ProjectFile.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"
#include "persistence/JsonFile.h"
#include "persistence/ParameterJson.h"

namespace {
const char* const saveTitle = "Saving Project";
const char* const loadTitle = "Loading Project";
// A chain of conversions never needs this many steps; more means a cycle.
constexpr int maximumUpdateSteps = 12;

bool versionIs(const Json& project, const char* version)
{
    auto member = project.find("Version");
    return member != project.end() && member->is_string() && *member == version;
}

} // namespace

void saveProject()
{
    AppState& state = getAppState();
    if (!directoryExists(state.projectDirectory)) {
        sendMessage(Error, saveTitle, "Project path is not set or not a directory.");
        return;
    }
    if (!pipelineParameterManager) {
        sendMessage(Error, saveTitle, "The project parameters do not exist yet, nothing to save.");
        return;
    }
    Json object = {{"Version", jsonFormatVersion}, {"Asset Type", "Project"}};
    parametersToJson(pipelineParameterManager->collectParameters(), object);
    // The name is the project file's own (from Open, or from the save
    // dialog, which added the extension), so Save writes that very file.
    if (saveJsonFileExactly(object, state.projectDirectory, state.projectName))
        sendMessage(Info, saveTitle, "Project saved.");
    else
        sendMessage(Warning, saveTitle, "Could not save project.");
}

bool loadProject(const std::filesystem::path& directory, const std::string& fileName)
{
    Json object;
    bool read = readJsonFile(directory, fileName, object);
    AppState& state = getAppState();
    state.lastFileOperation = read ? FileLoaded : FileLoadFailed;
    state.lastFileOperationTime = currentTimeTicks();
    if (!read) {
        sendMessage(Error, loadTitle, "Could not load project file.");
        return false;
    }
    if (!matchesAssetType("Project", object)) {
        sendMessage(Error, loadTitle, "Project File does not seem to contain project data.");
        return false;
    }
    if (!pipelineParameterManager) {
        sendMessage(Error, loadTitle, "The project parameters do not exist yet, nothing was loaded.");
        return false;
    }
    // An old or unknown version is reported; every parameter object still
    // passes its own version check, so reading goes on either way.
    updateProject(object);
    parametersFromJson(pipelineParameterManager->collectParameters(), object, loadTitle,
                       "Could not find parameter in project file: ");
    // The favourite marks read above went through the recorded setter; a
    // freshly opened project starts with an empty history all the same.
    undoStack.clear();
    redoStack.clear();
    state.projectName = fileName;
    state.projectDirectory = directory;
    return true;
}

bool updateProject(Json& project)
{
    if (!hasVersionKey(project)) {
        sendMessage(Error, "Project Update Init", "Project File does not have a version key.");
        return false;
    }
    if (versionIs(project, jsonFormatVersion))
        return true;
    sendMessage(Info, "Old Project Version", "Project is not up to date, trying to convert it.");
    int steps = 0;
    while (!versionIs(project, jsonFormatVersion)) {
        if (!updateProjectStep(project)) {
            sendMessage(Error, "Updating Project", "Could not update project file.");
            return false;
        }
        if (++steps == maximumUpdateSteps) {
            sendMessage(Error, "Updating Project", "Project update loop ran too often, something is wrong.");
            return false;
        }
    }
    return true;
}

bool updateProjectStep(Json& project)
{
    if (!hasVersionKey(project)) {
        sendMessage(Error, "Project Update", "Project File does not have a version key.");
        return false;
    }
    const std::string version = project.at("Version").get<std::string>();
    if (version == "Alpha") {
        project["Version"] = "Bravo";
        sendMessage(Info, "Project Update", "Updated project from ALPHA to BRAVO.");
        return true;
    }
    if (version == "Bravo") {
        project["Version"] = "Charlie";
        sendMessage(Info, "Project Update", "Updated project from BRAVO to CHARLIE.");
        return true;
    }
    sendMessage(Error, "Project Update", "Project version is not supported or from the future.");
    return false;
}
