#pragma once
// The CPU side of the models the GPU results are checked against: where a
// pixel's centre lies in texture coordinates, and a sampler that filters as
// the textures' samplers do (linear, clamped to the edge).

#include "TexturePixels.h"

#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>

inline glm::vec2 pixelUV(const Pixels& pixels, uint32_t x, uint32_t y)
{
    return {(static_cast<float>(x) + 0.5f) / static_cast<float>(pixels.width),
            (static_cast<float>(y) + 0.5f) / static_cast<float>(pixels.height)};
}

inline glm::vec4 sampleLinear(const Pixels& pixels, glm::vec2 uv)
{
    float x = uv.x * static_cast<float>(pixels.width) - 0.5f;
    float y = uv.y * static_cast<float>(pixels.height) - 0.5f;
    float x0 = std::floor(x);
    float y0 = std::floor(y);
    float fx = x - x0;
    float fy = y - y0;
    auto texel = [&](float tx, float ty) {
        int ix = std::clamp(static_cast<int>(tx), 0, static_cast<int>(pixels.width) - 1);
        int iy = std::clamp(static_cast<int>(ty), 0, static_cast<int>(pixels.height) - 1);
        return pixels.at(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy));
    };
    glm::vec4 top = glm::mix(texel(x0, y0), texel(x0 + 1.0f, y0), fx);
    glm::vec4 bottom = glm::mix(texel(x0, y0 + 1.0f), texel(x0 + 1.0f, y0 + 1.0f), fx);
    return glm::mix(top, bottom, fy);
}
