// Writes the default ghost and ghost-group presets into a runtime tree with
// the program's own writer, so that they always follow the current format.
// Usage: presetgen <root folder>

#include "DefaultPresets.h"

#include "core/AppState.h"
#include "core/Paths.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "persistence/GhostJson.h"

#include <filesystem>
#include <iostream>
#include <map>

namespace {
bool lastSaveSucceeded()
{
    return getAppState().lastFileOperation == FileSaved;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: presetgen <root folder>\n";
        return 2;
    }
    setupPaths(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(ghostsPresetsDirectory, error);
    std::filesystem::create_directories(ghostGroupsPresetsDirectory, error);

    std::map<std::string, std::shared_ptr<Ghost>> ghostsByName;
    for (const std::shared_ptr<Ghost>& ghost : makeDefaultGhosts()) {
        saveGhostToFile(ghost);
        if (!lastSaveSucceeded())
            return 1;
        ghostsByName[ghost->getName()] = ghost;
    }
    for (const GhostGroupPreset& preset : defaultGhostGroups()) {
        GhostGroup group(preset.name);
        for (const std::string& name : preset.ghostNames) {
            auto ghost = ghostsByName.find(name);
            if (ghost == ghostsByName.end()) {
                std::cerr << "presetgen: group " << preset.name << " names an unknown ghost: " << name << "\n";
                return 1;
            }
            group.addGhost(ghost->second);
        }
        saveGhostGroupToFile(group, preset.name);
        if (!lastSaveSucceeded())
            return 1;
    }
    return 0;
}
