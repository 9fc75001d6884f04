#include "OperationTestSupport.h"

#include "gpu/CommandBufferVK.h"
#include "gpu/MeshSet.h"
#include "gpu/MeshVK.h"
#include "gpu/OperationInstructions.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/TextureOperations.h"
#include "gpu/VulkanCaches.h"

#include "shaders/EmbeddedShaders.h"

#include <cmath>

namespace {

using TextureOperationTest = OperationTest;

TEST_F(TextureOperationTest, CopyTextureIsPixelExactAndNotMirrored)
{
    // Odd sizes catch half-pixel and row-order mistakes.
    const uint32_t width = 37, height = 23;
    const std::vector<uint8_t> pixels = pattern8(width, height);
    auto input = makeFilled(width, height, VK_FORMAT_R8G8B8A8_UNORM, pixels);
    auto output = makeTexture(width, height, false, VK_FORMAT_R8G8B8A8_UNORM);

    EXPECT_TRUE(copyTexture(input, output));
    EXPECT_EQ(readNative<uint8_t>(*output), pixels);

    // Into a float texture each byte arrives as byte / 255.
    auto floatOutput = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_TRUE(copyTexture(input, floatOutput));
    const std::vector<float> floats = readNative<float>(*floatOutput);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(floats[i], pixels[i] / 255.0f, 1e-6f) << "value " << i;
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(TextureOperationTest, SwitchingToRepeatAfterSamplingKeepsCachedSetsValid)
{
    // A texture sampled once, switched to repeat and sampled again must not
    // leave a cached descriptor set naming its destroyed sampler.
    const uint32_t width = 16, height = 16;
    const std::vector<uint8_t> pixels = pattern8(width, height);
    auto input = makeFilled(width, height, VK_FORMAT_R8G8B8A8_UNORM, pixels);
    auto output = makeTexture(width, height, false, VK_FORMAT_R8G8B8A8_UNORM);

    EXPECT_TRUE(copyTexture(input, output));
    CommandBufferVK::cleanup();
    input->sampleRepeat();
    EXPECT_TRUE(copyTexture(input, output));
    EXPECT_EQ(readNative<uint8_t>(*output), pixels);
}

TEST_F(TextureOperationTest, ATemporaryInputLivesUntilItsCommandsAreDone)
{
    // Operations submit without waiting: an input whose last reference goes
    // right after the call must outlive the commands that read it.
    const uint32_t width = 8, height = 8;
    const std::vector<uint8_t> pixels = pattern8(width, height);
    auto output = makeTexture(width, height, false, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(copyTexture(makeFilled(width, height, VK_FORMAT_R8G8B8A8_UNORM, pixels), output));
    CommandBufferVK::cleanup();
    EXPECT_EQ(readNative<uint8_t>(*output), pixels);
}

TEST_F(TextureOperationTest, ApplyGammaRaisesColourToThePowerAndKeepsAlpha)
{
    const uint32_t width = 19, height = 13;
    const std::vector<float> pixels = patternFloat(width, height);
    auto input = makeFilled(width, height, VK_FORMAT_R32G32B32A32_SFLOAT, pixels);
    auto output = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);

    for (float gamma : {2.2f, 1.0f}) {
        SCOPED_TRACE(gamma);
        EXPECT_TRUE(applyGamma(input, output, gamma));
        const std::vector<float> result = readNative<float>(*output);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const bool alpha = i % 4 == 3;
            const float expected = alpha ? pixels[i] : std::pow(pixels[i], gamma);
            ASSERT_NEAR(result[i], expected, 2e-6f + 1e-5f * expected) << "value " << i;
        }
    }
}

TEST_F(TextureOperationTest, ApplyGammaCountsNegativeChannelsAsBlack)
{
    const std::vector<float> pixels = {-0.5f, -4.0f, 0.25f, -1.0f};
    auto input = makeFilled(1, 1, VK_FORMAT_R32G32B32A32_SFLOAT, pixels);
    auto output = makeTexture(1, 1, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_TRUE(applyGamma(input, output, 2.2f));
    const std::vector<float> result = readNative<float>(*output);
    EXPECT_EQ(result[0], 0.0f);
    EXPECT_EQ(result[1], 0.0f);
    EXPECT_NEAR(result[2], std::pow(0.25f, 2.2f), 1e-6f);
    EXPECT_EQ(result[3], -1.0f);
}

TEST_F(TextureOperationTest, AdditiveBlendingAddsWhereReplacingOverwrites)
{
    const uint32_t width = 8, height = 8;
    const std::vector<float> pixels = patternFloat(width, height);
    auto input = makeFilled(width, height, VK_FORMAT_R32G32B32A32_SFLOAT, pixels);
    auto output = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);

    // The two records differ only in blending: they share their descriptor
    // set and output, and must still not share a pipeline.
    auto draw = [&](bool additive) {
        TextureOperationInstructions record;
        record.name = additive ? "Add Copy" : "Copy";
        record.inputTextures = {input};
        record.outputTexture = output;
        record.mesh = getMeshSet().simpleSquare;
        record.vertexShader = getShaderModule(shaders::passThroughVert);
        record.fragmentShader = getShaderModule(shaders::copyFrag);
        record.additiveBlending = additive;
        EXPECT_TRUE(executeTextureOperation(record));
    };
    draw(false);
    draw(true);
    draw(true);
    std::vector<float> result = readNative<float>(*output);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(result[i], 3.0f * pixels[i], 3e-6f) << "value " << i;
    draw(false);
    result = readNative<float>(*output);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(result[i], pixels[i], 1e-6f) << "value " << i;
}

TEST_F(TextureOperationTest, MipmappedOutputsGetTheirChainRebuiltAfterTheDraw)
{
    // A uniform colour stays that colour on every level; reading the last
    // level back shows it was written after the draw.
    const std::vector<uint8_t> grey(16 * 16 * 4, 200);
    auto input = makeFilled(16, 16, VK_FORMAT_R8G8B8A8_UNORM, grey);
    auto output = makeTexture(16, 16, true, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_EQ(output->getMipLevels(), 5u);
    EXPECT_TRUE(copyTexture(input, output));
    auto smallest = makeTexture(1, 1, false, VK_FORMAT_R8G8B8A8_UNORM);
    // Sampling the mipmapped output at 1 x 1 reads its smallest levels.
    EXPECT_TRUE(copyTexture(output, smallest));
    EXPECT_EQ(readNative<uint8_t>(*smallest), std::vector<uint8_t>(4, 200));
}

TEST_F(TextureOperationTest, RefusedRecordsLeaveTheOutputAsItWas)
{
    const std::vector<uint8_t> pixels = pattern8(8, 8);
    auto input = makeFilled(8, 8, VK_FORMAT_R8G8B8A8_UNORM, pixels);
    const std::vector<uint8_t> before(8 * 8 * 4, 17);
    auto output = makeFilled(8, 8, VK_FORMAT_R8G8B8A8_UNORM, before);

    // Same input twice.
    TextureOperationInstructions record;
    record.inputTextures = {input, input};
    record.outputTexture = output;
    record.mesh = getMeshSet().simpleSquare;
    record.vertexShader = getShaderModule(shaders::passThroughVert);
    record.fragmentShader = getShaderModule(shaders::copyFrag);
    EXPECT_FALSE(executeTextureOperation(record));
    EXPECT_EQ(readNative<uint8_t>(*output), before);

    // A mesh whose file could not be read has nothing to draw: the draw is
    // skipped (Vulkan takes no null buffers) and reported once.
    auto emptyMesh = std::make_shared<MeshVK>(std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / "no-such-mesh.obj");
    ASSERT_TRUE(emptyMesh->isEmpty());
    clearMessages();
    record.name = "Empty Mesh Copy";
    record.inputTextures = {input};
    record.mesh = emptyMesh;
    EXPECT_FALSE(executeTextureOperation(record));
    EXPECT_FALSE(executeTextureOperation(record));
    EXPECT_EQ(messagesTitled("executeTextureOperation()"),
              std::vector<std::string>{"Operation skipped, the mesh has no geometry: Empty Mesh Copy"});
    EXPECT_EQ(readNative<uint8_t>(*output), before);

    // A fragment shader without a module gives a pipeline without a handle.
    clearMessages();
    record.name = "Broken Shader Copy";
    record.mesh = getMeshSet().simpleSquare;
    record.fragmentShader = std::make_shared<ShaderModuleVK>(EmbeddedResource{});
    EXPECT_FALSE(executeTextureOperation(record));
    EXPECT_FALSE(executeTextureOperation(record));
    EXPECT_EQ(messagesTitled("createTextureOperationPipeline()"),
              std::vector<std::string>{"Could not load shader module!"});
    EXPECT_EQ(messagesTitled("executeTextureOperation()"),
              std::vector<std::string>{"Operation skipped, no usable pipeline: Broken Shader Copy"});
    EXPECT_EQ(readNative<uint8_t>(*output), before);
    gputest::clearRecordedMessageBoxes();
}

TEST_F(TextureOperationTest, TransferOperationsWorkOnPlainPointers)
{
    const uint32_t width = 11, height = 7;
    const std::vector<float> pixels = patternFloat(width, height);
    auto input = makeFilled(width, height, VK_FORMAT_R32G32B32A32_SFLOAT, pixels);
    auto output = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);

    // Float textures are copied to within the filter's rounding.
    EXPECT_TRUE(copyTexturePreInit(input.get(), output.get()));
    std::vector<float> result = readNative<float>(*output);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(result[i], pixels[i], 1e-6f) << "value " << i;

    // Compared after undoing the power: near zero the power 1/2.2 magnifies
    // the filter's rounding.
    EXPECT_TRUE(applyGammaPreInit(input.get(), output.get(), 0.45454544f));
    result = readNative<float>(*output);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const float undone = i % 4 == 3 ? result[i] : std::pow(result[i], 2.2f);
        ASSERT_NEAR(undone, pixels[i], 1e-5f) << "value " << i;
    }

    // A texture is never drawn into itself.
    EXPECT_FALSE(copyTexturePreInit(output.get(), output.get()));
    EXPECT_EQ(messagesTitled("TextureOperationInstructions::isValid()").size(), 1u);
    gputest::clearRecordedMessageBoxes();
}

} // namespace
