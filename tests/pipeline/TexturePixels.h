#pragma once
// Test images as plain RGBA floats, moved into and out of textures in the
// textures' own formats (16-bit values converted on the CPU), so that what
// a test compares is exactly what the GPU stored.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec4.hpp>
#include <vulkan/vulkan.h>

class TextureVK;

struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<glm::vec4> values; // first row first

    Pixels() = default;
    Pixels(uint32_t width, uint32_t height, glm::vec4 fill = glm::vec4(0.0f));

    glm::vec4& at(uint32_t x, uint32_t y) { return values[y * width + x]; }
    const glm::vec4& at(uint32_t x, uint32_t y) const { return values[y * width + x]; }
    // Sum of red, green and blue over all pixels.
    double colourSum() const;
    bool allFinite() const;
};

// A texture of that format holding the pixels (no mips).
std::shared_ptr<TextureVK> makeTextureWith(const Pixels& pixels, VkFormat format);
void upload(const std::shared_ptr<TextureVK>& texture, const Pixels& pixels);
// Waits for all submitted work, then reads level 0 back.
Pixels download(const std::shared_ptr<TextureVK>& texture);

// A value of the texture's format as it would be stored (16-bit rounding).
glm::vec4 storedAs(glm::vec4 value, VkFormat format);

// Pixels whose red grows with x, green with y, blue with both and alpha
// varies, in [0, 1].
Pixels gradientPixels(uint32_t width, uint32_t height);
