/*
 * Converts ghosts and ghost groups between objects and JSON, and moves them through preset files
 * and compact text. Writing stamps each object with jsonFormatVersion and leaves the parameters to
 * parametersToJson. Reading a ghost refuses a missing or different Version before any parameter is
 * read. File loads go through readJsonFile and matchesAssetType and record their outcome in the
 * shared app state, while saves are recorded inside saveJsonFile. During static initialisation the
 * file also installs loadGhostGroupFromFile as the ghost-group loader.
 */
#include "persistence/GhostJson.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "parameters/PipelineParameterManager.h"
#include "persistence/ParameterJson.h"

namespace {

constexpr const char* ghostReadTitle = "Ghost Deserialization";
constexpr const char* groupReadTitle = "Ghost Group Deserialization";

void recordLoad(bool loaded)
{
    // Stores the outcome together with the time, so a failed read replaces an earlier success in
    // the app state.
    AppState& state = getAppState();
    state.lastFileOperation = loaded ? FileLoaded : FileLoadFailed;
    state.lastFileOperationTime = currentTimeTicks();
}

} // namespace

// Every catalogue starts with the preset group, wherever it is made; the
// persistence library's users link this file by this name.
extern "C" const bool glimmerdromeGhostGroupLoaderInstalled = [] {
    setGhostGroupLoader(loadGhostGroupFromFile);
    return true;
}();

void ghostToJson(const Ghost& ghost, Json& target)
{
    if (!target.is_object())
        target = Json::object();
    target["Version"] = jsonFormatVersion;
    parametersToJson(ghost.parameters, target);
}

void ghostGroupToJson(const GhostGroup& group, Json& target)
{
    if (!target.is_object())
        target = Json::object();
    target["Version"] = jsonFormatVersion;
    target["Group Name"] = group.getName();
    // A "ghosts" member that is not an array is removed, and push_back then creates a fresh array.
    // An existing array is kept and appended to.
    if (target.contains("ghosts") && !target["ghosts"].is_array())
        target.erase("ghosts");
    for (const auto& ghost : group.ghosts) {
        // Null entries are skipped, so the written array can be shorter than group.ghosts.
        if (!ghost)
            continue;
        Json object = Json::object();
        ghostToJson(*ghost, object);
        target["ghosts"].push_back(std::move(object));
    }
}

void saveGhostToFile(const std::shared_ptr<Ghost>& ghost)
{
    if (!ghost)
        return;
    Json object = Json::object();
    object["Asset Type"] = "Ghost";
    ghostToJson(*ghost, object);
    // The ghost's name parameter becomes the file name as it stands. writeJson refuses it unless
    // it is a plain file name, and adds .json when it is missing.
    const std::string name = ghost->name->value;
    if (saveJsonFile(object, ghostsPresetsDirectory, name))
        sendMessage(Success, "Ghost Serialization", "Ghost saved to file: " + name);
    else
        sendMessage(Warning, "Ghost Serialization", "Could not save ghost to file: " + name);
}

void saveGhostGroupToFile(const GhostGroup& group, const std::string& fileName)
{
    Json object = Json::object();
    object["Asset Type"] = "Ghost Group";
    ghostGroupToJson(group, object);
    if (saveJsonFile(object, ghostGroupsPresetsDirectory, fileName))
        sendMessage(Success, "Ghost Group Serialization", "Ghost Group saved to file: " + fileName);
    else
        sendMessage(Warning, "Ghost Group Serialization", "Could not save ghost group to file: " + fileName);
}

void ghostFromJson(Ghost& ghost, const Json& data)
{
    if (!hasVersionKey(data)) {
        sendMessage(Error, ghostReadTitle, "Ghost does not have a version key.");
        return;
    }
    // Tested for equality, so any other version, older or newer, is refused with this message.
    if (data["Version"] != jsonFormatVersion) {
        sendMessage(Error, ghostReadTitle, "Ghost seems to be from the future.");
        return;
    }
    parametersFromJson(ghost.parameters, data, ghostReadTitle, "Could not find parameter: ");
}

bool ghostGroupFromJson(GhostGroup& group, const Json& data)
{
    // Cleared before any check, so a group read from invalid data ends up empty rather than
    // unchanged.
    group.clearGhosts();
    if (!hasVersionKey(data)) {
        sendMessage(Error, groupReadTitle, "Ghost Group does not have a version key.");
        return false;
    }
    if (data["Version"] != jsonFormatVersion) {
        sendMessage(Error, groupReadTitle, "Ghost Group seems to be from the future.");
        return false;
    }
    const Json* name = findMember(data, "Group Name");
    if (!name) {
        sendMessage(Error, groupReadTitle, "Could not find group name.");
        return false;
    }
    if (!name->is_string()) {
        sendMessage(Error, groupReadTitle, "Group name is not a string.");
        return false;
    }
    group.setName(name->get<std::string>());
    const Json* ghosts = findMember(data, "ghosts");
    // A group without a ghosts member still succeeds, named but empty.
    if (!ghosts) {
        sendMessage(Info, groupReadTitle, "JSON appears to contain no ghosts.");
        return true;
    }
    if (!ghosts->is_array()) {
        sendMessage(Error, groupReadTitle, "Ghosts are not an array!");
        return false;
    }
    for (const Json& element : *ghosts) {
        // A non-object element is reported and skipped, and the rest of the array still loads.
        if (!element.is_object()) {
            sendMessage(Error, groupReadTitle, "Ghost is not an object!");
            continue;
        }
        // A ghost is added even when ghostFromJson refuses its data; it then keeps the parameters
        // it was constructed with.
        auto ghost = std::make_shared<Ghost>("Untitled GhostGroup Ghost");
        ghostFromJson(*ghost, element);
        group.addGhost(ghost);
    }
    return true;
}

bool loadGhostFromFile(const std::shared_ptr<Ghost>& ghost, const std::string& fileName)
{
    Json object;
    bool read = readJsonFile(ghostsPresetsDirectory, fileName, object);
    recordLoad(read);
    if (!read) {
        sendMessage(Error, ghostReadTitle, "Could not load ghost from file: " + fileName);
        return false;
    }
    if (!matchesAssetType("Ghost", object)) {
        sendMessage(Error, ghostReadTitle, "File '" + fileName + "' does not seem to contain Ghost data.");
        return false;
    }
    // With a null pointer, the call only checks that the file reads and has the right Asset Type.
    if (ghost)
        ghostFromJson(*ghost, object);
    return true;
}

bool loadGhostGroupFromFile(const std::shared_ptr<GhostGroup>& group, const std::string& fileName)
{
    Json object;
    bool read = readJsonFile(ghostGroupsPresetsDirectory, fileName, object);
    recordLoad(read);
    if (!read) {
        sendMessage(Error, groupReadTitle, "Could not load Ghost Group from file: " + fileName);
        return false;
    }
    if (!matchesAssetType("Ghost Group", object)) {
        sendMessage(Error, groupReadTitle, "File '" + fileName + "' does not seem to contain GhostGroup data.");
        return false;
    }
    // Returns true once the Asset Type matches, whatever ghostGroupFromJson then reports.
    if (group)
        ghostGroupFromJson(*group, object);
    return true;
}

void ghostGroupToString(const GhostGroup& group, std::string& text)
{
    Json object = Json::object();
    ghostGroupToJson(group, object);
    std::string compact;
    std::string failure;
    // Indent -1 gives the single-line form.
    if (!serializeJson(object, -1, compact, failure)) {
        sendMessage(Error, "Ghost Group Serialization", "Could not write ghost group as text: " + failure);
        return;
    }
    text = std::move(compact);
}

std::string ghostGroupToString(const GhostGroup& group)
{
    std::string text;
    ghostGroupToString(group, text);
    return text;
}

bool ghostGroupFromString(GhostGroup& group, const std::string& text)
{
    Json object;
    std::string failure;
    if (!parseJsonText(text, object, failure)) {
        sendMessage(Error, groupReadTitle, "Could not parse string into JSON: " + failure);
        return false;
    }
    return ghostGroupFromJson(group, object);
}

// Forwards to the other overload with the arguments swapped.
bool ghostGroupFromString(const std::string& text, GhostGroup& group) { return ghostGroupFromString(group, text); }
