#include "OperationTestSupport.h"
#include "TestShaders.h"

#include "gpu/DescriptorSetVK.h"
#include "gpu/FramebufferVK.h"
#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/PipelineVK.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/UniformBufferVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"

#include "shaders/EmbeddedShaders.h"

#include <set>

namespace {

using VulkanCacheTest = OperationTest;

TEST(CacheKeys, NumbersOfNeighbouringFieldsNeverRunTogether)
{
    // Joined without separators, each pair below gives the same text.
    std::set<std::string> keys = {
        textureDescriptorSetKey({1}, {}, "12", "345"),
        textureDescriptorSetKey({1}, {}, "123", "45"),
        textureDescriptorSetKey({1, 2}, {}, "7", "7"),
        textureDescriptorSetKey({1}, {2}, "7", "7"),
        textureDescriptorSetKey({12}, {}, "7", "7"),
        computeDescriptorSetKey({4}, "15", 2),
        computeDescriptorSetKey({4}, "1", 52),
        computeDescriptorSetKey({4, 1}, "5", 2),
    };
    EXPECT_EQ(keys.size(), 8u);

    // A compute and a texture operation share the caches; their keys differ
    // by kind.
    EXPECT_NE(computeDescriptorSetKey({3}, "9", 0), textureDescriptorSetKey({3}, {}, "9", "0"));
    EXPECT_NE(computePipelineKey(1, 2, 0), computePipelineKey(1, 2, 4));
    EXPECT_NE(texturePipelineKey(1, 2, 3, 4, false), texturePipelineKey(1, 2, 3, 4, true));
    EXPECT_NE(texturePipelineKey(1, 23, 4, 5, false), texturePipelineKey(12, 3, 4, 5, false));
    // The empty byte range hashes to the FNV-1a offset basis.
    EXPECT_EQ(uniformDataHash(nullptr, 0), "14695981039346656037");
}

TEST_F(VulkanCacheTest, EqualKeysGiveTheSameObjects)
{
    clearAllCaches();
    auto input = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    auto output = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    float gamma = 0.5f;
    TextureOperationInstructions record;
    record.inputTextures = {input};
    record.outputTexture = output;
    record.mesh = getMeshSet().simpleSquare;
    record.vertexShader = getShaderModule(shaders::passThroughVert);
    record.fragmentShader = getShaderModule(shaders::gammaFrag);
    record.fragmentUniformData = &gamma;
    record.fragmentUniformDataSize = sizeof(gamma);

    auto set = getDescriptorSet(record);
    auto pipeline = getPipeline(record, set);
    auto framebuffer = getFramebuffer(record);
    ASSERT_TRUE(set && pipeline && framebuffer);
    EXPECT_TRUE(set->isUsable());
    EXPECT_TRUE(pipeline->isUsable());
    EXPECT_EQ(pipeline->getDescriptorSet(), set);

    // The same bytes at another address are the same uniform data.
    float sameGamma = 0.5f;
    record.fragmentUniformData = &sameGamma;
    EXPECT_EQ(getDescriptorSet(record), set);
    EXPECT_EQ(getPipeline(record, set), pipeline);
    EXPECT_EQ(getFramebuffer(record), framebuffer);
    EXPECT_EQ(getShaderModule(shaders::gammaFrag), record.fragmentShader);
    EXPECT_EQ(getUniformBuffer(&sameGamma, 4), getUniformBuffer(&gamma, 4));
    EXPECT_EQ(descriptorSetCacheSize(), 1);
    EXPECT_EQ(pipelineCacheSize(), 1);
    EXPECT_EQ(framebufferCacheSize(), 1);
    EXPECT_EQ(uniformBufferCacheSize(), 1);

    // Another uniform byte makes another set, hence another pipeline.
    sameGamma = 0.25f;
    auto otherSet = getDescriptorSet(record);
    EXPECT_NE(otherSet, set);
    EXPECT_NE(getPipeline(record, otherSet), pipeline);

    // Nothing to bind: no buffer, no entry.
    EXPECT_EQ(getUniformBuffer(&gamma, 0), nullptr);
    EXPECT_EQ(getUniformBuffer(nullptr, 4), nullptr);
    EXPECT_EQ(uniformBufferCacheSize(), 2);

    clearAllCaches();
    EXPECT_TRUE(gputest::hasMessage(Info, "Caches", "Cleared all caches."));
    EXPECT_EQ(descriptorSetCacheSize(), 0);
    EXPECT_EQ(pipelineCacheSize(), 0);
    EXPECT_EQ(framebufferCacheSize(), 0);
    EXPECT_EQ(uniformBufferCacheSize(), 0);
    EXPECT_EQ(descriptorSetCacheLimit(), 1024);
    EXPECT_EQ(pipelineCacheLimit(), 1024);
    EXPECT_EQ(framebufferCacheLimit(), 512);
    EXPECT_EQ(uniformBufferCacheLimit(), 512);
    // The set is still held here and by the pipeline; it outlives the cache.
    EXPECT_TRUE(set->isUsable());
}

TEST_F(VulkanCacheTest, DescriptorSetsAreNamedForValidationMessagesWhileTheyLive)
{
    clearAllCaches();
    auto texture = makeTexture(8, 8, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    int uniforms[2] = {8, 8};
    ComputeOperationInstructions record;
    record.name = "Named Compute";
    record.textures = {texture};
    record.computeShader = getShaderModule(testshaders::fillComp);
    record.uniformData = uniforms;
    record.uniformDataSize = sizeof(uniforms);
    const int before = DescriptorSetVK::createdCount();
    auto set = getDescriptorSet(record);
    ASSERT_TRUE(set && set->isUsable());
    EXPECT_EQ(set->getId(), before + 1);

    auto& names = getHandleNameMap();
    const auto setHandle = reinterpret_cast<uint64_t>(set->getDescriptorSet());
    const auto layoutHandle = reinterpret_cast<uint64_t>(set->getLayout());
    EXPECT_EQ(names[setHandle], "DescriptorSet for compute operation: Named Compute");
    EXPECT_EQ(names[layoutHandle], "DescriptorSetLayout for compute operation: Named Compute");
    set.reset();
    clearAllCaches();
    EXPECT_EQ(names.count(setHandle), 0u);
    EXPECT_EQ(names.count(layoutHandle), 0u);
}

TEST_F(VulkanCacheTest, ACacheThatPassesItsLimitEmptiesItselfWhole)
{
    clearAllCaches();
    auto texture = makeTexture(4, 4, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    ComputeOperationInstructions record;
    record.textures = {texture};
    record.computeShader = getShaderModule(testshaders::fillComp);
    record.groupCountX = 1;
    int counter = 0;
    record.uniformData = &counter;
    record.uniformDataSize = sizeof(counter);

    // Every new uniform value is a new descriptor set (and uniform buffer).
    for (counter = 0; counter < 1025; ++counter)
        ASSERT_TRUE(getDescriptorSet(record));
    EXPECT_EQ(descriptorSetCacheSize(), 1025);
    // The uniform-buffer cache passed its own limit on the way.
    EXPECT_TRUE(gputest::hasMessage(Info, "Uniform buffer Cache",
                                    "Cleared Uniform Buffer cache because it exceeded 512 entries."));
    EXPECT_FALSE(gputest::hasMessage(Info, "Descriptor Set Cache",
                                     "Cleared Descriptor Set cache because it exceeded 1024 entries."));

    // The next lookup, even of a key already present, empties it first.
    counter = 1024;
    auto set = getDescriptorSet(record);
    ASSERT_TRUE(set);
    EXPECT_TRUE(gputest::hasMessage(Info, "Descriptor Set Cache",
                                    "Cleared Descriptor Set cache because it exceeded 1024 entries."));
    EXPECT_EQ(descriptorSetCacheSize(), 1);
    clearAllCaches();
}

TEST_F(VulkanCacheTest, ShaderModuleCacheNamesItsResourceWhenEmptied)
{
    clearAllCaches();
    // The cache keys on the code's address: copies at other addresses are
    // other modules.
    const auto* words = static_cast<const uint32_t*>(shaders::copyFrag.data);
    std::vector<std::vector<uint32_t>> copies(258, std::vector<uint32_t>(words, words + shaders::copyFrag.size / 4));
    for (size_t i = 0; i < 257; ++i)
        ASSERT_TRUE(getShaderModule({copies[i].data(), shaders::copyFrag.size}));
    EXPECT_FALSE(gputest::hasMessage(Info, "Shader Module Cache",
                                     "Cleared Shader Module cache because it exceeded 256 entries. (Resource)"));
    ASSERT_TRUE(getShaderModule({copies[257].data(), shaders::copyFrag.size}));
    EXPECT_TRUE(gputest::hasMessage(Info, "Shader Module Cache",
                                    "Cleared Shader Module cache because it exceeded 256 entries. (Resource)"));
    clearAllCaches();
}

TEST_F(VulkanCacheTest, AnExhaustedDescriptorPoolGetsItsSetsBackAndIsTriedOnceMore)
{
    clearAllCaches();
    auto texture = makeTexture(4, 4, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    ComputeOperationInstructions record;
    record.textures = {texture};
    record.computeShader = getShaderModule(testshaders::fillComp);
    int counter = 0;
    record.uniformData = &counter;
    record.uniformDataSize = sizeof(counter);
    for (counter = 0; counter < 5; ++counter)
        getPipeline(record, getDescriptorSet(record));
    ASSERT_EQ(descriptorSetCacheSize(), 5);
    ASSERT_EQ(pipelineCacheSize(), 5);

    // lavapipe never runs out of pool memory: the pool's answer is played.
    int attempts = 0;
    VkResult result = allocateWithPoolRecovery([&] {
        return ++attempts == 1 ? VK_ERROR_OUT_OF_POOL_MEMORY : VK_SUCCESS;
    });
    EXPECT_EQ(result, VK_SUCCESS);
    EXPECT_EQ(attempts, 2);
    // Pipelines hold their sets: both caches let go so the sets are freed.
    EXPECT_EQ(descriptorSetCacheSize(), 0);
    EXPECT_EQ(pipelineCacheSize(), 0);
    EXPECT_TRUE(gputest::hasMessage(Info, "Descriptor Set Cache",
                                    "Cleared Descriptor Set cache because the descriptor pool ran out of memory."));

    // A fragmented pool is recovered the same way; a pool that stays full is
    // answered with its error after the one retry.
    attempts = 0;
    result = allocateWithPoolRecovery([&] {
        ++attempts;
        return VK_ERROR_FRAGMENTED_POOL;
    });
    EXPECT_EQ(result, VK_ERROR_FRAGMENTED_POOL);
    EXPECT_EQ(attempts, 2);
}

} // namespace
