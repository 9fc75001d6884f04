#pragma once
// The working format of the render pipeline's textures.

#include <vulkan/vulkan.h>

// R32G32B32A32_SFLOAT when the preference "High Bit Depth" is on, else
// R16G16B16A16_SFLOAT; read at every call, so a changed preference takes
// effect with the next render.
VkFormat preferredFormat();
