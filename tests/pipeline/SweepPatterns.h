#pragma once
// Texel patterns of the no-NaN sweeps: black, white, negative and the largest
// values each working format holds, laid out as a checkerboard so that a
// filter mixes signs.

#include "TexturePixels.h"

#include <glm/vec4.hpp>
#include <vulkan/vulkan.h>

#include <string>
#include <vector>

namespace sweep {

constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
constexpr uint32_t side = 16;

struct Pattern {
    std::string name;
    glm::vec4 even;
    glm::vec4 odd;
};

inline std::vector<Pattern> patternsFor(VkFormat format)
{
    std::vector<Pattern> patterns = {
        {"black", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(0.0f, 0.0f, 0.0f, 0.0f)},
        {"white", glm::vec4(1.0f), glm::vec4(1.0f)},
        {"negative", glm::vec4(-1.0f, -0.25f, -3.0f, -1.0f), glm::vec4(-2.0f, -0.5f, -1.0f, -0.5f)},
    };
    if (format == halfFormat) {
        patterns.push_back({"largest", glm::vec4(65504.0f), glm::vec4(-65504.0f)});
    } else {
        patterns.push_back({"above 65504", glm::vec4(1.0e6f), glm::vec4(-1.0e6f, 1.0e6f, -1.0e6f, 1.0e6f)});
        patterns.push_back({"largest", glm::vec4(3.0e38f), glm::vec4(-3.0e38f)});
    }
    return patterns;
}

inline Pixels patternPixels(const Pattern& pattern)
{
    Pixels pixels(side, side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x)
            pixels.at(x, y) = (x + y) % 2 == 0 ? pattern.even : pattern.odd;
    }
    return pixels;
}

inline std::string number(float value)
{
    return std::to_string(value);
}

} // namespace sweep
