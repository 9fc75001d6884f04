#pragma once
// The two pictures the renderer shows where it has nothing to show, drawn in
// code as white figures on a transparent background, with mip levels so that
// they stay smooth at every interface scale. The interface shows the same
// textures among its icons.

#include <memory>

class TextureVK;

struct PlaceholderTextures {
    PlaceholderTextures();

    // A question mark: stands in for any texture that does not exist (the
    // first content of every stage output, a camera without lens images).
    std::shared_ptr<TextureVK> missingIcon;
    // A ghost figure: shown for the ghost outputs while there is no ghost.
    std::shared_ptr<TextureVK> noGhostImage;
};

// Made on first use; lives until the process ends.
PlaceholderTextures& getPlaceholderTextures();
