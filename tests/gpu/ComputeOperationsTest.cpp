/*
 * Runs executeComputeShader with test compute shaders through the OperationTest fixture and checks
 * the results on the host. One test reads back a gradient written into a storage image and a count
 * gathered in a ShaderStorageBufferVK. Another checks that the textures listed to be cleared are
 * cleared before the dispatch and that push constants reach the shader. The last two show that a
 * record refused by validation, and one with no usable pipeline, leave their texture unchanged and
 * report exactly the expected messages.
 */
#include "OperationTestSupport.h"
#include "TestShaders.h"

#include "gpu/ComputeOperations.h"
#include "gpu/OperationInstructions.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/VulkanCaches.h"

namespace {

using ComputeOperationTest = OperationTest;

// Four 4-byte members with no padding; the static_assert keeps it at the 16 bytes passed as
// uniformDataSize.
struct GradientUniforms {
    int32_t width;
    int32_t height;
    float scale;
    float alpha;
};
static_assert(sizeof(GradientUniforms) == 16);

struct SizeUniforms {
    int32_t width;
    int32_t height;
};
static_assert(sizeof(SizeUniforms) == 8);

TEST_F(ComputeOperationTest, WritesAStorageImageAndCountsIntoTheStorageBuffer)
{
    const uint32_t width = 37, height = 21;
    // Neither 37 nor 21 is a multiple of 8, so the edge groups are only partly used.
    auto image = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    const uint32_t zero = 0;
    // A single word, starting at zero, that the shader counts into.
    auto counter = std::make_shared<ShaderStorageBufferVK>(&zero, sizeof(zero));

    GradientUniforms uniforms{static_cast<int32_t>(width), static_cast<int32_t>(height), 0.125f, 0.75f};
    ComputeOperationInstructions record;
    record.name = "Gradient";
    record.textures = {image};
    record.computeShader = getShaderModule(testshaders::gradientComp);
    record.uniformData = &uniforms;
    record.uniformDataSize = sizeof(uniforms);
    // Partly idle groups at the edges, as the catalogue dispatches them.
    record.groupCountX = static_cast<int>(width / 8 + 1);
    record.groupCountY = static_cast<int>(height / 8 + 1);
    record.groupCountZ = 1;
    record.storageBuffer = counter;
    EXPECT_TRUE(executeComputeShader(record));

    const std::vector<std::byte> bytes = counter->getData();
    ASSERT_EQ(bytes.size(), 4u);
    uint32_t written = 0;
    std::memcpy(&written, bytes.data(), 4);
    // The count must be exactly 37 * 21 = 777, so invocations beyond the edges counted nothing.
    EXPECT_EQ(written, width * height);

    const std::vector<float> values = readNative<float>(*image);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Four floats per texel, row by row: texel (x, y) starts at (y * 37 + x) * 4.
            const float* p = &values[(static_cast<size_t>(y) * width + x) * 4];
            // Exact equality holds, since 0.125 times a small integer is exact in float.
            ASSERT_EQ(p[0], 0.125f * x);
            ASSERT_EQ(p[1], 0.125f * y);
            ASSERT_EQ(p[2], 0.125f * (x + y));
            ASSERT_EQ(p[3], 0.75f);
        }
}

TEST_F(ComputeOperationTest, ClearsBeforeTheDispatchAndPushesItsConstants)
{
    const uint32_t width = 9, height = 10;
    const std::vector<float> addend = patternFloat(width, height);
    // The value 5 would show up in the result if a clear were skipped.
    const std::vector<float> stale(addend.size(), 5.0f);
    auto base = makeFilled(width, height, VK_FORMAT_R32G32B32A32_SFLOAT, stale);
    auto toAdd = makeFilled(width, height, VK_FORMAT_R32G32B32A32_SFLOAT, addend);
    // Listed to be cleared but not bound.
    auto bystander = makeFilled(width, height, VK_FORMAT_R32G32B32A32_SFLOAT, stale);

    SizeUniforms uniforms{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    const float factor = 0.5f;
    ComputeOperationInstructions record;
    record.name = "Accumulate";
    record.textures = {base, toAdd};
    // base and bystander are cleared while toAdd keeps its data.
    record.texturesToClear = {base, bystander};
    record.computeShader = getShaderModule(testshaders::accumulateComp);
    record.uniformData = &uniforms;
    record.uniformDataSize = sizeof(uniforms);
    record.pushConstantData = &factor;
    record.pushConstantDataSize = sizeof(factor);
    record.groupCountX = static_cast<int>(width / 8 + 1);
    record.groupCountY = static_cast<int>(height / 8 + 1);
    record.groupCountZ = 1;
    EXPECT_TRUE(executeComputeShader(record));

    const std::vector<float> result = readNative<float>(*base);
    for (size_t i = 0; i < result.size(); ++i) {
        // A cleared texel is (0, 0, 0, 1): index 7 is the alpha of texel 1, so it must hold 1 +
        // 0.5 * addend[7].
        const float cleared = i % 4 == 3 ? 1.0f : 0.0f;
        ASSERT_EQ(result[i], cleared + factor * addend[i]) << "value " << i;
    }
    // bystander was cleared even though the shader never bound it.
    const std::vector<float> cleared = readNative<float>(*bystander);
    for (size_t i = 0; i < cleared.size(); ++i)
        ASSERT_EQ(cleared[i], i % 4 == 3 ? 1.0f : 0.0f);

    // Without clearing, the sum builds on what is there.
    record.texturesToClear.clear();
    // A second run adds another half of addend on top of the first result.
    EXPECT_TRUE(executeComputeShader(record));
    const std::vector<float> twice = readNative<float>(*base);
    for (size_t i = 0; i < twice.size(); ++i)
        ASSERT_EQ(twice[i], result[i] + factor * addend[i]) << "value " << i;
}

TEST_F(ComputeOperationTest, RefusedRecordsChangeNothing)
{
    const std::vector<float> before = patternFloat(4, 4);
    auto texture = makeFilled(4, 4, VK_FORMAT_R32G32B32A32_SFLOAT, before);
    SizeUniforms uniforms{4, 4};
    const float factor = 3.0f;
    ComputeOperationInstructions record;
    // Passing the same texture twice is refused by validation before any work is done.
    record.textures = {texture, texture};
    record.computeShader = getShaderModule(testshaders::accumulateComp);
    record.uniformData = &uniforms;
    record.uniformDataSize = sizeof(uniforms);
    record.pushConstantData = &factor;
    record.pushConstantDataSize = sizeof(factor);
    record.groupCountX = 1;
    record.groupCountY = 1;
    EXPECT_FALSE(executeComputeShader(record));
    // Exactly one message is expected under this title.
    EXPECT_EQ(messagesTitled("ComputeOperationInstructions::isValid()"),
              std::vector<std::string>{"Textures are the same!"});
    EXPECT_EQ(readNative<float>(*texture), before);
    // Clears the recorded message boxes so later tests do not see them.
    gputest::clearRecordedMessageBoxes();
}

TEST_F(ComputeOperationTest, AnOperationWithoutAPipelineIsSkippedAndReportedOnce)
{
    const std::vector<float> before = patternFloat(4, 4);
    auto texture = makeFilled(4, 4, VK_FORMAT_R32G32B32A32_SFLOAT, before);
    GradientUniforms uniforms{4, 4, 1.0f, 1.0f};
    ComputeOperationInstructions record;
    record.name = "Broken Shader";
    record.textures = {texture};
    // A module made from no code has a null handle, and so would the pipeline.
    record.computeShader = std::make_shared<ShaderModuleVK>(EmbeddedResource{});
    record.uniformData = &uniforms;
    record.uniformDataSize = sizeof(uniforms);
    record.groupCountX = 1;
    record.groupCountY = 1;
    // Runs twice, yet each of the two messages below appears only once.
    EXPECT_FALSE(executeComputeShader(record));
    EXPECT_FALSE(executeComputeShader(record));
    EXPECT_EQ(messagesTitled("createComputePipeline()"), std::vector<std::string>{"Could not load shader module!"});
    EXPECT_EQ(messagesTitled("executeComputeShader()"),
              std::vector<std::string>{"Operation skipped, no usable pipeline: Broken Shader"});
    EXPECT_EQ(readNative<float>(*texture), before);
    gputest::clearRecordedMessageBoxes();
}

} // namespace
