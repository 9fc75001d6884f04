#pragma once
// Shared by the operation tests: a fixture on the one test device, and
// textures filled and read back byte for byte in their own format.

#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/TextureVK.h"
#include "support/GpuTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class OperationTest : public gputest::GpuTest {
protected:
    void SetUp() override
    {
        // The mesh set reads the generated meshes of the build's root.
        setupPaths(GLIMMERDROME_TEST_ROOT);
        GpuTest::SetUp();
    }
    void TearDown() override
    {
        CommandBufferVK::cleanup();
        GpuTest::TearDown();
    }

    // Stored messages of this title, in order.
    static std::vector<std::string> messagesTitled(const std::string& title)
    {
        std::vector<std::string> texts;
        for (const auto& message : getMessages())
            if (message->getTitle() == title)
                texts.push_back(message->getText());
        return texts;
    }
};

// An RGBA8 pattern that differs between rows, columns and channels, so that
// a mirrored, shifted or swizzled copy cannot match it.
inline std::vector<uint8_t> pattern8(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 7 + 3);
            p[1] = static_cast<uint8_t>(y * 11 + 5);
            p[2] = static_cast<uint8_t>((x * y) ^ 0x5a);
            p[3] = static_cast<uint8_t>(255 - x);
        }
    return pixels;
}

// Linear floats in [0, 1] with the same asymmetry.
inline std::vector<float> patternFloat(uint32_t width, uint32_t height)
{
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<float>(x + 1) / static_cast<float>(width + 1);
            p[1] = static_cast<float>(y + 1) / static_cast<float>(height + 1);
            p[2] = static_cast<float>((x * 3 + y * 5) % 17) / 16.0f;
            p[3] = 0.25f + 0.5f * static_cast<float>(x % 2);
        }
    return pixels;
}

template <typename T> std::vector<T> readNative(TextureVK& texture)
{
    std::vector<T> values(static_cast<size_t>(texture.getNumberOfBytes() / sizeof(T)));
    EXPECT_TRUE(texture.getDataNative(values.data(), values.size() * sizeof(T)));
    return values;
}

template <typename T>
std::shared_ptr<TextureVK> makeFilled(uint32_t width, uint32_t height, VkFormat format, const std::vector<T>& values)
{
    auto texture = makeTexture(width, height, false, format);
    EXPECT_FALSE(texture->isFailed());
    EXPECT_TRUE(texture->setDataNative(values.data(), values.size() * sizeof(T)));
    return texture;
}
