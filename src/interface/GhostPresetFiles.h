#pragma once
// Writing a ghost or a ghost group as a preset: the JSON file and its JPEG
// preview of the same name, side by side in the preset folder. A name that
// is not a plain file name (empty, ".", "..", a separator, a control
// character, absolute) writes neither file and gets the writer's failure
// message.

#include <filesystem>
#include <memory>
#include <string>

class Ghost;
class GhostGroup;

// presets/ghosts/<"Ghost Name">.json and .jpg, the preview from the ghost's
// rendered texture.
void saveGhostPreset(const std::shared_ptr<Ghost>& ghost);
// presets/ghostGroups/<name>.json and .jpg, the preview from the Composite
// output.
void saveGhostGroupPreset(const GhostGroup& group, const std::string& name);

// Whether saving name into directory replaces a preset: a file there whose
// name without its last four characters is name (the preview), or the JSON
// file the writer would write, also one that cannot be read. Sends nothing.
bool presetExists(const std::filesystem::path& directory, const std::string& name);
