#pragma once
// The interface's icon set. Every icon is a texture with mip levels so that it
// stays smooth at every interface scale.

#include <memory>

class TextureVK;

struct InterfaceElements {
    InterfaceElements();

    // A question mark: stands in for any texture that does not exist (the
    // first content of every stage output, a camera without lens images).
    std::shared_ptr<TextureVK> missingIcon;
    // A ghost figure: shown for the ghost outputs while there is no ghost.
    std::shared_ptr<TextureVK> noGhostImage;
};

// Made on first use; lives until the process ends.
InterfaceElements& getInterfaceElements();
