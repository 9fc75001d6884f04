/*
 * Checks that getPipeline gives each distinct operation record a pipeline object of its own, while
 * the compiled pipeline beneath it is shared only when shader, output format, blending, set layout
 * and pipeline layout all agree. expectSharing fetches a base record's pipeline, then applies each
 * case's change to a fresh copy and compares the compiled handles and the compilation counter
 * before and after. Two further tests submit two operations that share a compiled pipeline back to
 * back, with different sizes, uniforms and push constants, and check each result against values
 * computed on the CPU, so state left by one draw or dispatch cannot pass unseen into the other.
 */
#include "OperationTestSupport.h"
#include "TestShaders.h"

#include "gpu/CompiledPipelineVK.h"
#include "gpu/ComputeOperations.h"
#include "gpu/DescriptorSetVK.h"
#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/PipelineVK.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/TextureOperations.h"
#include "gpu/VulkanCaches.h"

#include "shaders/EmbeddedShaders.h"

#include <cmath>
#include <functional>

namespace {

using PipelineSharingTest = OperationTest;

// change names the case in the trace; shares is whether its compiled pipeline should equal the
// base's.
struct Variant {
    const char* change;
    bool shares;
};

// Each expectation is paired with the change it describes, applied to a fresh base record.
template <typename Instructions> using SharingCases =
    std::vector<std::pair<Variant, std::function<void(Instructions&)>>>;

// Each variant of the base operation gets a cache entry of its own; it shares
// the base's compiled pipeline exactly when the variant says so, and compiles
// nothing when it does.
template <typename Instructions>
std::shared_ptr<PipelineVK> expectSharing(const std::function<Instructions()>& base,
                                          const SharingCases<Instructions>& cases)
{
    Instructions baseRecord = base();
    // The descriptor set is fetched for the record first, and the pipeline is looked up for that
    // set.
    auto basePipeline = getPipeline(baseRecord, getDescriptorSet(baseRecord));
    EXPECT_TRUE(basePipeline && basePipeline->isUsable());
    // With no base pipeline, nothing can be compared; the first test's ASSERT then stops on the
    // nullptr.
    if (!basePipeline)
        return nullptr;
    for (const auto& [variant, change] : cases) {
        SCOPED_TRACE(variant.change);
        // base() is called again for each case, so one change never carries over into the next.
        Instructions record = base();
        change(record);
        // Read just before the lookup, so the difference counts only the compilations this case
        // causes.
        const int compiledBefore = compiledPipelineCompilations();
        auto pipeline = getPipeline(record, getDescriptorSet(record));
        EXPECT_TRUE(pipeline && pipeline->isUsable());
        if (!pipeline)
            continue;
        // Even a sharing variant gets a pipeline object of its own.
        EXPECT_NE(pipeline, basePipeline);
        EXPECT_EQ(pipeline->getPipeline() == basePipeline->getPipeline(), variant.shares);
        // Sharing must compile nothing, and a variant that does not share compiles exactly one
        // pipeline.
        EXPECT_EQ(compiledPipelineCompilations() - compiledBefore, variant.shares ? 0 : 1);
    }
    return basePipeline;
}

TEST_F(PipelineSharingTest, TextureOperationsShareTheCompiledPipelineOnlyWhenItsDefinitionIsEqual)
{
    // Starting from empty caches makes the base compile, so no pipeline from an earlier test is
    // reused.
    clearAllCaches();
    auto inputA = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    auto inputB = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    auto output = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    // It is 32 by 16 against the 8 by 8 output, in the same format; the size alone is expected not
    // to split the compiled pipeline.
    auto largerOutput = makeTexture(32, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
    auto floatOutput = makeTexture(8, 8, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    float gamma = 0.5f;
    float otherGamma = 0.25f;
    auto base = [&] {
        TextureOperationInstructions record;
        record.inputTextures = {inputA};
        record.outputTexture = output;
        record.mesh = getMeshSet().simpleSquare;
        record.vertexShader = getShaderModule(shaders::passThroughVert);
        record.fragmentShader = getShaderModule(shaders::gammaFrag);
        record.fragmentUniformData = &gamma;
        record.fragmentUniformDataSize = sizeof(gamma);
        return record;
    };
    const SharingCases<TextureOperationInstructions> cases = {
        {{"another input texture", true}, [&](auto& r) { r.inputTextures = {inputB}; }},
        {{"another uniform value", true}, [&](auto& r) { r.fragmentUniformData = &otherGamma; }},
        {{"a larger output of the same format", true}, [&](auto& r) { r.outputTexture = largerOutput; }},
        {{"an output of another format", false}, [&](auto& r) { r.outputTexture = floatOutput; }},
        {{"additive blending", false}, [&](auto& r) { r.additiveBlending = true; }},
        {{"another fragment shader", false},
         [&](auto& r) { r.fragmentShader = getShaderModule(shaders::copyFrag); }},
        {{"a second input (another set layout)", false}, [&](auto& r) { r.inputTextures = {inputA, inputB}; }},
    };
    // The cache still keeps an entry of its own for every set and output.
    auto basePipeline = expectSharing<TextureOperationInstructions>(base, cases);
    ASSERT_TRUE(basePipeline);
    // Clearing drops every compiled pipeline from the store, while basePipeline, still held here,
    // stays usable.
    clearAllCaches();
    EXPECT_EQ(compiledPipelineCount(), 0);
    // A pipeline still held keeps its compiled pipeline past the store.
    EXPECT_TRUE(basePipeline->isUsable());
}

TEST_F(PipelineSharingTest, ComputeOperationsShareTheCompiledPipelineOnlyWhenItsDefinitionIsEqual)
{
    clearAllCaches();
    auto textureA = makeTexture(4, 4, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    auto textureB = makeTexture(4, 4, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    auto storage = std::make_shared<ShaderStorageBufferVK>(nullptr, 16);
    // The second array differs from the first only in its values, so the uniform size, and with it
    // the layout, is unchanged.
    float uniforms[4] = {4, 4, 1, 1};
    float otherUniforms[4] = {4, 4, 2, 1};
    float factor = 1.0f;
    auto base = [&] {
        ComputeOperationInstructions record;
        record.textures = {textureA};
        record.computeShader = getShaderModule(testshaders::fillComp);
        record.uniformData = uniforms;
        record.uniformDataSize = sizeof(uniforms);
        // Bound though fillComp never reads it, so that gradientComp, which
        // does, fits the same set layout.
        record.storageBuffer = storage;
        // Nothing is dispatched in this test; pipelines are only looked up.
        record.groupCountX = 1;
        return record;
    };
    const SharingCases<ComputeOperationInstructions> cases = {
        {{"another texture", true}, [&](auto& r) { r.textures = {textureB}; }},
        {{"another uniform value", true}, [&](auto& r) { r.uniformData = otherUniforms; }},
        {{"push constants (another pipeline layout)", false},
         [&](auto& r) {
             r.pushConstantData = &factor;
             r.pushConstantDataSize = sizeof(factor);
         }},
        {{"another storage buffer", true},
         [&](auto& r) { r.storageBuffer = std::make_shared<ShaderStorageBufferVK>(nullptr, 16); }},
        {{"no storage buffer (another set layout)", false}, [&](auto& r) { r.storageBuffer = nullptr; }},
        {{"another shader", false}, [&](auto& r) { r.computeShader = getShaderModule(testshaders::gradientComp); }},
    };
    expectSharing<ComputeOperationInstructions>(base, cases);
    clearAllCaches();
}

TEST_F(PipelineSharingTest, DrawsSharingACompiledPipelineKeepTheirOwnInputsUniformsAndSizes)
{
    // Both draws are in flight together; the second output is larger, so a
    // viewport left from the first would leave most of it unwritten.
    struct Draw {
        uint32_t width, height;
        float gamma;
    };
    // The second output is 24 by 12 against 8 by 8, so a viewport left over from the first draw
    // would cover only part of it.
    const std::vector<Draw> draws = {{8, 8, 2.0f}, {24, 12, 1.5f}};
    std::vector<std::shared_ptr<TextureVK>> inputs, outputs;
    std::vector<std::vector<float>> pixels;
    for (const Draw& draw : draws) {
        pixels.push_back(patternFloat(draw.width, draw.height));
        inputs.push_back(makeFilled(draw.width, draw.height, VK_FORMAT_R32G32B32A32_SFLOAT, pixels.back()));
        auto output = makeTexture(draw.width, draw.height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
        // Marked, so that pixels the draw misses stand out.
        EXPECT_TRUE(output->setDataNative(std::vector<float>(pixels.back().size(), -1.0f).data(),
                                          pixels.back().size() * sizeof(float)));
        outputs.push_back(output);
    }
    ASSERT_TRUE(applyGamma(inputs[0], outputs[0], draws[0].gamma));
    // Read after the first draw; the second has the same shader and output format, so it must
    // compile nothing.
    const int compiledBefore = compiledPipelineCompilations();
    ASSERT_TRUE(applyGamma(inputs[1], outputs[1], draws[1].gamma));
    EXPECT_EQ(compiledPipelineCompilations(), compiledBefore);

    for (size_t d = 0; d < draws.size(); ++d) {
        SCOPED_TRACE(d);
        const std::vector<float> result = readNative<float>(*outputs[d]);
        ASSERT_EQ(result.size(), pixels[d].size());
        for (size_t i = 0; i < result.size(); ++i) {
            // Alpha passes through unchanged and colour is raised to gamma: 0.5 with gamma 2
            // expects 0.25.
            const float expected = i % 4 == 3 ? pixels[d][i] : std::pow(pixels[d][i], draws[d].gamma);
            // Allows 2e-6 absolute plus 1e-5 relative error; for 0.25 that gives 4.5e-6.
            ASSERT_NEAR(result[i], expected, 2e-6f + 1e-5f * expected) << "value " << i;
        }
    }
}

TEST_F(PipelineSharingTest, DispatchesSharingACompiledPipelineKeepTheirOwnTexturesUniformsAndPushConstants)
{
    // base += addend * factor twice on other textures with other sizes and
    // factors, submitted back to back.
    struct Dispatch {
        int width, height;
        float factor;
    };
    const std::vector<Dispatch> dispatches = {{8, 8, 0.5f}, {16, 8, -2.0f}};
    std::vector<std::shared_ptr<TextureVK>> bases, addends;
    std::vector<std::vector<float>> basePixels, addendPixels;
    const int compiledBefore = compiledPipelineCompilations();
    for (const Dispatch& dispatch : dispatches) {
        const auto w = static_cast<uint32_t>(dispatch.width), h = static_cast<uint32_t>(dispatch.height);
        basePixels.push_back(patternFloat(w, h));
        // Built with width and height swapped so it differs from the base pattern; h*w*4 equals
        // w*h*4, so the resize leaves the size as it is.
        addendPixels.push_back(patternFloat(h, w));
        addendPixels.back().resize(basePixels.back().size());
        bases.push_back(makeFilled(w, h, VK_FORMAT_R32G32B32A32_SFLOAT, basePixels.back()));
        addends.push_back(makeFilled(w, h, VK_FORMAT_R32G32B32A32_SFLOAT, addendPixels.back()));

        // Their addresses go into the record, and executeComputeShader is called in the same
        // iteration, while both are still alive.
        int size[2] = {dispatch.width, dispatch.height};
        float factor = dispatch.factor;
        ComputeOperationInstructions record;
        record.name = "Accumulate";
        record.textures = {bases.back(), addends.back()};
        record.computeShader = getShaderModule(testshaders::accumulateComp);
        record.uniformData = size;
        record.uniformDataSize = sizeof(size);
        record.pushConstantData = &factor;
        record.pushConstantDataSize = sizeof(factor);
        // Rounds up to whole groups of 8: a width of 16 gives 2 groups and a width of 8 gives 1.
        record.groupCountX = (dispatch.width + 7) / 8;
        record.groupCountY = (dispatch.height + 7) / 8;
        record.groupCountZ = 1;
        ASSERT_TRUE(executeComputeShader(record));
    }
    // At most one compilation, for the first dispatch; the second must reuse it.
    EXPECT_LE(compiledPipelineCompilations() - compiledBefore, 1);

    for (size_t d = 0; d < dispatches.size(); ++d) {
        SCOPED_TRACE(d);
        const std::vector<float> result = readNative<float>(*bases[d]);
        ASSERT_EQ(result.size(), basePixels[d].size());
        for (size_t i = 0; i < result.size(); ++i)
            ASSERT_NEAR(result[i], basePixels[d][i] + dispatches[d].factor * addendPixels[d][i], 1e-5f)
                << "value " << i;
    }
}

} // namespace
