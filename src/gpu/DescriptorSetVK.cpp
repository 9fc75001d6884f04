/*
 * Builds one descriptor set, with a set layout of its own, for a compute operation or a texture
 * operation. Each constructor first lists the bindings the record needs. createLayout() then makes
 * the layout and its key, allocate() takes a set from the context's pool, and the buffer and image
 * descriptors are written. A failed layout or allocation leaves a null handle and skips the
 * writes. The destructor frees the set and destroys the layout while graphics is still running,
 * and removes both handles from the debug name map in any case.
 */
#include "gpu/DescriptorSetVK.h"

#include "core/Messages.h"
#include "gpu/BufferVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/OperationInstructions.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/TextureVK.h"
#include "gpu/UniformBufferVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"

#include <vector>

namespace {

// Only ever incremented, so ids start at 1 and createdCount() is the number of sets constructed so
// far, destroyed ones included.
int descriptorSetIdCounter = 0;

// Far above the image bindings, which run upward from 1, so the storage buffer keeps one fixed
// binding number whatever the texture count.
constexpr uint32_t storageBufferBinding = 999;

VkDescriptorSetLayoutBinding layoutBinding(uint32_t binding, VkDescriptorType type, VkShaderStageFlags stages)
{
    VkDescriptorSetLayoutBinding result{};
    result.binding = binding;
    result.descriptorType = type;
    result.descriptorCount = 1;
    result.stageFlags = stages;
    result.pImmutableSamplers = nullptr;
    return result;
}

VkWriteDescriptorSet bufferWrite(VkDescriptorSet set, uint32_t binding, VkDescriptorType type,
                                 const VkDescriptorBufferInfo* info)
{
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = binding;
    write.dstArrayElement = 0;
    write.descriptorCount = 1;
    write.descriptorType = type;
    write.pBufferInfo = info;
    return write;
}

VkWriteDescriptorSet imageWrite(VkDescriptorSet set, uint32_t binding, VkDescriptorType type,
                                const VkDescriptorImageInfo* info)
{
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = binding;
    write.dstArrayElement = 0;
    write.descriptorCount = 1;
    write.descriptorType = type;
    write.pImageInfo = info;
    return write;
}

// Binding number, type, count and stages of each binding, in order. Immutable
// samplers are never used here.
std::string descriptorLayoutKey(const std::vector<VkDescriptorSetLayoutBinding>& bindings)
{
    // Example: a compute operation with two storage images gives "0:6:1:32,1:3:1:32,2:3:1:32,".
    // Identical binding lists always give identical keys.
    std::string key;
    for (const auto& binding : bindings)
        key += std::to_string(binding.binding) + ":" + std::to_string(static_cast<int>(binding.descriptorType)) + ":" +
               std::to_string(binding.descriptorCount) + ":" + std::to_string(binding.stageFlags) + ",";
    return key;
}

bool usableBuffer(const std::shared_ptr<UniformBufferVK>& uniformBuffer)
{
    // False for a missing wrapper, a missing buffer or a buffer marked failed; the binding is then
    // left unwritten.
    return uniformBuffer && uniformBuffer->getBuffer() && !uniformBuffer->getBuffer()->isFailed();
}

} // namespace

int DescriptorSetVK::createdCount() { return descriptorSetIdCounter; }

void DescriptorSetVK::createLayout(const char* title)
{
    // The key is derived from the bindings before creation, so it is set even when creating the
    // layout fails.
    layoutKey = descriptorLayoutKey(bindings);
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.flags = 0;
    info.bindingCount = static_cast<uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    VkResult result = vkCreateDescriptorSetLayout(getDevice(), &info, nullptr, &layout);
    if (result != VK_SUCCESS) {
        layout = VK_NULL_HANDLE;
        sendMessage(Error, title, "Could not create descriptor set layout. Error code: " + vulkanResultName(result));
    }
}

void DescriptorSetVK::allocate(const char* title)
{
    // Vulkan takes no null layout; the failed layout has been reported.
    if (layout == VK_NULL_HANDLE)
        return;
    // On an exhausted pool the context waits for the device, lets the caches
    // free their sets and tries once more.
    VkResult result = allocateDescriptorSet(layout, &descriptorSet);
    // Reset to null so that the destructor does not free it and the constructors skip their
    // writes.
    if (result != VK_SUCCESS) {
        descriptorSet = VK_NULL_HANDLE;
        sendMessage(Error, title, "Could not allocate descriptor set. Error code: " + vulkanResultName(result));
    }
}

void DescriptorSetVK::registerNames(const std::string& kind, const std::string& operationName)
{
    auto& names = getHandleNameMap();
    // Handles serve as map keys, cast to 64-bit integers; null handles get no name.
    if (descriptorSet != VK_NULL_HANDLE)
        names[reinterpret_cast<uint64_t>(descriptorSet)] = "DescriptorSet for " + kind + " operation: " + operationName;
    if (layout != VK_NULL_HANDLE)
        names[reinterpret_cast<uint64_t>(layout)] = "DescriptorSetLayout for " + kind + " operation: " + operationName;
}

DescriptorSetVK::DescriptorSetVK(const ComputeOperationInstructions& instructions)
{
    const char* title = "createComputeDescriptors()";
    id = ++descriptorSetIdCounter;
    // Fetched before the bindings are built; binding 0 is declared whatever this returns.
    computeUniformBuffer = getUniformBuffer(instructions.uniformData, instructions.uniformDataSize);

    bindings.push_back(layoutBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_SHADER_STAGE_COMPUTE_BIT));
    // Storage images follow the record's order: texture i takes binding i + 1, so three textures
    // take bindings 1 to 3.
    for (uint32_t i = 0; i < instructions.textures.size(); ++i)
        bindings.push_back(layoutBinding(i + 1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, VK_SHADER_STAGE_COMPUTE_BIT));
    if (instructions.storageBuffer)
        bindings.push_back(
            layoutBinding(storageBufferBinding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_SHADER_STAGE_COMPUTE_BIT));
    createLayout(title);
    allocate(title);

    if (descriptorSet != VK_NULL_HANDLE) {
        std::vector<VkWriteDescriptorSet> writes;
        // Without uniform data binding 0 stays unwritten; a shader that reads
        // it is then caught by the validation layer instead of reading a
        // buffer that does not exist.
        if (usableBuffer(computeUniformBuffer))
            writes.push_back(bufferWrite(descriptorSet, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                         computeUniformBuffer->getBuffer()->getDescriptorInfo()));
        // Image descriptors are written without checks, relying on every texture in the record to
        // provide descriptor info.
        for (uint32_t i = 0; i < instructions.textures.size(); ++i)
            writes.push_back(imageWrite(descriptorSet, i + 1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
                                        instructions.textures[i]->getDescriptorImageInfo()));
        // A storage buffer whose device buffer is missing or failed keeps its declared binding but
        // gets no descriptor.
        if (instructions.storageBuffer && instructions.storageBuffer->getDeviceBuffer() &&
            !instructions.storageBuffer->getDeviceBuffer()->isFailed())
            writes.push_back(bufferWrite(descriptorSet, storageBufferBinding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                         instructions.storageBuffer->getDeviceBuffer()->getDescriptorInfo()));
        // All writes go in one call; with no usable uniform buffer, no images and no storage
        // buffer the count is 0.
        vkUpdateDescriptorSets(getDevice(), static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    }

    sendMessage(Debug, "DescriptorSetVK()", "Descriptor set created for compute operation: " + instructions.name);
    registerNames("compute", instructions.name);
}

DescriptorSetVK::DescriptorSetVK(const TextureOperationInstructions& instructions)
{
    const char* title = "Texture Operation";
    id = ++descriptorSetIdCounter;

    // Owned input textures come first, then the pre-init ones: with two of the first and one of
    // the second, bindings 2 and 3 hold the owned ones and binding 4 the pre-init one.
    std::vector<const VkDescriptorImageInfo*> images;
    for (const auto& texture : instructions.inputTextures)
        images.push_back(texture->getDescriptorImageInfo());
    for (TextureVK* texture : instructions.preInitInputTextures)
        images.push_back(texture->getDescriptorImageInfo());

    vertexUniformBuffer = getUniformBuffer(instructions.vertexUniformData, instructions.vertexUniformDataSize);
    fragmentUniformBuffer = getUniformBuffer(instructions.fragmentUniformData, instructions.fragmentUniformDataSize);

    // Both uniform bindings are declared even when their data yields no usable buffer, so the
    // image bindings always start at 2.
    bindings.push_back(layoutBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_SHADER_STAGE_VERTEX_BIT));
    bindings.push_back(layoutBinding(1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_SHADER_STAGE_FRAGMENT_BIT));
    for (uint32_t i = 0; i < images.size(); ++i)
        bindings.push_back(
            layoutBinding(i + 2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT));
    createLayout(title);
    allocate(title);

    if (descriptorSet != VK_NULL_HANDLE) {
        // Each uniform buffer is written in its own call, and only when it is usable.
        if (usableBuffer(vertexUniformBuffer)) {
            VkWriteDescriptorSet write = bufferWrite(descriptorSet, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                                     vertexUniformBuffer->getBuffer()->getDescriptorInfo());
            vkUpdateDescriptorSets(getDevice(), 1, &write, 0, nullptr);
        }
        if (usableBuffer(fragmentUniformBuffer)) {
            VkWriteDescriptorSet write = bufferWrite(descriptorSet, 1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                                     fragmentUniformBuffer->getBuffer()->getDescriptorInfo());
            vkUpdateDescriptorSets(getDevice(), 1, &write, 0, nullptr);
        }
        std::vector<VkWriteDescriptorSet> writes;
        for (uint32_t i = 0; i < images.size(); ++i)
            writes.push_back(imageWrite(descriptorSet, i + 2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, images[i]));
        vkUpdateDescriptorSets(getDevice(), static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    }

    sendMessage(Debug, "DescriptorSetVK()", "Descriptor set created for texture operation: " + instructions.name);
    registerNames("texture", instructions.name);
}

DescriptorSetVK::~DescriptorSetVK()
{
    // After graphics has ended no Vulkan call is made; the handles are only dropped from the name
    // map.
    const bool release = !graphicsEnded();
    if (descriptorSet != VK_NULL_HANDLE && release) {
        VkResult result = vkFreeDescriptorSets(getDevice(), getDescriptorPool(), 1, &descriptorSet);
        if (result != VK_SUCCESS)
            sendMessage(Error, "~DescriptorSetVK()", "Could not free descriptor set. Error code: " +
                                                         vulkanResultName(result));
    }
    if (layout != VK_NULL_HANDLE && release)
        vkDestroyDescriptorSetLayout(getDevice(), layout, nullptr);
    sendMessage(Debug, "~DescriptorSetVK()", "Descriptor set destroyed.");
    // Names are erased even for null handles; erasing a key that is absent does nothing.
    auto& names = getHandleNameMap();
    names.erase(reinterpret_cast<uint64_t>(descriptorSet));
    names.erase(reinterpret_cast<uint64_t>(layout));
    computeUniformBuffer.reset();
    fragmentUniformBuffer.reset();
    vertexUniformBuffer.reset();
}

std::shared_ptr<DescriptorSetVK> createComputeDescriptors(const ComputeOperationInstructions& instructions)
{
    // Overload resolution on the record type picks the compute constructor here and the texture
    // constructor below.
    return std::make_shared<DescriptorSetVK>(instructions);
}

std::shared_ptr<DescriptorSetVK> createTextureOperationDescriptors(const TextureOperationInstructions& instructions)
{
    return std::make_shared<DescriptorSetVK>(instructions);
}
