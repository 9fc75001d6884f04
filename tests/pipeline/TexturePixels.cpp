/*
 * Holds CPU-side RGBA float images for GPU tests and moves them to and from textures. Pixels
 * stores row-major vec4s with a colour sum and a finiteness check. upload and download either
 * convert through 16-bit halves or copy 32-bit floats as they are, and storedAs predicts what a
 * format keeps. gradientPixels makes a smooth test image; upload accepts only RGBA16F or RGBA32F,
 * while download treats any non-half format as 32-bit floats.
 */
#include "TexturePixels.h"

#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include <cmath>

// The size_t cast keeps width * height from wrapping in 32 bits.
Pixels::Pixels(uint32_t width, uint32_t height, glm::vec4 fill)
    : width(width), height(height), values(static_cast<size_t>(width) * height, fill)
{
}

double Pixels::colourSum() const
{
    double sum = 0.0;
    for (const glm::vec4& value : values)
        sum += static_cast<double>(value.r) + value.g + value.b;
    return sum;
}

bool Pixels::allFinite() const
{
    for (const glm::vec4& value : values) {
        for (int c = 0; c < 4; ++c) {
            // Alpha counts here: a NaN or infinity in any channel fails.
            if (!std::isfinite(value[c]))
                return false;
        }
    }
    return true;
}

namespace {

bool isHalf(VkFormat format)
{
    return format == VK_FORMAT_R16G16B16A16_SFLOAT;
}

} // namespace

std::shared_ptr<TextureVK> makeTextureWith(const Pixels& pixels, VkFormat format)
{
    auto texture = makeTexture(pixels.width, pixels.height, false, format);
    upload(texture, pixels);
    return texture;
}

void upload(const std::shared_ptr<TextureVK>& texture, const Pixels& pixels)
{
    // ASSERT in a void function only returns from upload, so on a mismatch the caller goes on with
    // the texture unwritten.
    ASSERT_TRUE(texture && !texture->isFailed());
    ASSERT_EQ(texture->getWidth(), pixels.width);
    ASSERT_EQ(texture->getHeight(), pixels.height);
    // Half textures get each channel packed to 16 bits in red, green, blue, alpha order; 32-bit
    // textures take the vec4 array byte for byte.
    if (isHalf(texture->getFormat())) {
        std::vector<uint16_t> halves;
        halves.reserve(pixels.values.size() * 4);
        for (const glm::vec4& value : pixels.values) {
            for (int c = 0; c < 4; ++c)
                halves.push_back(glm::packHalf1x16(value[c]));
        }
        ASSERT_TRUE(texture->setDataNative(halves.data(), halves.size() * sizeof(uint16_t)));
    } else {
        ASSERT_EQ(texture->getFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);
        ASSERT_TRUE(texture->setDataNative(pixels.values.data(), pixels.values.size() * sizeof(glm::vec4)));
    }
}

Pixels download(const std::shared_ptr<TextureVK>& texture)
{
    Pixels pixels(texture->getWidth(), texture->getHeight());
    // Waits for the device to go idle so GPU work queued before the read has finished.
    vkDeviceWaitIdle(getDevice());
    if (isHalf(texture->getFormat())) {
        std::vector<uint16_t> halves(pixels.values.size() * 4);
        EXPECT_TRUE(texture->getDataNative(halves.data(), halves.size() * sizeof(uint16_t)));
        for (size_t i = 0; i < pixels.values.size(); ++i) {
            for (int c = 0; c < 4; ++c)
                pixels.values[i][c] = glm::unpackHalf1x16(halves[i * 4 + c]);
        }
    } else {
        EXPECT_TRUE(texture->getDataNative(pixels.values.data(), pixels.values.size() * sizeof(glm::vec4)));
    }
    return pixels;
}

glm::vec4 storedAs(glm::vec4 value, VkFormat format)
{
    if (!isHalf(format))
        return value;
    glm::vec4 stored;
    for (int c = 0; c < 4; ++c)
        stored[c] = glm::unpackHalf1x16(glm::packHalf1x16(value[c]));
    return stored;
}

Pixels gradientPixels(uint32_t width, uint32_t height)
{
    Pixels pixels(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Samples texel centres: for width 4, x 0 gives u 0.125 and x 3 gives 0.875, so u, v
            // and blue stay strictly between 0 and 1 and alpha between 0.25 and 0.75.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            pixels.at(x, y) = glm::vec4(u, v, 0.5f * (u + v), 0.25f + 0.5f * u * v);
        }
    }
    return pixels;
}
