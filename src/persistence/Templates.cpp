/*
 * Builds the ghost and ghost-group template lists from the two preset folders. presetFileNames
 * lists each folder's .json files in a fixed order. loadTemplates loads each file into a fresh
 * object and keeps only those that load. Once the ghost list is rebuilt, the selected ghost
 * template index is pulled back inside it.
 */
#include "persistence/Templates.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/GhostJson.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

std::vector<std::shared_ptr<Ghost>> ghostTemplates;
std::vector<std::shared_ptr<GhostGroup>> ghostGroupTemplates;

namespace {
// The preset files of a directory: regular entries whose extension is exactly
// ".json" (a "Ring.JSON" is not a preset). Sorted by name, so that the
// browser order and the saved template index do not depend on the order in
// which the file system happens to list the directory.
std::vector<std::string> presetFileNames(const std::filesystem::path& directory, const std::string& title)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entry(directory, error);
    // Each step reports into error instead of throwing. The loop stops at the first failure, and
    // any failure drops the names gathered so far, so a partly listed folder yields no presets.
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().extension() == ".json")
            names.push_back(entry->path().filename().string());
    }
    if (error) {
        sendMessage(Error, title, "Could not list the preset directory " + directory.string() + ": " + error.message());
        names.clear();
    }
    // std::sort compares bytes, so upper case comes first: "Zeta.json" sorts before "alpha.json".
    std::sort(names.begin(), names.end());
    return names;
}

void clampSelectedGhostTemplate()
{
    if (!pipelineParameterManager)
        return;
    auto& selected = pipelineParameterManager->ghosts->general->currentlySelectedGhostTemplate;
    // With no templates last is -1 and the index becomes 0; with three templates a selection of 7
    // becomes 2.
    int last = static_cast<int>(ghostTemplates.size()) - 1;
    selected->setValue(std::max(std::min(selected->value, last), 0));
}
} // namespace

void loadTemplates()
{
    ghostTemplates.clear();
    for (const std::string& fileName : presetFileNames(ghostsPresetsDirectory, "Ghost templates")) {
        auto ghost = std::make_shared<Ghost>("Ghost Template");
        if (!loadGhostFromFile(ghost, fileName))
            continue;
        // Every kept ghost template is made visible, whatever its file stored.
        ghost->visibility->setValue(true);
        ghostTemplates.push_back(ghost);
    }
    if (!ghostTemplates.empty())
        sendMessage(Success, "Ghost templates", "Loaded " + std::to_string(ghostTemplates.size()) + " ghost templates.");
    else
        sendMessage(Warning, "Ghost templates", "No ghost templates found, are they in the presets folder?");
    // Runs right after the ghost list changes and before the groups load, which do not affect it.
    clampSelectedGhostTemplate();

    ghostGroupTemplates.clear();
    for (const std::string& fileName : presetFileNames(ghostGroupsPresetsDirectory, "Ghost group templates")) {
        auto group = std::make_shared<GhostGroup>("Ghost Group Template");
        if (loadGhostGroupFromFile(group, fileName))
            ghostGroupTemplates.push_back(group);
    }
    if (!ghostGroupTemplates.empty())
        sendMessage(Success, "Ghost group templates",
                    "Loaded " + std::to_string(ghostGroupTemplates.size()) + " Ghost Group templates.");
    else
        sendMessage(Warning, "Ghost group templates", "No ghost group templates found, are they in the presets folder?");
}
