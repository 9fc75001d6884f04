#pragma once
// The preview pictures of the ghost and ghost-group presets: a JPEG beside
// each preset file, of the same name, read into the ghost texture registry
// under the template's id.

#include <cstdint>
#include <filesystem>
#include <string>

class GhostTextureMap;

// presets/ghosts/<name>.jpg and presets/ghostGroups/<name>.jpg.
std::filesystem::path ghostPreviewFile(const std::string& ghostName);
std::filesystem::path ghostGroupPreviewFile(const std::string& groupName);

// The scale a preview is written at from a picture of this size: the written
// image holds about 250,000 pixels (a million bytes of RGBA), whatever the
// size of its source; a smaller source is scaled up.
float presetPreviewScale(uint32_t width, uint32_t height);

// Puts the preview of every ghost template and ghost-group template into the
// map. A missing ghost preview is reported and leaves its entry as it was; a
// group preview is read without looking for it first, so a missing or broken
// one gets the file reader's report and its fallback texture. A name that is
// not a plain file name is never looked up and counts as missing.
void loadGhostPreviews(GhostTextureMap& map);
