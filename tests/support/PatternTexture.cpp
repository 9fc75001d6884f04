/*
 * Builds a test picture on the CPU, with hue running across, brightness falling down and a
 * two-pixel white frame, then uploads it into a new RGBA8 texture from makeTexture. The upload is
 * skipped when the texture reports failure, but the texture is returned either way, so callers
 * must check isFailed.
 */
#include "support/PatternTexture.h"

#include "gpu/TextureVK.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::shared_ptr<TextureVK> makePatternTexture(uint32_t width, uint32_t height)
{
    // Maps a 0..1 channel to 0..255 with rounding: 0.5 gives 127.5 + 0.5, which truncates to 128.
    auto level = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Hue runs from 0 to 6 across a row. Each channel is a clamped triangle of it: red is
            // full below 2 and above 4, green between 1 and 3, blue between 3 and 5.
            const float hue = 6.0f * static_cast<float>(x) / static_cast<float>(width);
            const float value = 1.0f - 0.8f * static_cast<float>(y) / static_cast<float>(height);
            const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            const float red = frame ? 1.0f : std::clamp(std::fabs(hue - 3.0f) - 1.0f, 0.0f, 1.0f) * value;
            const float green = frame ? 1.0f : std::clamp(2.0f - std::fabs(hue - 2.0f), 0.0f, 1.0f) * value;
            const float blue = frame ? 1.0f : std::clamp(2.0f - std::fabs(hue - 4.0f), 0.0f, 1.0f) * value;
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            pixel[0] = level(red);
            pixel[1] = level(green);
            pixel[2] = level(blue);
            pixel[3] = 255;
        }
    }
    std::shared_ptr<TextureVK> texture = makeTexture(width, height, false, VK_FORMAT_R8G8B8A8_UNORM);
    if (!texture->isFailed())
        texture->setData8Bit(pixels.data(), pixels.size());
    return texture;
}
