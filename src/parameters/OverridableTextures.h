#pragma once
// The six input textures a user may replace with a file or a host layer.
// Not a parameter type, but shown by name (file-drop targets, change views).

#include <cstdint>
#include <string>
#include <vector>

enum OverridableTextures : int32_t {
    OverrideBackground = 0, OverrideCamera, OverrideFlare, OverrideFlaremap, OverrideLensDirtGenerator,
    OverrideLensDirtDefocus
};

std::vector<std::string> enumerationNames(OverridableTextures);
