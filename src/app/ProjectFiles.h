#pragma once
// Opening and saving a project from the interface: the project parameters
// as one JSON file, and the override images the user replaced in this run
// written beside it under the project's name.

#include "interface/FileDialogModel.h"

#include <filesystem>
#include <string>

// "Glimmerdrome Project" (*.json).
FileFilter projectFileFilter();

// The open dialog, starting at the current project. On a choice, the chosen
// file's folder and name go into the arguments and the result is true.
bool openProjectDialog(std::filesystem::path& directory, std::string& fileName);

// The save dialog, starting at the current project. On a choice, the chosen
// folder and file name become the project's (a name typed without ".json"
// gets it, and the dialog asks before that file is replaced); true.
bool saveProjectAsDialog();

// Asks for a project, loads its parameters, then its override images.
void openProject();

// Asks for a place first when the project has none; writes the replaced
// override images, named after the project file without its ".json",
// records their names, then saves the parameters to the project file.
void saveProjectFiles();
