/*
 * Tests CommandBufferVK's keep-alive handling and the one-shot submission helpers of ToolsVK on a
 * real device. HostBuffer is a mapped, host-visible buffer that the GPU fills through fillForHost,
 * whose barrier makes the transfer writes visible to host reads, so reading a word afterwards
 * shows whether the GPU work had finished when the call under test returned. The keep-alive tests
 * show a submitted command buffer outliving its last local shared_ptr until cleanup runs. The
 * timeout test blocks the GPU on an event to force a fence wait to give up, and MemoryTypeLookup
 * checks getMemoryType's match and its failure report.
 */
#include "support/GpuTestEnvironment.h"

#include "core/Messages.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/ToolsVK.h"
#include "gpu/VulkanContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using gputest::GpuTest;
using gputest::hasMessage;

namespace {

// A host-visible buffer the GPU fills, so that a test sees whether the work
// really finished before the call returned.
struct HostBuffer {
    // Handles and mapping are set in the constructor and released in the destructor.
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;

    // TRANSFER_DST usage is what lets vkCmdFillBuffer write into the buffer.
    explicit HostBuffer(VkDeviceSize size)
    {
        VkBufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        vkCreateBuffer(getDevice(), &info, nullptr, &buffer);
        VkMemoryRequirements requirements;
        vkGetBufferMemoryRequirements(getDevice(), buffer, &requirements);
        VkMemoryAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        // requirements.size is used rather than size, since the device may need more for
        // alignment.
        allocate.allocationSize = requirements.size;
        allocate.memoryTypeIndex = ToolsVK::getMemoryType(requirements.memoryTypeBits,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkAllocateMemory(getDevice(), &allocate, nullptr, &memory);
        vkBindBufferMemory(getDevice(), buffer, memory, 0);
        // The memory stays mapped for the object's whole life, so word can read it at any time.
        vkMapMemory(getDevice(), memory, 0, size, 0, &mapped);
        // Zeroing lets a test tell a finished fill from whatever the memory held before.
        std::memset(mapped, 0, static_cast<size_t>(size));
    }
    // Unmaps before the buffer and memory are released, as the mapping belongs to that memory.
    ~HostBuffer()
    {
        vkUnmapMemory(getDevice(), memory);
        vkDestroyBuffer(getDevice(), buffer, nullptr);
        vkFreeMemory(getDevice(), memory, nullptr);
    }
    // index counts 32-bit words: word(63) is the last of a 256-byte buffer.
    uint32_t word(size_t index) const { return static_cast<const uint32_t*>(mapped)[index]; }
};

void fillForHost(VkCommandBuffer commandBuffer, const HostBuffer& target, uint32_t value)
{
    // VK_WHOLE_SIZE fills from offset 0 to the end of the buffer, repeating value in every word.
    vkCmdFillBuffer(commandBuffer, target.buffer, 0, VK_WHOLE_SIZE, value);
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    // The barrier from the transfer stage to the host stage makes the filled words visible to host
    // reads once the submission has completed.
    vkCmdPipelineBarrier(
        commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

} // namespace

TEST_F(GpuTest, KeepAliveNeedsSharedOwnership)
{
    // A stack object has no shared_ptr owner.
    CommandBufferVK onStack(getGraphicsCommandPool());
    EXPECT_NE(onStack.getCommandBuffer(), VK_NULL_HANDLE);
    // keepAlive throws the same exception shared_from_this throws for an object no shared_ptr
    // owns.
    EXPECT_THROW(onStack.keepAlive(), std::bad_weak_ptr);
}

TEST_F(GpuTest, SubmittedBuffersLiveUntilCleanup)
{
    HostBuffer target(256);
    // The weak_ptr watches the command buffer without keeping it alive.
    std::weak_ptr<CommandBufferVK> watch;
    {
        auto commandBuffer = std::make_shared<CommandBufferVK>(getGraphicsCommandPool());
        watch = commandBuffer;
        VkCommandBuffer handle = commandBuffer->begin();
        fillForHost(handle, target, 0x5eed5eedu);
        commandBuffer->end();
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &handle;
        ASSERT_EQ(vkQueueSubmit(getGraphicsQueue(), 1, &submit, VK_NULL_HANDLE), VK_SUCCESS);
        // After the scope ends, the keep-alive list is the only owner left.
        commandBuffer->keepAlive();
    }
    // Still alive although the local shared_ptr is gone, held by the one entry the next line
    // counts.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(CommandBufferVK::keepAliveCount(), 1u);
    // Dropping the list destroys the command buffer; the fill must be complete by then, as the
    // check of word 63 below shows.
    CommandBufferVK::cleanup();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(CommandBufferVK::keepAliveCount(), 0u);
    EXPECT_EQ(target.word(63), 0x5eed5eedu);

    // An empty list only waits.
    CommandBufferVK::cleanup();
    // A second cleanup on an empty list must report nothing.
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(GpuTest, OneShotSubmissionHasFinishedWhenItReturns)
{
    // 4096 bytes are 1024 words, so word 1023 is the last one.
    HostBuffer target(4096);
    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    ASSERT_NE(commandBuffer, VK_NULL_HANDLE);
    fillForHost(commandBuffer, target, 0xabcdef01u);
    // The fill must already be visible when this call returns, without any further wait.
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer);
    EXPECT_EQ(target.word(0), 0xabcdef01u);
    EXPECT_EQ(target.word(1023), 0xabcdef01u);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(GpuTest, OneShotTimeoutIsReportedAndTheWorkIsStillWaitedFor)
{
    // The GPU work waits for an event that the host sets only after the fence
    // wait has given up.
    VkEventCreateInfo eventInfo{};
    eventInfo.sType = VK_STRUCTURE_TYPE_EVENT_CREATE_INFO;
    // A newly created event starts unset, so the command buffer stalls at its wait.
    VkEvent event = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateEvent(getDevice(), &eventInfo, nullptr, &event), VK_SUCCESS);
    HostBuffer target(256);

    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    // The transfer stage waits until the host sets the event, which keeps the fill from running.
    vkCmdWaitEvents(commandBuffer, 1, &event, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, nullptr, 0,
        nullptr, 0, nullptr);
    fillForHost(commandBuffer, target, 0x600du);
    // The event is set only after 400 ms, well after the shorter timeout given below has passed.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        vkSetEvent(getDevice(), event);
    });
    // The fence wait times out first, yet word(0) below shows the call still waited for the work
    // to finish.
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer, 50'000'000);
    // Joined before the event is destroyed, since the thread still uses it.
    releaser.join();

    EXPECT_TRUE(hasMessage(ErrorPopup, "ToolsVK::finishAndExecuteCommandBuffer()",
        "Failed to wait for fence. Error code: VK_TIMEOUT"));
    EXPECT_EQ(target.word(0), 0x600du);
    vkDestroyEvent(getDevice(), event, nullptr);
}

TEST_F(GpuTest, MemoryTypeLookup)
{
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(getPhysicalDevice(), &memory);
    // One bit per memory type: with 3 types this gives 0b111, allowing every type.
    uint32_t all = (1u << memory.memoryTypeCount) - 1;

    uint32_t hostVisible = ToolsVK::getMemoryType(all, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    EXPECT_TRUE(memory.memoryTypes[hostVisible].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    EXPECT_EQ(messageCount(), 0u);

    struct Case {
        const char* name;
        uint32_t filter;
        VkMemoryPropertyFlags properties;
    };
    // An empty filter allows no type; the second case asks for a property mix no type on the
    // device offers.
    const Case failures[] = {
        {"empty filter", 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT},
        {"properties no type has", all, VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        // Cleared per case so hasMessage sees only this case's report.
        clearMessages();
        // Index 0 is also a valid memory type, so the message is the only sign of failure.
        EXPECT_EQ(ToolsVK::getMemoryType(c.filter, c.properties), 0u);
        EXPECT_TRUE(hasMessage(ErrorPopup, "ToolsVK::getMemoryType()", "Could not find a matching memory type!"));
    }
}
