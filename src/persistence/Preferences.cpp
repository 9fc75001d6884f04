/*
 * Saves and loads the interface parameters as one preferences object in the configuration folder.
 * Saving wraps every parameter of the interface manager with the version and the asset type.
 * Loading checks the file, reads it and records the attempt in the shared app state. It accepts
 * the object only when its kind and version match, then hands it to the parameter reader.
 */
#include "persistence/Preferences.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "parameters/ParameterManagers.h"
#include "persistence/JsonFile.h"
#include "persistence/ParameterJson.h"

namespace {
const char* const preferencesFileName = "preferences.json";
const char* const loadTitle = "Loading preferences";
} // namespace

void savePreferences()
{
    if (!guiParameterManager) {
        sendMessage(Error, "Preferences", "The interface parameters do not exist yet, nothing to save.");
        return;
    }
    Json object = {{"Version", jsonFormatVersion}, {"Asset Type", "Preferences"}};
    parametersToJson(guiParameterManager->collectParameters(), object);
    // saveJsonFile appends ".json" to this base name, which gives the preferencesFileName that
    // loadPreferences reads.
    if (saveJsonFile(object, configDirectory, "preferences"))
        sendMessage(Info, "Preferences", "Preferences saved.");
    else
        sendMessage(Warning, "Preferences", "Could not save preferences.");
}

bool loadPreferences()
{
    switch (checkFile(configDirectory / preferencesFileName, loadTitle)) {
    case FileCheck::Readable:
        break;
    // A missing file is the normal first start, hence Info rather than Error; an unreadable file
    // returns without a message of its own here.
    case FileCheck::Missing:
        sendMessage(Info, loadTitle, "No preferences file found.");
        return false;
    case FileCheck::Unreadable:
        return false;
    }
    Json object;
    bool read = readJsonFile(configDirectory, preferencesFileName, object);
    AppState& state = getAppState();
    // Recorded before the kind and version checks, so a file that parses but is refused still
    // counts as loaded.
    state.lastFileOperation = read ? FileLoaded : FileLoadFailed;
    state.lastFileOperationTime = currentTimeTicks();
    if (!read) {
        sendMessage(Error, loadTitle, "Could not load preferences file.");
        return false;
    }
    if (!matchesAssetType("Preferences", object)) {
        sendMessage(Error, loadTitle, "Preferences File does not seem to contain preference data.");
        return false;
    }
    if (!hasVersionKey(object)) {
        sendMessage(Error, loadTitle, "Preferences File does not have a version key.");
        return false;
    }
    if (object.at("Version") != jsonFormatVersion) {
        sendMessage(Error, loadTitle, "Preferences File seems to be from the future.");
        return false;
    }
    if (!guiParameterManager) {
        sendMessage(Error, loadTitle, "The interface parameters do not exist yet, nothing was loaded.");
        return false;
    }
    parametersFromJson(guiParameterManager->collectParameters(), object, loadTitle,
                       "Could not find parameter in preferences file: ");
    return true;
}
