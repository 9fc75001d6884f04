// Writes the default ghost and ghost-group presets into a runtime tree with
// the program's own writer, so that they always follow the current format.
// Usage: presetgen <root folder> <list file>
// The list file (kept in the build folder) names the files the last run
// wrote, so that a preset dropped from the defaults does not linger in the
// tree in an old format; presets saved by hand are never touched.

#include "DefaultPresets.h"

#include "core/AppState.h"
#include "core/Paths.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "persistence/GhostJson.h"
#include "persistence/JsonFile.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace {
bool lastSaveSucceeded()
{
    return getAppState().lastFileOperation == FileSaved;
}

std::set<std::filesystem::path> readList(const std::filesystem::path& listFile)
{
    std::set<std::filesystem::path> files;
    std::ifstream in(listFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            files.insert(std::filesystem::absolute(line).lexically_normal());
    return files;
}

bool writeList(const std::filesystem::path& listFile, const std::set<std::filesystem::path>& files)
{
    std::ofstream out(listFile, std::ios::trunc);
    for (const std::filesystem::path& file : files)
        out << file.string() << "\n";
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: presetgen <root folder> <list file>\n";
        return 2;
    }
    const std::filesystem::path listFile = argv[2];
    // Absolute paths, so that the list compares equal whatever the folder
    // the tool is started from.
    setupPaths(std::filesystem::absolute(argv[1]).lexically_normal());
    std::error_code error;
    std::filesystem::create_directories(ghostsPresetsDirectory, error);
    std::filesystem::create_directories(ghostGroupsPresetsDirectory, error);

    std::set<std::filesystem::path> written;
    std::map<std::string, std::shared_ptr<Ghost>> ghostsByName;
    for (const std::shared_ptr<Ghost>& ghost : makeDefaultGhosts()) {
        saveGhostToFile(ghost);
        if (!lastSaveSucceeded())
            return 1;
        ghostsByName[ghost->getName()] = ghost;
        written.insert(jsonFilePath(ghostsPresetsDirectory, ghost->getName()));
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
        written.insert(jsonFilePath(ghostGroupsPresetsDirectory, preset.name));
    }
    for (const std::filesystem::path& file : readList(listFile)) {
        if (!written.count(file))
            std::filesystem::remove(file, error);
    }
    return writeList(listFile, written) ? 0 : 1;
}
