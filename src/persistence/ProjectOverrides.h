#pragma once
// The override images of a project: the files beside the project file whose
// names the project parameters hold, one per overridable texture.

#include "parameters/OverridableTextures.h"
#include "parameters/Parameter.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>

struct ProjectOverride {
    OverridableTextures which;
    const char* suffix; // after the project's name in the file written for it
    const char* word;   // in the message of a failed load
};

// The six overrides in the order they are opened and saved.
const std::array<ProjectOverride, 6>& projectOverrides();

// The project parameter that holds the file name of an override's image.
const ParameterPtr<std::string>& overrideNameParameter(OverridableTextures which);

// Takes an override image from a file; false when it could not be read.
using OverrideImageLoader = std::function<bool(OverridableTextures which, const std::filesystem::path& file)>;

// Hands every override image the project parameters name to load, as the
// file of that name in directory. A name that is not a plain file name (one
// that would lead out of the folder) is not loaded; it is reported like an
// image that could not be read, under "Opening project", and the others go on.
void loadProjectOverrideImages(const std::filesystem::path& directory, const OverrideImageLoader& load);
