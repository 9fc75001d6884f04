#pragma once
// Project files: every project parameter in one flat JSON object, with the
// update of projects written by other versions of the system.

#include "persistence/JsonFile.h"

#include <filesystem>
#include <string>

// Writes the project to AppState::projectDirectory / projectName, the name
// taken as the whole file name.
void saveProject();

// Reads directory/fileName (the name exactly as given) into the project
// parameters, empties the undo and redo stacks and takes the file's name (as
// given) and directory as the project's. True when the file was read and is a project.
bool loadProject(const std::filesystem::path& directory, const std::string& fileName);

// Brings the project's "Version" to "Alpha" step by step; true when it is
// "Alpha" at the end.
bool updateProject(Json& project);

// Converts the project by one version.
bool updateProjectStep(Json& project);
