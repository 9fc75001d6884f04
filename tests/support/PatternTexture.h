#pragma once
// A texture with something to look at, for showing in the interface: hue
// across, brightness down, a white frame.

#include <cstdint>
#include <memory>

class TextureVK;

// An RGBA8 texture without mip levels; failed when the device refused it.
std::shared_ptr<TextureVK> makePatternTexture(uint32_t width, uint32_t height);
