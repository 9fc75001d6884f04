#include "OperationTestSupport.h"
#include "TestShaders.h"

#include "gpu/ComputeOperations.h"
#include "gpu/OperationBarrier.h"
#include "gpu/OperationInstructions.h"
#include "gpu/TextureOperations.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"

#include <iostream>

namespace {

using OperationSynchronisationTest = OperationTest;

struct GradientUniforms {
    int32_t width;
    int32_t height;
    float scale;
    float alpha;
};

// A chain in which each operation reads what the one before wrote, every
// operation in a command buffer of its own, submitted without waiting:
// compute writes A, a draw samples A into B, a compute clear and dispatch
// write A again while a draw samples B into C.
void runChain()
{
    const uint32_t size = 16;
    auto a = makeTexture(size, size, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    auto b = makeTexture(size, size, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    auto c = makeTexture(size, size, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    GradientUniforms uniforms{static_cast<int32_t>(size), static_cast<int32_t>(size), 0.01f, 1.0f};
    ComputeOperationInstructions gradient;
    gradient.name = "Gradient";
    gradient.textures = {a};
    gradient.computeShader = getShaderModule(testshaders::fillComp);
    gradient.uniformData = &uniforms;
    gradient.uniformDataSize = sizeof(uniforms);
    gradient.groupCountX = size / 8;
    gradient.groupCountY = size / 8;
    gradient.groupCountZ = 1;

    EXPECT_TRUE(executeComputeShader(gradient));
    EXPECT_TRUE(copyTexture(a, b));
    gradient.texturesToClear = {a};
    EXPECT_TRUE(executeComputeShader(gradient));
    EXPECT_TRUE(copyTexture(b, c));
    EXPECT_TRUE(applyGamma(c, b, 2.0f));
    vkDeviceWaitIdle(getDevice());
}

int hazardsReported()
{
    int hazards = 0;
    for (const std::string& text : gputest::validationReport().texts)
        if (text.find("SYNC-HAZARD") != std::string::npos)
            ++hazards;
    return hazards;
}

TEST_F(OperationSynchronisationTest, BarriersOrderEveryOperationAfterThoseBeforeIt)
{
    // Without the barrier the synchronisation validation sees the hazards
    // that lavapipe's in-order execution hides.
    setOperationBarriersEnabled(false);
    runChain();
    setOperationBarriersEnabled(true);
    CommandBufferVK::cleanup();
    const int withoutBarriers = hazardsReported();
    gputest::acknowledgeValidationMessages();
    EXPECT_GT(withoutBarriers, 0) << "the chain should race without its barriers";
    std::cout << "hazards reported without the barriers: " << withoutBarriers << std::endl;

    runChain();
    CommandBufferVK::cleanup();
    EXPECT_EQ(hazardsReported(), 0);
}

} // namespace
