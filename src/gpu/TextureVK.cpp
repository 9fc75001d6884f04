/*
 * GPU textures. Each TextureVK owns a 2D image with its memory, a single-level view for
 * framebuffers, an all-level view and a sampler for shaders, and a staging buffer made on first
 * transfer. Construction checks the device, format and size, creates these objects in order and
 * queues a transition of all levels to GENERAL, the layout that every later operation expects and
 * returns the image to. Any failure sets failed and leaves the objects not yet made as null
 * handles. Native reads and writes go through the staging buffer; buildMipmaps fills the chain
 * from level 0 by blits. Every texture is entered in a process-wide list and removed in its
 * destructor, which defers releasing an image whose setup may still be queued.
 */
#include "gpu/TextureVK.h"

#include <algorithm>
#include <cstring>

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/DeviceMemoryVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/OperationBarrier.h"
#include "gpu/TextureFormat.h"
#include "gpu/ToolsVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"

namespace {

// Incremented by each construction and never decremented. It gives the ids (the first is 1) and is
// what constructedCount returns, so it counts textures made, not textures alive.
int textureIdCounter = 0;

// Never destroyed: textures held by globals of other files are destroyed at
// exit after any static of this one, and take themselves off the list then.
std::vector<TextureVK*>& liveTextureList()
{
    static auto* textures = new std::vector<TextureVK*>();
    return *textures;
}

std::string decimal(VkFormat format)
{
    // The enum's numeric value, for error messages about formats that have no name here.
    return std::to_string(static_cast<int>(format));
}

// The device enables samplerAnisotropy exactly when it supports it.
SamplerAnisotropy deviceAnisotropy()
{
    VkPhysicalDeviceFeatures features{};
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceFeatures(getPhysicalDevice(), &features);
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    // The CPU rasteriser's anisotropic filter also blends neighbouring texels
    // when a texture is drawn at its own size, so that a plain copy is no
    // longer exact; there it stays off.
    const bool usable = features.samplerAnisotropy == VK_TRUE && properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU;
    // The feature flag passed on combines device support with the device-type rule above.
    return chooseSamplerAnisotropy(usable, properties.limits.maxSamplerAnisotropy);
}

} // namespace

// Examples: feature on with a limit of 16 gives {TRUE, 16}; with a limit of 8 it gives {TRUE, 8};
// with a limit of 1, or feature off, it gives {FALSE, 1}. A NaN limit fails the negated comparison
// and is also turned off.
SamplerAnisotropy chooseSamplerAnisotropy(bool featureEnabled, float deviceLimit)
{
    constexpr float wanted = 16.0f;
    if (!featureEnabled || !(deviceLimit > 1.0f))
        return {VK_FALSE, 1.0f};
    return {VK_TRUE, std::min(wanted, deviceLimit)};
}

const std::vector<TextureVK*>& getLiveTextures()
{
    return liveTextureList();
}

std::shared_ptr<TextureVK> makeTexture(uint32_t width, uint32_t height, bool mipmapped, VkFormat format)
{
    return std::make_shared<TextureVK>(width, height, mipmapped, format);
}

// Called at the end of the constructor whatever generalSetup did, so failed textures are listed
// too.
void TextureVK::listAsLive()
{
    liveTextureList().push_back(this);
}

// Runs before any setup, so a texture that fails early still has an id, a tag, a time and a file
// name. Loose textures are the only ones recreateAtMismatch may replace.
void TextureVK::startConstruction()
{
    tag = "no tag";
    failed = false;
    loose = true;
    id = ++textureIdCounter;
    creationTime = currentTimeTicks();
    directory = outputDirectory;
    fileName = "output.png";
}

TextureVK::TextureVK(uint32_t width, uint32_t height, bool mipmapped, VkFormat format)
{
    startConstruction();
    generalSetup(width, height, mipmapped, format);
    listAsLive();
    sendMessage(Debug, "TextureVK",
                "Empty Texture created, width: " + std::to_string(width) + ", height: " + std::to_string(height));
    // Set again after setup, so the time marks the end of construction, including the queued
    // transition.
    creationTime = currentTimeTicks();
}

// Moves every level from UNDEFINED to GENERAL. A setupSerial of 0 means the submission failed; any
// other value is what the destructor later checks.
bool TextureVK::transitionInOneShot(uint32_t levelCount)
{
    // Submitted without a wait: the queue runs it before anything submitted
    // later, whose barriers order it before their own accesses. A wait would
    // make every new texture wait for all the work queued before it.
    auto commands = std::make_shared<CommandBufferVK>(getGraphicsCommandPool());
    VkCommandBuffer commandBuffer = commands->begin();
    if (commandBuffer == VK_NULL_HANDLE)
        return false;
    setLayout(commandBuffer, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
              {VK_IMAGE_ASPECT_COLOR_BIT, 0, levelCount, 0, 1});
    setupSerial = commands->submitSetup("TextureVK::transitionInOneShot()");
    return setupSerial != 0;
}

// Clears every level to all-zero colour, alpha included, in GENERAL, and queues the work without
// waiting. On a failed submit the earlier setupSerial is kept.
bool TextureVK::clearQueued()
{
    if (failed || image == VK_NULL_HANDLE)
        return false;
    auto commands = std::make_shared<CommandBufferVK>(getGraphicsCommandPool());
    VkCommandBuffer commandBuffer = commands->begin();
    if (commandBuffer == VK_NULL_HANDLE)
        return false;
    const VkClearColorValue black{};
    const VkImageSubresourceRange levels{VK_IMAGE_ASPECT_COLOR_BIT, 0, mipLevels, 0, 1};
    vkCmdClearColorImage(commandBuffer, image, VK_IMAGE_LAYOUT_GENERAL, &black, 1, &levels);
    // Later work on the image has to see the cleared texels, not the earlier contents.
    recordTransferWritesBarrier(commandBuffer);
    const uint64_t serial = commands->submitSetup("TextureVK::clearQueued()");
    if (serial == 0)
        return false;
    setupSerial = serial;
    return true;
}

void TextureVK::generalSetup(uint32_t width, uint32_t height, bool mipmapped, VkFormat format)
{
    const std::string setupTitle = "TextureVK::generalSetup()";
    const std::string title = "TextureVK()";
    // Reports the Vulkan result and marks the texture failed; it is used as return fail(...), so
    // setup stops at the first failed call.
    auto fail = [&](const std::string& text, VkResult result) {
        sendMessage(ErrorPopup, title, text + vulkanResultName(result));
        failed = true;
    };

    if (getDevice() == VK_NULL_HANDLE) {
        sendMessage(ErrorPopup, setupTitle, "Texture cannot be created, there is no Vulkan device.");
        failed = true;
        return;
    }

    // A format without a render pass or a known pixel size cannot be drawn
    // into or transferred; such a texture would only fail later, so it fails
    // here.
    if (!isWorkingFormat(format)) {
        sendMessage(ErrorPopup, setupTitle, "Unsupported format: " + decimal(format));
        failed = true;
        return;
    }

    VkPhysicalDeviceProperties deviceProperties{};
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &deviceProperties);
    const uint32_t maxSize = deviceProperties.limits.maxImageDimension2D;
    // Zero sides are refused here, so a constructed texture never reaches the zero case of
    // mipLevelCount. With a device limit of 16384, a 16385 x 1 request is refused.
    if (width == 0 || height == 0 || width > maxSize || height > maxSize) {
        sendMessage(ErrorPopup, setupTitle,
                    "Unsupported texture size: " + std::to_string(width) + " x " + std::to_string(height) +
                        " (each side must be between 1 and " + std::to_string(maxSize) + ")");
        failed = true;
        return;
    }

    const uint32_t levels = mipLevelCount(width, height, mipmapped);

    VkFormatProperties formatProperties;
    vkGetPhysicalDeviceFormatProperties(getPhysicalDevice(), format, &formatProperties);
    // The image is created with optimal tiling, so these are the features that apply to it.
    const VkFormatFeatureFlags features = formatProperties.optimalTilingFeatures;
    VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
                              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if ((features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) == 0) {
        sendMessage(ErrorPopup, setupTitle, "Texture format does not support storage image usage!");
        // Asking for a usage the format lacks is invalid; the texture stays
        // usable for drawing and sampling.
        usage &= ~VK_IMAGE_USAGE_STORAGE_BIT;
    }
    if ((features & VK_FORMAT_FEATURE_BLIT_SRC_BIT) == 0 && (features & VK_FORMAT_FEATURE_BLIT_DST_BIT) == 0) {
        sendMessage(Error, "TextureVK::buildMipmaps",
                    "Texture image format does not support blitting from source or to destination! Format: " +
                        decimal(format));
        failed = true;
        return;
    }

    // The size, levels and format are stored only after the checks pass; a texture refused earlier
    // keeps whatever these fields held.
    this->width = width;
    this->height = height;
    this->mipLevels = levels;
    this->format = format;

    VkImageCreateInfo imageInfo{};
    imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = format;
    imageInfo.extent = {width, height, 1};
    imageInfo.mipLevels = levels;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = usage;
    imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkResult result = vkCreateImage(getDevice(), &imageInfo, nullptr, &image);
    if (result != VK_SUCCESS) {
        // The handle is reset to null so that the destructor does not destroy a value the failed
        // call left behind.
        image = VK_NULL_HANDLE;
        return fail("Failed to create image. Error code: ", result);
    }

    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(getDevice(), image, &requirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocateInfo.allocationSize = requirements.size;
    allocateInfo.memoryTypeIndex =
        ToolsVK::getMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    result = allocateDeviceMemory(allocateInfo, &memory);
    if (result != VK_SUCCESS) {
        memory = VK_NULL_HANDLE;
        return fail("Failed to allocate memory for image on the GPU. Error code: ", result);
    }
    result = vkBindImageMemory(getDevice(), image, memory, 0);
    if (result != VK_SUCCESS)
        return fail("Failed to bind image memory. Error code: ", result);

    // The transition is queued before any view or sampler exists; if it cannot be queued, the
    // texture is failed and the remaining objects stay null.
    if (!transitionInOneShot(levels)) {
        failed = true;
        return;
    }

    VkImageViewCreateInfo viewInfo{};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format;
    viewInfo.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                           VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
    // Framebuffers render into level 0 only; the other levels are filled afterwards by
    // buildMipmaps.
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    result = vkCreateImageView(getDevice(), &viewInfo, nullptr, &framebufferView);
    if (result != VK_SUCCESS) {
        framebufferView = VK_NULL_HANDLE;
        return fail("Failed to create image view for framebuffer. Error code: ", result);
    }

    const SamplerAnisotropy anisotropy = deviceAnisotropy();
    VkSamplerCreateInfo samplerInfo{};
    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    samplerInfo.magFilter = VK_FILTER_LINEAR;
    samplerInfo.minFilter = VK_FILTER_LINEAR;
    samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    samplerInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.mipLodBias = 0.0f;
    samplerInfo.anisotropyEnable = anisotropy.enable;
    samplerInfo.maxAnisotropy = anisotropy.maxAnisotropy;
    samplerInfo.compareEnable = VK_FALSE;
    samplerInfo.compareOp = VK_COMPARE_OP_NEVER;
    samplerInfo.minLod = 0.0f;
    // Without mipmaps the LOD is clamped to 0, so sampling never leaves level 0.
    samplerInfo.maxLod = mipmapped ? static_cast<float>(levels) : 0.0f;
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    samplerInfo.unnormalizedCoordinates = VK_FALSE;
    result = vkCreateSampler(getDevice(), &samplerInfo, nullptr, &descriptorImageInfo.sampler);
    if (result != VK_SUCCESS) {
        descriptorImageInfo.sampler = VK_NULL_HANDLE;
        return fail("Failed to create sampler. Error code: ", result);
    }
    // Kept so that sampleRepeat can remake the sampler with only the address modes changed.
    samplerCreateInfo = samplerInfo;

    // The same create info is reused for the sampled view, now spanning every level.
    viewInfo.subresourceRange.levelCount = levels;
    if (mipmapped)
        viewInfo.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                               VK_COMPONENT_SWIZZLE_A};
    result = vkCreateImageView(getDevice(), &viewInfo, nullptr, &descriptorImageInfo.imageView);
    if (result != VK_SUCCESS) {
        descriptorImageInfo.imageView = VK_NULL_HANDLE;
        return fail("Failed to create image view. Error code: ", result);
    }

    // Shaders see the image in GENERAL, the layout it is kept in between operations.
    descriptorImageInfo.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
}

// Set from outside; while null, an interface id is dropped without any release call.
void (*TextureVK::interfaceTextureRelease)(void*) = nullptr;
size_t TextureVK::interfaceDescriptors = 0;

// The count goes down only when an id was held, with or without a callback, so it tracks the
// interface ids that live textures hold.
void TextureVK::releaseImGuiTextureId()
{
    if (interfaceTextureId == nullptr)
        return;
    if (interfaceTextureRelease)
        interfaceTextureRelease(interfaceTextureId);
    interfaceTextureId = nullptr;
    --interfaceDescriptors;
}

TextureVK::~TextureVK()
{
    releaseImGuiTextureId();
    VkDevice device = getDevice();
    // After the engine's end the handles stay with the process.
    if (graphicsEnded()) {
        image = VK_NULL_HANDLE;
        memory = VK_NULL_HANDLE;
        stagingMemory = VK_NULL_HANDLE;
        stagingBuffer = VK_NULL_HANDLE;
        descriptorImageInfo.imageView = VK_NULL_HANDLE;
        descriptorImageInfo.sampler = VK_NULL_HANDLE;
        framebufferView = VK_NULL_HANDLE;
    }
    // The image may not go while its first transition may still be queued:
    // then it goes with the next idle wait. Nothing waits here.
    if (setupSerial != 0 && !CommandBufferVK::setupDone(setupSerial) && image != VK_NULL_HANDLE) {
        VkImage pending = image;
        VkDeviceMemory pendingMemory = memory;
        auto release = [device, pending, pendingMemory](const void*) {
            // The end state is checked when the release actually runs, since the engine may have
            // ended in the meantime.
            if (!graphicsEnded())
                vkDestroyImage(device, pending, nullptr);
            freeDeviceMemory(pendingMemory);
        };
        CommandBufferVK::releaseAfterIdle(std::shared_ptr<const void>(nullptr, release));
        image = VK_NULL_HANDLE;
        memory = VK_NULL_HANDLE;
    }
    if (image != VK_NULL_HANDLE)
        vkDestroyImage(device, image, nullptr);
    freeDeviceMemory(memory);
    if (descriptorImageInfo.imageView != VK_NULL_HANDLE)
        vkDestroyImageView(device, descriptorImageInfo.imageView, nullptr);
    if (framebufferView != VK_NULL_HANDLE)
        vkDestroyImageView(device, framebufferView, nullptr);
    if (descriptorImageInfo.sampler != VK_NULL_HANDLE)
        vkDestroySampler(device, descriptorImageInfo.sampler, nullptr);
    if (stagingBuffer != VK_NULL_HANDLE)
        vkDestroyBuffer(device, stagingBuffer, nullptr);
    freeDeviceMemory(stagingMemory);
    std::vector<TextureVK*>& live = liveTextureList();
    // Removes every entry for this pointer from the live list; the list is never destroyed, so
    // this also works at exit.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    sendMessage(Debug, "TextureVK", "Texture destroyed.");
}

// Returns 0 and reports for a non-working format. Example: 256 x 256 in R8G8B8A8_UNORM gives
// 262144 bytes.
uint64_t TextureVK::getNumberOfBytes() const
{
    if (!isWorkingFormat(format)) {
        sendMessage(ErrorPopup, "TextureVK::getNumberOfBytes()", "Unsupported format: " + decimal(format));
        return 0;
    }
    return imageByteCount(width, height, format);
}

std::string TextureVK::formatToFileExtension() const
{
    std::string extension = fileExtensionForFormat(format);
    if (extension.empty())
        sendMessage(ErrorPopup, "TextureVK::formatToFileExtension()", "Unsupported format: " + decimal(format));
    return extension;
}

// One barrier over all commands on both sides. Only the access masks follow the two layouts, with
// the source mask taken from the old layout and the destination mask from the new one.
void TextureVK::setLayout(VkCommandBuffer commandBuffer, VkImageLayout oldLayout, VkImageLayout newLayout,
                          VkImageSubresourceRange range)
{
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = range;

    switch (oldLayout) {
    case VK_IMAGE_LAYOUT_UNDEFINED: barrier.srcAccessMask = 0; break;
    // Draws and compute work leave their writes in GENERAL: they must be made
    // available before the image is transferred or its layout changes.
    case VK_IMAGE_LAYOUT_GENERAL: barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT; break;
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL: barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT; break;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        barrier.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        break;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL: barrier.srcAccessMask = VK_ACCESS_SHADER_READ_BIT; break;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: barrier.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT; break;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL: barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT; break;
    case VK_IMAGE_LAYOUT_PREINITIALIZED: barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT; break;
    default:
        sendMessage(ErrorPopup, "TextureVK::setLayout()", "Unsupported layout transition!");
        barrier.srcAccessMask = 0;
        break;
    }

    switch (newLayout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL: barrier.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT; break;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        barrier.dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        break;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        // Coming from UNDEFINED, or from a layout not handled above, the source mask is 0, so host
        // and transfer writes are assumed to be what the shaders must see.
        if (barrier.srcAccessMask == 0)
            barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        break;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT; break;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL: barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT; break;
    // Whatever comes next (draw, dispatch, transfer) sees the image in
    // GENERAL and must see the writes made before.
    case VK_IMAGE_LAYOUT_GENERAL:
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        break;
    default: barrier.dstAccessMask = 0; break;
    }

    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
}

// Records the chain into the given buffer. Example: 1024 x 512 has 11 levels. Level 1 is blitted
// from 1024 x 512 to 512 x 256, and level 10 from 2 x 1 to 1 x 1, each side clamped to at least 1.
void TextureVK::buildMipmaps(VkCommandBuffer commandBuffer)
{
    if (failed)
        return;
    if (mipLevels < 2) {
        sendMessage(Error, "TextureVK::buildMipmaps", "Texture image has less than 2 mip levels, cant build mipmaps!");
        return;
    }
    auto levelRange = [](uint32_t level, uint32_t count) {
        return VkImageSubresourceRange{VK_IMAGE_ASPECT_COLOR_BIT, level, count, 0, 1};
    };
    // Level 0 becomes the first source. Each new level goes to TRANSFER_DST, receives its blit and
    // is then turned into TRANSFER_SRC, so the next pass can read it.
    setLayout(commandBuffer, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, levelRange(0, 1));
    for (uint32_t i = 1; i < mipLevels; ++i) {
        // Starting from UNDEFINED drops the level's old contents, which the blit overwrites
        // entirely.
        setLayout(commandBuffer, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, levelRange(i, 1));
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i - 1, 0, 1};
        blit.srcOffsets[1] = {static_cast<int32_t>(std::max(1u, width >> (i - 1))),
                              static_cast<int32_t>(std::max(1u, height >> (i - 1))), 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, 1};
        blit.dstOffsets[1] = {static_cast<int32_t>(std::max(1u, width >> i)),
                              static_cast<int32_t>(std::max(1u, height >> i)), 1};
        vkCmdBlitImage(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        setLayout(commandBuffer, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                  levelRange(i, 1));
    }
    // Every level ends up in TRANSFER_SRC, so a single transition takes the whole chain back to
    // GENERAL.
    setLayout(commandBuffer, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
              levelRange(0, mipLevels));
}

// Records the chain into a command buffer of its own and submits it without a fence or a wait.
void TextureVK::buildMipmaps()
{
    if (failed)
        return;
    if (mipLevels < 2) {
        sendMessage(Error, "TextureVK::buildMipmaps", "Texture image has less than 2 mip levels, cant build mipmaps!");
        return;
    }
    auto commandBuffer = std::make_shared<CommandBufferVK>(getGraphicsCommandPool());
    if (commandBuffer->getCommandBuffer() == VK_NULL_HANDLE)
        return;
    commandBuffer->keepAlive();
    VkCommandBuffer recording = commandBuffer->begin();
    buildMipmaps(recording);
    commandBuffer->end();

    VkSubmitInfo submitInfo{};
    submitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submitInfo.commandBufferCount = 1;
    submitInfo.pCommandBuffers = &recording;
    // Nothing waits for this submit; work submitted later runs after it on the same queue.
    VkResult result = vkQueueSubmit(getGraphicsQueue(), 1, &submitInfo, VK_NULL_HANDLE);
    if (result != VK_SUCCESS)
        sendMessage(Error, "TextureVK::buildMipmaps()",
                    "Failed to submit command buffer to queue. Error code: " + vulkanResultName(result));
}

size_t TextureVK::interfaceDescriptorCount()
{
    return interfaceDescriptors;
}

int TextureVK::constructedCount()
{
    return textureIdCounter;
}

// One-way: once the address modes are REPEAT, or the texture is failed, this does nothing. The
// bias is reset to 0.
void TextureVK::sampleRepeat()
{
    if (failed || samplerCreateInfo.addressModeU == VK_SAMPLER_ADDRESS_MODE_REPEAT)
        return;
    samplerCreateInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerCreateInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerCreateInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerCreateInfo.mipLodBias = 0.0f;
    if (descriptorImageInfo.sampler != VK_NULL_HANDLE) {
        // Cached descriptor sets and the interface's descriptor still name the
        // old sampler. The interface may be drawing with its descriptor: that
        // one goes once the device is idle. Work already queued keeps the
        // sets it uses, so without an interface descriptor the old sampler
        // only has to outlive it: it goes with the next idle wait.
        if (interfaceTextureId != nullptr)
            vkDeviceWaitIdle(getDevice());
        // Cached descriptor sets still name the old sampler, so they are dropped and rebuilt with
        // the new one.
        dropCachedDescriptorSets();
        // Releasing the interface id makes the interface take a new descriptor with the new
        // sampler.
        releaseImGuiTextureId();
        VkDevice device = getDevice();
        VkSampler retired = descriptorImageInfo.sampler;
        CommandBufferVK::releaseAfterIdle(
            std::shared_ptr<const void>(nullptr, [device, retired](const void*) {
                if (!graphicsEnded())
                    vkDestroySampler(device, retired, nullptr);
            }));
    }
    // Nulled before creation so that a failed create leaves no stale handle in the image info.
    descriptorImageInfo.sampler = VK_NULL_HANDLE;
    VkResult result = vkCreateSampler(getDevice(), &samplerCreateInfo, nullptr, &descriptorImageInfo.sampler);
    if (result != VK_SUCCESS) {
        descriptorImageInfo.sampler = VK_NULL_HANDLE;
        sendMessage(ErrorPopup, "TextureVK::sampleRepeat()",
                    "Failed to create sampler. Error code: " + vulkanResultName(result));
    }
}

// Only loose textures may be replaced. A null pointer is always filled with a new texture.
void TextureVK::recreateAtMismatch(std::shared_ptr<TextureVK>& texture, uint32_t width, uint32_t height,
                                   bool mipmapped, VkFormat format)
{
    if (texture && !texture->loose) {
        sendMessage(ErrorPopup, "TextureVK::recreateAtMismatch()", "Texture may not be recreated!");
        return;
    }
    // A match needs the same width, height and format, and the same mipmap choice, judged by
    // whether there is more than one level.
    if (texture && texture->width == width && texture->height == height && texture->format == format &&
        (texture->mipLevels > 1) == mipmapped)
        return;
    sendMessage(Debug, "Texture Mismatch",
                "Recreating texture with width: " + std::to_string(width) + " and height: " + std::to_string(height));
    std::shared_ptr<TextureVK> replacement = makeTexture(width, height, mipmapped, format);
    // A failed replacement is dropped, so the caller keeps the old texture, or null.
    if (replacement->isFailed())
        return;
    replacement->setTag("Fixed Texture");
    texture = std::move(replacement);
}

void TextureVK::recreateAtTextureSize(std::shared_ptr<TextureVK>& texture, const std::shared_ptr<TextureVK>& model,
                                      bool mipmapped, VkFormat format)
{
    if (!model) {
        sendMessage(Error, "TextureVK::recreateAtTextureSize()", "No texture given to take the size from!");
        return;
    }
    recreateAtMismatch(texture, model->getWidth(), model->getHeight(), mipmapped, format);
}

void TextureVK::recreateAtProjectResolution(std::shared_ptr<TextureVK>& texture, int projectWidth,
                                            int projectHeight, bool mipmapped, VkFormat format)
{
    // A negative project size turns into a huge unsigned value (-1 becomes 4294967295), which
    // construction refuses as too large, so the texture stays as it was.
    recreateAtMismatch(texture, static_cast<uint32_t>(projectWidth), static_cast<uint32_t>(projectHeight),
                       mipmapped, format);
}

// Made once and reused by every later transfer.
void TextureVK::createStagingBuffer()
{
    if (stagingBuffer != VK_NULL_HANDLE)
        return;
    const std::string title = "TextureVK()";
    // Each step needs the one before: a missing buffer has no memory
    // requirements, missing memory cannot be bound.
    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // One level-0 copy in the texture's format, the amount both native transfers move.
    bufferInfo.size = getNumberOfBytes();
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult result = vkCreateBuffer(getDevice(), &bufferInfo, nullptr, &stagingBuffer);
    if (result != VK_SUCCESS) {
        stagingBuffer = VK_NULL_HANDLE;
        sendMessage(ErrorPopup, title, "Failed to create staging buffer. Error code: " + vulkanResultName(result));
        return;
    }
    vkGetBufferMemoryRequirements(getDevice(), stagingBuffer, &stagingMemoryRequirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocateInfo.allocationSize = stagingMemoryRequirements.size;
    allocateInfo.memoryTypeIndex =
        ToolsVK::getMemoryType(stagingMemoryRequirements.memoryTypeBits,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    result = allocateDeviceMemory(allocateInfo, &stagingMemory);
    if (result != VK_SUCCESS) {
        stagingMemory = VK_NULL_HANDLE;
        sendMessage(ErrorPopup, title,
                    "Failed to allocate memory for staging buffer on the GPU. Error code: " + vulkanResultName(result));
        return;
    }
    result = vkBindBufferMemory(getDevice(), stagingBuffer, stagingMemory, 0);
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title, "Failed to bind memory to staging buffer. Error code: " + vulkanResultName(result));
        // The memory is freed and nulled, so nativeTransferAllowed refuses the transfer.
        freeDeviceMemory(stagingMemory);
        stagingMemory = VK_NULL_HANDLE;
    }
}

// Shared checks for both native transfers. A larger byteCount is accepted, and only
// getNumberOfBytes bytes of it are used. Example: a 256 x 256 RGBA8 texture needs at least 262144
// bytes.
bool TextureVK::nativeTransferAllowed(const void* pointer, size_t byteCount, const std::string& title,
                                      const std::string& role)
{
    if (failed || image == VK_NULL_HANDLE) {
        sendMessage(Error, title, "Texture is failed, there is no image to transfer!");
        return false;
    }
    if (pointer == nullptr) {
        sendMessage(Error, title, "Given pointer is a nullptr!");
        return false;
    }
    const uint64_t needed = getNumberOfBytes();
    if (byteCount < needed) {
        sendMessage(Error, title,
                    role + " of " + std::to_string(byteCount) + " bytes is too small for the texture's " +
                        std::to_string(needed) + " bytes!");
        return false;
    }
    createStagingBuffer();
    return stagingBuffer != VK_NULL_HANDLE && stagingMemory != VK_NULL_HANDLE;
}

bool TextureVK::setDataNative(const void* data, size_t byteCount)
{
    const std::string title = "TextureVK::setDataNative()";
    if (!nativeTransferAllowed(data, byteCount, title, "Data"))
        return false;

    void* mapped = nullptr;
    VkResult result = vkMapMemory(getDevice(), stagingMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title,
                    "Failed to map memory for staging buffer. Error code: " + vulkanResultName(result));
        return false;
    }
    // Exactly one level-0 image is copied; any extra bytes the caller passed are not read.
    std::memcpy(mapped, data, static_cast<size_t>(getNumberOfBytes()));
    vkUnmapMemory(getDevice(), stagingMemory);

    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    if (commandBuffer == VK_NULL_HANDLE)
        return false;
    const VkImageSubresourceRange level0{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Only level 0 is written. Its layout goes to TRANSFER_DST for the copy and back to GENERAL
    // afterwards.
    setLayout(commandBuffer, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, level0);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // Zero row length and image height in the region mean tightly packed rows of width pixels.
    region.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(commandBuffer, stagingBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    setLayout(commandBuffer, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, level0);
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer);

    // A mipmapped texture rebuilds its chain from the new level 0, in a later submission that is
    // not waited for.
    if (mipLevels > 1)
        buildMipmaps();
    // The time is refreshed so that it marks when the data arrived.
    creationTime = currentTimeTicks();
    return true;
}

bool TextureVK::getDataNative(void* destination, size_t byteCount)
{
    const std::string title = "TextureVK::getDataNative()";
    if (!nativeTransferAllowed(destination, byteCount, title, "Destination"))
        return false;

    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    if (commandBuffer == VK_NULL_HANDLE)
        return false;
    const VkImageSubresourceRange level0{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Level 0 is the copy source; the image goes back to GENERAL once the copy is done.
    setLayout(commandBuffer, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, level0);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, stagingBuffer, 1, &region);
    setLayout(commandBuffer, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, level0);
    // The host reads the staging buffer after the fence wait.
    VkBufferMemoryBarrier hostRead{};
    hostRead.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    hostRead.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    hostRead.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    hostRead.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    hostRead.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    hostRead.buffer = stagingBuffer;
    hostRead.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                         &hostRead, 0, nullptr);
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer);

    void* mapped = nullptr;
    VkResult result = vkMapMemory(getDevice(), stagingMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title,
                    "Failed to map memory for staging buffer. Error code: " + vulkanResultName(result));
        return false;
    }
    // The copy takes exactly the texture's byte count, however large the destination is.
    std::memcpy(destination, mapped, static_cast<size_t>(getNumberOfBytes()));
    vkUnmapMemory(getDevice(), stagingMemory);
    return true;
}
