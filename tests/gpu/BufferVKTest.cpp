/*
 * Exercises BufferVK and the wrappers built on it against a real device through the GpuTest
 * fixture. The tests copy data from host memory to device-local memory and back, and check the
 * refusals of copyTo and setData through the messages a MessageCapture collects. They follow a
 * UniformBufferVK's debug reports over its lifetime, check that ShaderStorageBufferVK hands out
 * copies of its data and numbers its objects one after another, and build ShaderModuleVK from
 * embedded SPIR-V and from bytes that are not. The contents helper maps a buffer, copies it out as
 * words and unmaps it again, so no mapping stays open between calls.
 */
#include "support/GpuTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "gpu/BufferVK.h"
#include "gpu/MessageCapture.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/UniformBufferVK.h"
#include "shaders/EmbeddedShaders.h"

using gputest::GpuTest;

namespace {

// Coherent host-visible memory lets contents read what a copy wrote without any flush or
// invalidate step.
constexpr VkMemoryPropertyFlags hostMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
// Every buffer built with these flags can be both the source and the destination of copyTo.
constexpr VkBufferUsageFlags transfers = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;

// Reads getSize() / 4 words, so a 256-byte buffer gives 64 values; the buffer is unmapped before
// returning, so later calls find it unmapped.
std::vector<uint32_t> contents(BufferVK& buffer)
{
    EXPECT_EQ(buffer.map(), VK_SUCCESS);
    const auto* words = static_cast<const uint32_t*>(buffer.getMappedData());
    std::vector<uint32_t> result(words, words + buffer.getSize() / 4);
    buffer.unmap();
    return result;
}

// Consecutive values from start, e.g. sequence(3, 1000) gives {1000, 1001, 1002}.
std::vector<uint32_t> sequence(size_t count, uint32_t start)
{
    std::vector<uint32_t> values(count);
    std::iota(values.begin(), values.end(), start);
    return values;
}

} // namespace

TEST_F(GpuTest, BuffersCopyThroughTheDevice)
{
    MessageCapture capture;
    std::vector<uint32_t> values = sequence(64, 1000);
    // 64 words of 4 bytes fill the 256 bytes exactly.
    BufferVK source(transfers, hostMemory, 256, values.data());
    ASSERT_FALSE(source.isFailed());
    EXPECT_EQ(source.getMappedData(), nullptr); // mapping never outlives a call
    EXPECT_EQ(source.getDescriptorInfo()->buffer, source.getBuffer());
    EXPECT_EQ(source.getDescriptorInfo()->range, VK_WHOLE_SIZE);

    // Device-local memory need not be host-visible, so its contents are only checked after copying
    // on into back.
    BufferVK device(transfers | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 256, nullptr);
    BufferVK back(transfers, hostMemory, 256, nullptr);
    source.copyTo(device);
    device.copyTo(back);
    // Passing this proves the round trip source to device to back kept every word.
    EXPECT_EQ(contents(back), values);

    std::vector<uint32_t> other = sequence(64, 7);
    // 64 words times 4 is 256 bytes, the whole buffer, so setData accepts it.
    back.setData(other.data(), other.size() * 4);
    EXPECT_EQ(contents(back), other);
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();
}

TEST_F(GpuTest, BufferRefusals)
{
    MessageCapture capture;
    std::vector<uint32_t> values = sequence(64, 1);
    // big holds 256 bytes and small 128, half the size.
    BufferVK big(transfers, hostMemory, 256, values.data());
    std::vector<uint32_t> zeros(32, 0);
    BufferVK small(transfers, hostMemory, 128, zeros.data());

    // The copy spans the source: never into a smaller destination.
    big.copyTo(small);
    EXPECT_TRUE(capture.has(ErrorPopup, "BufferVK::copyTo()", "Destination buffer must be the same size as the source buffer!"));
    // small still holds its zeros, so the refused copy wrote nothing at all.
    EXPECT_EQ(contents(small), zeros);

    // Data shorter than the buffer is not read past its end.
    std::vector<uint32_t> shortData(10, 9);
    big.setData(shortData.data(), shortData.size() * 4);
    // 10 words of 4 bytes give the 40 bytes the message quotes against the buffer's 256.
    EXPECT_TRUE(capture.has(Error, "BufferVK::setData()", "Data of 40 bytes cannot fill a buffer of 256 bytes!"));
    EXPECT_EQ(contents(big), values);

    // A null pointer and any call on a failed buffer do nothing, silently.
    capture.reset();
    // Runs after reset, so any report from this null call would show in the later stored() check.
    big.setData(nullptr, 256);
    EXPECT_EQ(contents(big), values);
    // A size of zero makes creation fail, which is reported once at construction.
    BufferVK empty(transfers, hostMemory, 0, nullptr);
    EXPECT_TRUE(empty.isFailed());
    EXPECT_TRUE(capture.has(Error, "BufferVK()", "Failed to create buffer."));
    capture.reset();
    // After the reset, setData and copyTo in both directions with the failed buffer must add no
    // message and leave big as it was.
    empty.setData(values.data(), 256);
    empty.copyTo(big);
    big.copyTo(empty);
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();
    EXPECT_EQ(contents(big), values);
}

TEST_F(GpuTest, UniformBufferReportsItsLife)
{
    MessageCapture capture;
    float block[4] = {1, 2, 3, 4};
    {
        // Four floats give the 16 bytes reported in the creation message.
        UniformBufferVK uniform(block, sizeof(block));
        EXPECT_EQ(uniform.getSize(), 16u);
        ASSERT_TRUE(uniform.getBuffer());
        EXPECT_FALSE(uniform.getBuffer()->isFailed());
        EXPECT_TRUE(capture.hasDebug("UniformBufferVK", "UniformBuffer created, size: 16"));
    }
    // The destroyed report appears once the inner scope has ended and the uniform buffer is gone.
    EXPECT_TRUE(capture.hasDebug("UniformBufferVK", "UniformBuffer destroyed"));
}

TEST_F(GpuTest, StorageBufferDataStaysReadable)
{
    std::vector<uint32_t> initial = sequence(16, 100);
    // 16 words of 4 bytes are the 64 bytes given as size.
    auto storage = std::make_shared<ShaderStorageBufferVK>(initial.data(), 64);
    std::vector<std::byte> first = storage->getData();
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(std::memcmp(first.data(), initial.data(), 64), 0);
    // The read-back mapping is closed again; the bytes handed out are a copy.
    EXPECT_EQ(storage->getHostBuffer()->getMappedData(), nullptr);

    std::vector<uint32_t> next = sequence(16, 5000);
    storage->setData(next.data(), 64);
    std::vector<std::byte> second = storage->getData();
    EXPECT_EQ(std::memcmp(second.data(), next.data(), 64), 0);
    // first still matches initial after setData, so the earlier getData result was an independent
    // copy.
    EXPECT_EQ(std::memcmp(first.data(), initial.data(), 64), 0);

    // Ids come from a counter of this class alone.
    auto another = std::make_shared<ShaderStorageBufferVK>(nullptr, 16);
    // The second buffer's id is exactly one above the first's.
    EXPECT_EQ(another->getId(), storage->getId() + 1);
}

TEST_F(GpuTest, ShaderModulesFromEmbeddedCode)
{
    MessageCapture capture;
    // The same checks run on each of the three embedded shaders.
    for (const EmbeddedResource* code : {&shaders::passThroughVert, &shaders::copyFrag, &shaders::gammaFrag}) {
        ShaderModuleVK module(*code);
        EXPECT_NE(module.getModule(), VK_NULL_HANDLE);
        EXPECT_EQ(code->size % 4, 0u);
        // SPIR-V is a stream of 32-bit words whose first word is its magic number, which is why
        // the size must be a multiple of 4.
        EXPECT_EQ(code->words()[0], 0x07230203u);
    }
    // Each iteration creates and destroys one module, giving three of each report.
    EXPECT_EQ(capture.countDebug("ShaderModuleVK", "Created shader module from resource."), 3);
    EXPECT_EQ(capture.countDebug("ShaderModuleVK", "Destroyed shader module."), 3);
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();

    // Something that is not SPIR-V still yields a module object, without a
    // module, after its report.
    capture.reset();
    const uint32_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ShaderModuleVK first(EmbeddedResource{garbage, sizeof(garbage)});
    // Two bytes short, the size is no longer a multiple of 4.
    ShaderModuleVK odd(EmbeddedResource{shaders::copyFrag.data, shaders::copyFrag.size - 2});
    ShaderModuleVK none(EmbeddedResource{});
    EXPECT_EQ(first.getModule(), VK_NULL_HANDLE);
    EXPECT_EQ(odd.getModule(), VK_NULL_HANDLE);
    EXPECT_EQ(none.getModule(), VK_NULL_HANDLE);
    // A failed module still takes an id: odd follows first directly.
    EXPECT_EQ(odd.getId(), first.getId() + 1);
    EXPECT_TRUE(capture.has(Error, "ShaderModuleVK::ShaderModuleVK()", "Failed to create shader module."));
    EXPECT_EQ(capture.countDebug("ShaderModuleVK", "Created shader module from resource."), 3);
}
