/*
 * Creates a single-level RGBA8 Vulkan image in device-local memory. Caller pixels are uploaded
 * through a temporary host-visible staging buffer in one command buffer, and the image is left in
 * GENERAL layout with a view and a sampler for shader reads. If image creation fails, the
 * constructor returns early with every handle still null, so valid() reports false. pattern builds
 * the hue-and-brightness picture as packed RGBA words.
 */
#include "support/TestImageVK.h"

#include "gpu/ToolsVK.h"
#include "gpu/VulkanContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Owns a transfer-source buffer that holds a copy of the data. In the constructor it lives until
// the end of scope, past the submission of the copy that reads from it.
struct StagingBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;

    explicit StagingBuffer(const void* data, VkDeviceSize size)
    {
        VkDevice device = getDevice();
        VkBufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        vkCreateBuffer(device, &info, nullptr, &buffer);
        VkMemoryRequirements requirements;
        vkGetBufferMemoryRequirements(device, buffer, &requirements);
        VkMemoryAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocate.allocationSize = requirements.size;
        allocate.memoryTypeIndex = ToolsVK::getMemoryType(requirements.memoryTypeBits,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkAllocateMemory(device, &allocate, nullptr, &memory);
        vkBindBufferMemory(device, buffer, memory, 0);
        void* mapped = nullptr;
        vkMapMemory(device, memory, 0, size, 0, &mapped);
        // Copies size bytes, so data must hold at least that many.
        std::memcpy(mapped, data, static_cast<size_t>(size));
        vkUnmapMemory(device, memory);
    }
    ~StagingBuffer()
    {
        vkDestroyBuffer(getDevice(), buffer, nullptr);
        vkFreeMemory(getDevice(), memory, nullptr);
    }
};

uint32_t packColor(float r, float g, float b)
{
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // Red sits in the low byte and alpha in the top byte. On a little-endian host the bytes in
    // memory are R, G, B, A, matching R8G8B8A8; for example, (1, 0, 0) packs to 0xff0000ff.
    return channel(r) | (channel(g) << 8) | (channel(b) << 16) | (255u << 24);
}

} // namespace

TestImageVK::TestImageVK(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    VkDevice device = getDevice();
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = VK_FORMAT_R8G8B8A8_UNORM;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // Returning here leaves every handle null, and the destructor then destroys nothing.
    if (vkCreateImage(device, &info, nullptr, &image) != VK_SUCCESS)
        return;
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex =
        ToolsVK::getMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    vkAllocateMemory(device, &allocate, nullptr, &memory);
    vkBindImageMemory(device, image, memory, 0);

    // The buffer size comes from the vector, but the copy extent comes from width and height, so
    // pixels must hold at least width * height words.
    StagingBuffer staging(pixels.data(), static_cast<VkDeviceSize>(pixels.size() * sizeof(uint32_t)));
    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = 0;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // The first barrier takes the image from UNDEFINED into transfer-destination layout before the
    // copy, discarding whatever the memory held.
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr,
        0, nullptr, 1, &barrier);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(commandBuffer, staging.buffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    // The second barrier makes the copied data visible to fragment-shader reads and leaves the
    // image in GENERAL layout. Descriptors that sample it must name that layout.
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0,
        nullptr, 0, nullptr, 1, &barrier);
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer);

    VkImageViewCreateInfo viewInfo{};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCreateImageView(device, &viewInfo, nullptr, &imageView);

    VkSamplerCreateInfo samplerInfo{};
    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    // Nearest magnification keeps single pixels sharp when enlarged. Clamp-to-edge below stops the
    // frame on one side from bleeding into the opposite edge.
    samplerInfo.magFilter = VK_FILTER_NEAREST;
    samplerInfo.minFilter = VK_FILTER_LINEAR;
    samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    samplerInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.maxLod = 1.0f;
    vkCreateSampler(device, &samplerInfo, nullptr, &imageSampler);
}

TestImageVK::~TestImageVK()
{
    VkDevice device = getDevice();
    // Handles are destroyed in reverse order of creation. Vulkan's destroy and free calls accept
    // null handles, so an image that failed part-way through creation is torn down as well.
    vkDestroySampler(device, imageSampler, nullptr);
    vkDestroyImageView(device, imageView, nullptr);
    vkDestroyImage(device, image, nullptr);
    vkFreeMemory(device, memory, nullptr);
}

std::vector<uint32_t> TestImageVK::pattern(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Hue runs 0..6 across, as in makePatternTexture. value falls from 1 toward 0.2 at the
            // bottom row.
            float hue = 6.0f * static_cast<float>(x) / static_cast<float>(width);
            float value = 1.0f - 0.8f * static_cast<float>(y) / static_cast<float>(height);
            float r = std::clamp(std::fabs(hue - 3.0f) - 1.0f, 0.0f, 1.0f);
            float g = std::clamp(2.0f - std::fabs(hue - 2.0f), 0.0f, 1.0f);
            float b = std::clamp(2.0f - std::fabs(hue - 4.0f), 0.0f, 1.0f);
            // A two-pixel border on every side; 0xffffffff is white at full alpha.
            bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            pixels[static_cast<size_t>(y) * width + x] = frame ? 0xffffffffu : packColor(r * value, g * value, b * value);
        }
    }
    return pixels;
}
