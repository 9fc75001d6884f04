// The engine's end in a process of its own (the program's CTest entry turns
// the driver's disk cache off, so every shader the warm-up sees is compiled
// afresh, and turns the warm-up on).

#include "core/Messages.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/DeviceMemoryVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/ShaderWarmUp.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "pipeline/EngineBringUp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A status no test of this program ends with: the end uses it only when it
// has to cut the process short.
constexpr int cutShortStatus = 3;

struct ThreadCounts {
    int all = 0;
    int warmUpWorkers = 0;
};

ThreadCounts countThreads()
{
    ThreadCounts counts;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ++counts.all;
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "shader warm-up")
            ++counts.warmUpWorkers;
    }
    return counts;
}

// Copies and gamma draws between every working format, from inputs with and
// without mipmaps: each one compiles to code of its own.
int handOverFreshOperations(std::vector<std::shared_ptr<TextureVK>>& kept)
{
    const VkFormat formats[] = {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT,
                                VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R32G32B32A32_SFLOAT};
    int operations = 0;
    for (VkFormat input : formats)
        for (bool mipmapped : {true, false})
            for (VkFormat output : {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R32G32B32A32_SFLOAT}) {
                auto source = std::make_shared<TextureVK>(64, mipmapped ? 64 : 45, mipmapped, input);
                auto target = std::make_shared<TextureVK>(30, 17, false, output);
                EXPECT_TRUE(copyTexture(source, target));
                EXPECT_TRUE(applyGamma(source, target, 2.2f));
                operations += 2;
                kept.push_back(source);
                kept.push_back(target);
            }
    return operations;
}

// With the warm-up busy on fresh shaders the end returns (a worker left
// behind would end the process with cutShortStatus, failing the entry), no
// worker thread and no thread of the workers' devices remains, nothing
// calls into Vulkan afterwards, and a second end does nothing.
TEST(EngineEndTest, StopsABusyWarmUpAndLeavesTheDeviceAlone)
{
    ASSERT_TRUE(shaderWarmUpEnabled()) << "the end is tested on a device that compiles at first use";
    const ThreadCounts before = countThreads();
    ASSERT_EQ(before.warmUpWorkers, 0);
    // A texture whose upload is done, held across the end.
    auto spare = std::make_shared<TextureVK>(64, 64, false, VK_FORMAT_R8G8B8A8_UNORM);
    CommandBufferVK::cleanup();

    std::vector<std::shared_ptr<TextureVK>> kept;
    const int handedOver = handOverFreshOperations(kept);
    ASSERT_GT(countThreads().warmUpWorkers, 0);
    ASSERT_LT(shaderWarmUpsDone() + shaderWarmUpsFailed(), handedOver) << "the warm-up was idle before the end";

    EXPECT_EQ(endEngine(cutShortStatus), cutShortStatus);
    EXPECT_TRUE(graphicsEnded());
    const int finishedByTheEnd = shaderWarmUpsDone() + shaderWarmUpsFailed();
    const ThreadCounts after = countThreads();
    EXPECT_EQ(after.warmUpWorkers, 0);
    EXPECT_LE(after.all, before.all);

    // Released after the end, a texture leaves its memory to the process.
    const uint64_t heldBytes = deviceMemoryFigures().currentBytes;
    spare.reset();
    EXPECT_EQ(deviceMemoryFigures().currentBytes, heldBytes);

    // A second end does nothing, and no operation starts the workers again.
    const size_t messagesBefore = messageCount();
    EXPECT_EQ(endEngine(cutShortStatus), cutShortStatus);
    EXPECT_EQ(messageCount(), messagesBefore);
    warmUpShaders(WarmUpOperation{});
    EXPECT_EQ(countThreads().warmUpWorkers, 0);
    waitForShaderWarmUp();
    EXPECT_EQ(shaderWarmUpsDone() + shaderWarmUpsFailed(), finishedByTheEnd);
}

} // namespace
