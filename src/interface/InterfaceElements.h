#pragma once
// The interface's icon set. Every icon is a texture with mip levels so that it
// stays smooth at every interface scale.

#include <memory>

class TextureVK;

struct InterfaceElements {
    InterfaceElements();

    // The renderer's placeholders (pipeline/PlaceholderTextures.h): the same
    // textures, so that an output still showing one is recognised as such.
    std::shared_ptr<TextureVK> missingIcon;
    std::shared_ptr<TextureVK> noGhostImage;
};

// Made on first use; lives until the process ends.
InterfaceElements& getInterfaceElements();
