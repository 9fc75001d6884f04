#pragma once
// JSON forms of a ghost and a ghost group, their preset files, and the
// compact ghost-group text kept in a host project.

#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "persistence/JsonFile.h"

#include <memory>
#include <string>

void ghostToJson(const Ghost& ghost, Json& target);
void ghostGroupToJson(const GhostGroup& group, Json& target);

// Preset files, named by the ghost's "Ghost Name" or by the given name.
// Names that are not plain file names are refused.
void saveGhostToFile(const std::shared_ptr<Ghost>& ghost);
void saveGhostGroupToFile(const GhostGroup& group, const std::string& fileName);

void ghostFromJson(Ghost& ghost, const Json& data);
// Empties the group's ghosts first; the ghosts read are always new objects.
bool ghostGroupFromJson(GhostGroup& group, const Json& data);

bool loadGhostFromFile(const std::shared_ptr<Ghost>& ghost, const std::string& fileName);
bool loadGhostGroupFromFile(const std::shared_ptr<GhostGroup>& group, const std::string& fileName);

// The compact text leaves `text` unchanged when the group cannot be written
// (a name that is not valid UTF-8).
void ghostGroupToString(const GhostGroup& group, std::string& text);
std::string ghostGroupToString(const GhostGroup& group);
// A text that is not JSON leaves the group as it was.
bool ghostGroupFromString(GhostGroup& group, const std::string& text);
bool ghostGroupFromString(const std::string& text, GhostGroup& group);
