#pragma once
// The ghost and ghost-group presets on disk, offered to the user as templates.

#include <memory>
#include <vector>

class Ghost;
class GhostGroup;

// One entry per preset that could be loaded; replaced as a whole by
// loadTemplates.
extern std::vector<std::shared_ptr<Ghost>> ghostTemplates;
extern std::vector<std::shared_ptr<GhostGroup>> ghostGroupTemplates;

// Rebuilds both lists from the two preset directories, reports the counts and
// keeps "Currently Selected Ghost Template" inside the ghost list.
void loadTemplates();
