#pragma once
// Texel patterns of the no-NaN sweeps: black, white, negative and the largest
// values each working format holds, laid out as a checkerboard so that a
// filter mixes signs.

#include "TexturePixels.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <functional>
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

// Both working formats, and 32-bit inputs into a 16-bit output.
struct FormatCombination {
    const char* name;
    VkFormat inputFormat;
    VkFormat outputFormat;
};

inline const std::vector<FormatCombination>& formatCombinations()
{
    static const std::vector<FormatCombination> combinations = {
        {"16-bit", halfFormat, halfFormat},
        {"32-bit", floatFormat, floatFormat},
        {"32-bit into 16-bit", floatFormat, halfFormat},
    };
    return combinations;
}

// The body of every sweep: for each format combination the textures `make`
// gives, then `visit` once per input pattern of the combination with the
// output pattern beside it (the output format's last one where it has
// fewer), under a trace that names both.
template <class Textures>
void sweepFormatsAndPatterns(
    const std::function<Textures(const FormatCombination&)>& make,
    const std::function<void(Textures&, size_t patternIndex, const Pattern& input, const Pattern& output)>& visit)
{
    for (const FormatCombination& combination : formatCombinations()) {
        Textures textures = make(combination);
        const std::vector<Pattern> inputPatterns = patternsFor(combination.inputFormat);
        const std::vector<Pattern> outputPatterns = patternsFor(combination.outputFormat);
        for (size_t p = 0; p < inputPatterns.size(); ++p) {
            SCOPED_TRACE(std::string(combination.name) + ", " + inputPatterns[p].name);
            visit(textures, p, inputPatterns[p], outputPatterns[std::min(p, outputPatterns.size() - 1)]);
        }
    }
}

} // namespace sweep
