#pragma once
// Shaders that write textures exist once per float working format: the 16-bit
// module holds its results inside that format's finite range, and storage
// images must declare their format (lavapipe cannot read them without it).

#include <vulkan/vulkan.h>

#include "gpu/EmbeddedResource.h"

// The module that writes a render target of `format`. Unsigned normalised
// targets clamp by themselves and take the 32-bit module.
const EmbeddedResource& targetVariant(VkFormat format, const EmbeddedResource& halfVariant,
                                      const EmbeddedResource& floatVariant);

// The module whose storage images are declared in `format`, or null for a
// format without one (reported under `title`).
const EmbeddedResource* storageVariant(VkFormat format, const EmbeddedResource& halfVariant,
                                       const EmbeddedResource& floatVariant, const char* title);
