#pragma once
// The ghosts and ghost groups that ship in the presets folder of the runtime
// tree.

#include <memory>
#include <string>
#include <vector>

class Ghost;

struct GhostGroupPreset {
    std::string name;
    std::vector<std::string> ghostNames;
};

// Every default ghost, each named after its preset file.
std::vector<std::shared_ptr<Ghost>> makeDefaultGhosts();

// The default ghost groups, listing their ghosts by name; "default" is the
// group a new project starts with.
std::vector<GhostGroupPreset> defaultGhostGroups();
