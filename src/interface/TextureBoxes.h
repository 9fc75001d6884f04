#pragma once
// The two boxes through which a user chooses images: the override box of a
// replaceable input texture, and a scrolling row of texture tiles bound to
// an index.

#include "parameters/OverridableTextures.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TextureVK;

// The override switch of which (none for the background) and a button that
// loads an image file into its input texture; dark green while the switch is
// on, disabled in the plug-in edition, where host layers are the overrides.
// An empty label lets the box shorten its button text to the width; a
// button that does not fit is left out. True in the frame in which an image
// was loaded (the switch is then on).
bool drawOverridableTextureBox(OverridableTextures which, std::string label);

// One tile per texture, the one at *index framed white, then a tile that
// opens folder in the file manager (none for an empty path). A click on a
// texture's tile sets *index to its position and returns true.
bool drawTextureSelectionBox(std::vector<std::shared_ptr<TextureVK>> textures, int* index,
    std::filesystem::path folder);
