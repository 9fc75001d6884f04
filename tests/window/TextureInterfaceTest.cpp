#include "support/GpuTestEnvironment.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/AppState.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceTexture.h"
#include "interface/InterfaceWindow.h"

using gputest::GpuTest;

namespace {

void drawFrame(const std::vector<std::shared_ptr<TextureVK>>& textures)
{
    beginUiFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 700));
    ImGui::Begin("Textures");
    // Ten a row, so that none is clipped away.
    for (size_t i = 0; i < textures.size(); ++i) {
        ImGui::Image(textures[i]->getImGuiTextureId(), ImVec2(16, 16));
        if (i % 10 != 9)
            ImGui::SameLine();
    }
    ImGui::End();
    endUiFrame();
    vkDeviceWaitIdle(getDevice());
}

} // namespace

// Every change of size makes new textures: their interface descriptors must
// go back to the pool (1000 image samplers), or a long session runs it dry.
// lavapipe does not enforce pool counts, so the descriptors held are counted.
TEST_F(GpuTest, FifteenHundredTexturesShownAndDestroyedKeepThePoolAlive)
{
    SDL_ShowWindow(getAppState().window);
    constexpr int total = 1500;
    constexpr int perFrame = 100;
    std::vector<uint8_t> pixels(16 * 16 * 4, 180);
    const size_t baseline = TextureVK::interfaceDescriptorCount();
    for (int made = 0; made < total; made += perFrame) {
        std::vector<std::shared_ptr<TextureVK>> textures;
        for (int i = 0; i < perFrame; ++i) {
            auto texture = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
            ASSERT_FALSE(texture->isFailed());
            ASSERT_TRUE(texture->setDataNative(pixels.data(), pixels.size()));
            ASSERT_NE(texture->getImGuiTextureId(), nullptr) << "texture " << made + i;
            // The id is made once.
            ASSERT_EQ(texture->getImGuiTextureId(), texture->getImGuiTextureId());
            textures.push_back(texture);
        }
        drawFrame(textures);
        EXPECT_EQ(lastInterfaceImageDraws(), perFrame);
        EXPECT_EQ(TextureVK::interfaceDescriptorCount(), baseline + perFrame);
    }
    EXPECT_EQ(TextureVK::interfaceDescriptorCount(), baseline);
    CommandBufferVK::cleanup();
    SDL_HideWindow(getAppState().window);
}

// Switching to a repeating sampler gives the old descriptor back and makes a
// new one on the next request: the count of those held stays one.
TEST_F(GpuTest, ARepeatingSamplerReplacesTheInterfaceDescriptor)
{
    const size_t baseline = TextureVK::interfaceDescriptorCount();
    auto texture = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(texture->getImGuiTextureId(), nullptr);
    EXPECT_EQ(TextureVK::interfaceDescriptorCount(), baseline + 1);
    texture->sampleRepeat();
    EXPECT_EQ(TextureVK::interfaceDescriptorCount(), baseline);
    ASSERT_NE(texture->getImGuiTextureId(), nullptr);
    EXPECT_EQ(TextureVK::interfaceDescriptorCount(), baseline + 1);
    texture.reset();
    EXPECT_EQ(TextureVK::interfaceDescriptorCount(), baseline);
}

// A failed texture has nothing to show: no descriptor is made for it.
TEST_F(GpuTest, FailedTexturesHaveNoInterfaceId)
{
    const size_t baseline = TextureVK::interfaceDescriptorCount();
    const std::shared_ptr<TextureVK> failed[] = {
        makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_SRGB),
        makeTextureFromFile(std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / "no such image.png", true,
                            VK_FORMAT_R32G32B32A32_SFLOAT),
    };
    for (const auto& texture : failed) {
        ASSERT_TRUE(texture->isFailed());
        EXPECT_EQ(texture->getImGuiTextureId(), nullptr);
    }
    EXPECT_EQ(TextureVK::interfaceDescriptorCount(), baseline);
}
