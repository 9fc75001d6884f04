#include "OperationTestSupport.h"
#include "TestShaders.h"

#include "gpu/ComputeOperations.h"
#include "gpu/OperationInstructions.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/ShaderWarmUp.h"
#include "gpu/TextureOperations.h"
#include "gpu/VulkanCaches.h"

#include <functional>

namespace {

// A draw sampling one 1024 x 1024 mipmapped input into a 1920 x 1080 output.
WarmUpOperation baseDraw()
{
    static const uint32_t vertexWords[5] = {0x07230203, 0, 0, 0, 0};
    static const uint32_t fragmentWords[5] = {0x07230203, 1, 0, 0, 0};
    WarmUpOperation operation;
    operation.graphics = true;
    operation.vertexShader = {vertexWords, sizeof(vertexWords)};
    operation.fragmentShader = {fragmentWords, sizeof(fragmentWords)};
    operation.bindings = {{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
                          {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                          {2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}};
    WarmUpImage input;
    input.binding = 2;
    input.type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    input.format = VK_FORMAT_R8G8B8A8_UNORM;
    input.width = 1024;
    input.height = 1024;
    input.levels = 11;
    input.sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    input.sampler.maxLod = 11.0f;
    operation.images = {input};
    operation.uniforms[1] = {1, 2, 3, 4};
    operation.outputFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
    operation.outputWidth = 1920;
    operation.outputHeight = 1080;
    return operation;
}

// The key tells operations apart exactly where the driver's compiled code
// can differ: shaders, layout, formats, blending, sampler state, and
// whether a side is a power of two or the image has one level. Values and
// sizes beyond that share one warm-up.
TEST(ShaderWarmUpKeyTest, SeparatesWhatTheCompiledCodeDependsOn)
{
    static const uint32_t otherWords[5] = {0x07230203, 2, 0, 0, 0};
    struct Case {
        const char* change;
        std::function<void(WarmUpOperation&)> apply;
        bool shared;
    };
    const std::vector<Case> cases = {
        {"other uniform values", [](WarmUpOperation& o) { o.uniforms[1] = {9, 9, 9, 9}; }, true},
        {"other output size", [](WarmUpOperation& o) { o.outputWidth = 960; }, true},
        {"other power-of-two input size", [](WarmUpOperation& o) { o.images[0].width = 512; }, true},
        {"other level count above one", [](WarmUpOperation& o) { o.images[0].levels = 10; }, true},
        {"input side not a power of two", [](WarmUpOperation& o) { o.images[0].width = 1000; }, false},
        {"input of one level", [](WarmUpOperation& o) { o.images[0].levels = 1; }, false},
        {"input format", [](WarmUpOperation& o) { o.images[0].format = VK_FORMAT_R32G32B32A32_SFLOAT; }, false},
        {"repeat addressing",
         [](WarmUpOperation& o) { o.images[0].sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_REPEAT; }, false},
        {"output format", [](WarmUpOperation& o) { o.outputFormat = VK_FORMAT_R8G8B8A8_UNORM; }, false},
        {"additive blending", [](WarmUpOperation& o) { o.additiveBlending = true; }, false},
        {"fragment shader", [](WarmUpOperation& o) { o.fragmentShader = {otherWords, sizeof(otherWords)}; }, false},
        {"a dispatch of the same bindings", [](WarmUpOperation& o) { o.graphics = false; }, false},
        {"a second input",
         [](WarmUpOperation& o) {
             o.bindings.push_back({3, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                   nullptr});
             o.images.push_back(o.images[0]);
             o.images.back().binding = 3;
         },
         false},
    };
    const std::string base = baseDraw().key();
    for (const Case& c : cases) {
        WarmUpOperation operation = baseDraw();
        c.apply(operation);
        EXPECT_EQ(operation.key() == base, c.shared) << c.change;
    }
}

using ShaderWarmUpTest = OperationTest;

struct GradientUniforms {
    int32_t width;
    int32_t height;
    float scale;
    float alpha;
};

struct SizeUniforms {
    int32_t width;
    int32_t height;
};

// Draws and dispatches of every bound kind (uniforms, storage images and
// buffer, push constants, sampled mipmapped inputs, every output format) run
// on the workers' devices without a failure, each distinct one once; the
// main device's results stay what the operation tests check.
TEST_F(ShaderWarmUpTest, EveryKindOfOperationRunsOnceOnTheWorkers)
{
    if (!shaderWarmUpEnabled())
        GTEST_SKIP() << "the device compiles at pipeline creation";
    stopShaderWarmUp();
    const int doneBefore = shaderWarmUpsDone();
    const int failedBefore = shaderWarmUpsFailed();

    const uint32_t width = 37, height = 21;
    auto image = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    auto addend = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    const uint32_t zero = 0;
    auto counter = std::make_shared<ShaderStorageBufferVK>(&zero, sizeof(zero));
    GradientUniforms gradient{static_cast<int32_t>(width), static_cast<int32_t>(height), 0.125f, 0.75f};
    SizeUniforms size{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    const float factor = 0.5f;
    auto runAll = [&]() {
        ComputeOperationInstructions fill;
        fill.name = "Gradient";
        fill.textures = {image};
        fill.computeShader = getShaderModule(testshaders::gradientComp);
        fill.uniformData = &gradient;
        fill.uniformDataSize = sizeof(gradient);
        fill.groupCountX = static_cast<int>(width / 8 + 1);
        fill.groupCountY = static_cast<int>(height / 8 + 1);
        fill.groupCountZ = 1;
        fill.storageBuffer = counter;
        EXPECT_TRUE(executeComputeShader(fill));

        ComputeOperationInstructions accumulate;
        accumulate.name = "Accumulate";
        accumulate.textures = {addend, image};
        accumulate.computeShader = getShaderModule(testshaders::accumulateComp);
        accumulate.uniformData = &size;
        accumulate.uniformDataSize = sizeof(size);
        accumulate.pushConstantData = &factor;
        accumulate.pushConstantDataSize = sizeof(factor);
        accumulate.groupCountX = fill.groupCountX;
        accumulate.groupCountY = fill.groupCountY;
        accumulate.groupCountZ = 1;
        EXPECT_TRUE(executeComputeShader(accumulate));

        for (VkFormat format : {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT,
                                VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R32G32B32A32_SFLOAT}) {
            auto mipmapped = makeTexture(64, 64, true, format);
            auto target = makeTexture(30, 17, false, format);
            EXPECT_TRUE(copyTexture(mipmapped, target));
            EXPECT_TRUE(applyGamma(image, target, 2.2f));
        }
    };
    runAll();
    waitForShaderWarmUp();
    EXPECT_EQ(shaderWarmUpsFailed(), failedBefore);
    // Two dispatches; a copy from a mipmapped input and a gamma draw from a
    // one-level float input into each of four formats.
    EXPECT_EQ(shaderWarmUpsDone() - doneBefore, 2 + 4 * 2);

    // The same operations again are not handed over again.
    runAll();
    waitForShaderWarmUp();
    EXPECT_EQ(shaderWarmUpsDone() - doneBefore, 2 + 4 * 2);

    // After a stop the workers start again with the next operation.
    stopShaderWarmUp();
    runAll();
    waitForShaderWarmUp();
    EXPECT_EQ(shaderWarmUpsDone() - doneBefore, 2 * (2 + 4 * 2));
    EXPECT_EQ(shaderWarmUpsFailed(), failedBefore);
}

} // namespace
