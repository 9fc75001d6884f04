#include "support/GpuTestEnvironment.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <vector>

#include "core/AppState.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/InterfaceTexture.h"
#include "gpu/InterfaceWindow.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"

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
