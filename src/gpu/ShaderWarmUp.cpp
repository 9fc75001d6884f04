/*
 * Compiles shaders ahead of use by running each described compute dispatch or texture draw once on
 * separate Vulkan devices that match the main one, from a small pool of background threads.
 * describeWarmUp turns the engine's instructions into a self-contained WarmUpOperation whose key()
 * drops duplicates. warmUpShaders hands it to the pool, and the pool's first add creates an
 * instance and the worker threads. Each worker opens its own device and runs jobs through runOnce,
 * which registers every object it makes in a JobObjects that destroys them in reverse.
 * stopShaderWarmUp and endShaderWarmUp stop the workers, the latter for good, and a worker whose
 * driver is still busy after the bound is detached with its device.
 */
#include "gpu/ShaderWarmUp.h"

#include "core/Messages.h"
#include "gpu/BufferVK.h"
#include "gpu/DescriptorSetVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/MeshData.h"
#include "gpu/OperationInstructions.h"
#include "gpu/PipelineVK.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unordered_set>

namespace {

const char* const title = "Shader Warm-Up";

// Copies the bytes into an owned vector, so the job no longer depends on the caller's memory once
// add returns. Null data or size 0 gives an empty vector, which later means no buffer and no
// descriptor for it.
std::vector<uint8_t> bytesOf(const void* data, uint32_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return {bytes, bytes + size};
}

// Width, height and level count are raised to at least 1 because an image with a zero extent or
// zero levels cannot be created. pNext is cleared so the copied sampler info carries no extension
// chain into the worker's vkCreateSampler.
WarmUpImage imageOf(uint32_t binding, VkDescriptorType type, const TextureVK& texture)
{
    WarmUpImage image;
    image.binding = binding;
    image.type = type;
    image.format = texture.getFormat();
    image.width = std::max(texture.getWidth(), 1u);
    image.height = std::max(texture.getHeight(), 1u);
    image.levels = std::max(texture.getMipLevels(), 1u);
    image.sampler = texture.getSamplerCreateInfo();
    image.sampler.pNext = nullptr;
    return image;
}

// Zero is excluded explicitly. For 8, 8 & 7 is 0, so it is a power of two; for 12, 12 & 11 is 8,
// so it is not.
bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The driver specialises sampling code on whether a side is a power of two
// and on a single level; the sizes themselves do not matter.
std::string imageKey(const WarmUpImage& image)
{
    const VkSamplerCreateInfo& s = image.sampler;
    // For example, binding 2 with a 512x300 single-level image gives "2/<type>/<format>/10/0/".
    // Two images of 512x512 and 1024x1024 with the same format give the same key.
    std::string key = std::to_string(image.binding) + "/" + std::to_string(image.type) + "/" +
                      std::to_string(image.format) + "/" + std::to_string(isPowerOfTwo(image.width)) +
                      std::to_string(isPowerOfTwo(image.height)) + "/" + std::to_string(image.levels > 1) + "/";
    // Only combined samplers have sampler state. Storage images stop after the level flag.
    if (image.type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER)
        key += std::to_string(s.magFilter) + std::to_string(s.minFilter) + std::to_string(s.mipmapMode) +
               std::to_string(s.addressModeU) + std::to_string(s.addressModeV) + std::to_string(s.addressModeW) +
               std::to_string(s.anisotropyEnable) + ":" + std::to_string(s.maxAnisotropy) + ":" +
               std::to_string(s.mipLodBias) + ":" + std::to_string(s.minLod) + ":" + std::to_string(s.maxLod) +
               ":" + std::to_string(s.compareEnable) + std::to_string(s.borderColor) +
               std::to_string(s.unnormalizedCoordinates);
    // The trailing ";" keeps the keys of consecutive images apart in WarmUpOperation::key.
    return key + ";";
}

std::string shaderKey(const EmbeddedResource& code)
{
    // Identifies embedded code by its address and byte size, not by its contents, so the same
    // bytes at two addresses give two keys.
    return std::to_string(reinterpret_cast<uintptr_t>(code.data)) + ":" + std::to_string(code.size) + ";";
}

// ---------------------------------------------------------------------------
// One worker's device and the objects of one job on it.

struct WorkerDevice {
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    // Filled by openDevice and searched by memoryTypeFor.
    VkPhysicalDeviceMemoryProperties memory{};
};

// Everything a job makes, destroyed in reverse when the job ends.
class JobObjects {
public:
    explicit JobObjects(VkDevice device) : device(device) {}
    ~JobObjects()
    {
        // Runs the cleanups newest first, so objects made later, which may use earlier ones, go
        // first: the pipeline before its layout, and the layout before the descriptor set layout.
        for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it)
            (*it)();
    }
    JobObjects(const JobObjects&) = delete;
    JobObjects& operator=(const JobObjects&) = delete;

    // Each creation registers its cleanup right after it succeeds, so a failure midway frees
    // exactly what was made.
    void later(std::function<void()> cleanup) { cleanups.push_back(std::move(cleanup)); }
    // Drops every cleanup, so the destructor destroys nothing. runOnce uses this when the device
    // may still be using the objects.
    void forget() { cleanups.clear(); }

    VkDevice device;

private:
    std::vector<std::function<void()>> cleanups;
};

// Bit i of typeBits set means memory type i is allowed. Returns the lowest allowed type that has
// all wanted flags: with typeBits 0b110, only types 1 and 2 are tried. Wanted 0 matches any
// allowed type.
bool memoryTypeFor(const WorkerDevice& worker, uint32_t typeBits, VkMemoryPropertyFlags wanted, uint32_t* index)
{
    for (uint32_t i = 0; i < worker.memory.memoryTypeCount; ++i)
        if ((typeBits & (1u << i)) && (worker.memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
            *index = i;
            return true;
        }
    return false;
}

bool allocate(const WorkerDevice& worker, JobObjects& objects, const VkMemoryRequirements& requirements,
              VkMemoryPropertyFlags wanted, VkDeviceMemory* memory)
{
    VkMemoryAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    info.allocationSize = requirements.size;
    // On failure nothing is registered. On success the free is registered, so callers never free
    // the memory themselves.
    if (!memoryTypeFor(worker, requirements.memoryTypeBits, wanted, &info.memoryTypeIndex) ||
        vkAllocateMemory(objects.device, &info, nullptr, memory) != VK_SUCCESS)
        return false;
    VkDevice device = objects.device;
    VkDeviceMemory handle = *memory;
    objects.later([device, handle] { vkFreeMemory(device, handle, nullptr); });
    return true;
}

// Sampler stays VK_NULL_HANDLE for storage images. levels sets the range of the layout barrier in
// runOnce.
struct JobImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    uint32_t levels = 1;
};

// Returns false at the first failing step. Whatever was already created stays registered in
// objects and is freed with the job.
bool makeImage(const WorkerDevice& worker, JobObjects& objects, const WarmUpImage& description,
               VkImageUsageFlags usage, JobImage* made)
{
    VkDevice device = objects.device;
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = description.format;
    info.extent = {description.width, description.height, 1};
    info.mipLevels = description.levels;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device, &info, nullptr, &made->image) != VK_SUCCESS)
        return false;
    VkImage image = made->image;
    objects.later([device, image] { vkDestroyImage(device, image, nullptr); });
    made->levels = description.levels;

    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // No property flags wanted: the first memory type the image accepts is taken.
    if (!allocate(worker, objects, requirements, 0, &memory) ||
        vkBindImageMemory(device, image, memory, 0) != VK_SUCCESS)
        return false;

    VkImageViewCreateInfo viewInfo{};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = description.format;
    // The view covers every level and the single layer, matching the image.
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, description.levels, 0, 1};
    if (vkCreateImageView(device, &viewInfo, nullptr, &made->view) != VK_SUCCESS)
        return false;
    VkImageView view = made->view;
    objects.later([device, view] { vkDestroyImageView(device, view, nullptr); });

    // Only combined samplers get a sampler, built from the info imageOf copied from the real
    // texture.
    if (description.type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER) {
        if (vkCreateSampler(device, &description.sampler, nullptr, &made->sampler) != VK_SUCCESS)
            return false;
        VkSampler sampler = made->sampler;
        objects.later([device, sampler] { vkDestroySampler(device, sampler, nullptr); });
    }
    return true;
}

// The memory is host-visible and coherent, so the CPU writes below need no flush before the device
// reads them.
bool makeBuffer(const WorkerDevice& worker, JobObjects& objects, VkBufferUsageFlags usage, VkDeviceSize size,
                const std::vector<uint8_t>& contents, VkBuffer* buffer)
{
    VkDevice device = objects.device;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // A zero-size buffer cannot be created, so sizes below 4 are raised to 4: a 2-byte push of
    // data gets a 4-byte buffer.
    info.size = std::max<VkDeviceSize>(size, 4);
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device, &info, nullptr, buffer) != VK_SUCCESS)
        return false;
    VkBuffer handle = *buffer;
    objects.later([device, handle] { vkDestroyBuffer(device, handle, nullptr); });

    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, handle, &requirements);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    const VkMemoryPropertyFlags hostMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    if (!allocate(worker, objects, requirements, hostMemory, &memory) ||
        vkBindBufferMemory(device, handle, memory, 0) != VK_SUCCESS)
        return false;
    void* mapped = nullptr;
    if (vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS)
        return false;
    // The whole buffer is zeroed first, so bytes past the contents are defined. A storage buffer
    // passes no contents and stays all zero. The copy is cut to the buffer size.
    std::memset(mapped, 0, static_cast<size_t>(info.size));
    if (!contents.empty())
        std::memcpy(mapped, contents.data(), std::min<size_t>(contents.size(), static_cast<size_t>(info.size)));
    vkUnmapMemory(device, memory);
    return true;
}

VkShaderModule makeModule(JobObjects& objects, const EmbeddedResource& code)
{
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = code.size;
    info.pCode = code.words();
    VkShaderModule module = VK_NULL_HANDLE;
    // Empty code returns VK_NULL_HANDLE without calling the driver. Callers turn that into
    // JobFailed.
    if (code.empty() || vkCreateShaderModule(objects.device, &info, nullptr, &module) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    VkDevice device = objects.device;
    objects.later([device, module] { vkDestroyShaderModule(device, module, nullptr); });
    return module;
}

// Runs the operation once on the worker's device: one workgroup, or one
// triangle under a one-pixel scissor. The driver compiles exactly what the
// main device will need, and keeps it in its disk cache. A compilation may
// take long on a loaded machine: the job waits for it until the worker is
// asked to leave, and then for one bound more.
enum JobOutcome { JobRan, JobFailed, JobStuck };

// Builds, in order, the descriptor set layout, the pipeline layout, the pipeline, the resources,
// the descriptor set, the framebuffer and the command buffer. Any failure returns JobFailed and
// leaves cleanup to objects. leaving is polled between bounded fence waits.
JobOutcome runOnce(const WorkerDevice& worker, const WarmUpOperation& operation,
                   const std::function<bool()>& leaving)
{
    JobObjects objects(worker.device);
    VkDevice device = worker.device;

    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    // Uses the main descriptor set's bindings, so the layout, and with it the compiled pipeline,
    // match the real one.
    setInfo.bindingCount = static_cast<uint32_t>(operation.bindings.size());
    setInfo.pBindings = operation.bindings.data();
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    if (vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout) != VK_SUCCESS)
        return JobFailed;
    objects.later([device, setLayout] { vkDestroyDescriptorSetLayout(device, setLayout, nullptr); });

    // The range is compute-only and is passed only when there are push constants. Draws never set
    // any, so their layout has none.
    VkPushConstantRange pushRange{VK_SHADER_STAGE_COMPUTE_BIT, 0,
                                  static_cast<uint32_t>(operation.pushConstants.size())};
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &setLayout;
    layoutInfo.pushConstantRangeCount = operation.pushConstants.empty() ? 0 : 1;
    layoutInfo.pPushConstantRanges = &pushRange;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    if (vkCreatePipelineLayout(device, &layoutInfo, nullptr, &layout) != VK_SUCCESS)
        return JobFailed;
    objects.later([device, layout] { vkDestroyPipelineLayout(device, layout, nullptr); });

    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (operation.graphics) {
        VkShaderModule vertex = makeModule(objects, operation.vertexShader);
        VkShaderModule fragment = makeModule(objects, operation.fragmentShader);
        if (vertex == VK_NULL_HANDLE || fragment == VK_NULL_HANDLE ||
            makeOutputRenderPass(device, operation.outputFormat, &renderPass) != VK_SUCCESS)
            return JobFailed;
        // The render pass is registered before the pipeline is tried, so it is freed if pipeline
        // creation fails.
        objects.later([device, renderPass] { vkDestroyRenderPass(device, renderPass, nullptr); });
        if (makeTextureOperationPipeline(device, VK_NULL_HANDLE, vertex, fragment, layout, renderPass,
                                         operation.additiveBlending, &pipeline) != VK_SUCCESS)
            return JobFailed;
    } else {
        VkShaderModule compute = makeModule(objects, operation.computeShader);
        if (compute == VK_NULL_HANDLE ||
            makeComputePipeline(device, VK_NULL_HANDLE, compute, layout, &pipeline) != VK_SUCCESS)
            return JobFailed;
    }
    // Reached only when either branch made a pipeline.
    objects.later([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });

    // The bound resources, at their real sizes: the shaders address them
    // as the real ones.
    std::vector<JobImage> images(operation.images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // Sampled inputs need sampled usage. The other images are bound as storage images.
        const bool sampled = operation.images[i].type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        if (!makeImage(worker, objects, operation.images[i],
                       sampled ? VK_IMAGE_USAGE_SAMPLED_BIT : VK_IMAGE_USAGE_STORAGE_BIT, &images[i]))
            return JobFailed;
    }
    JobImage output;
    if (operation.graphics) {
        WarmUpImage description;
        // The type is storage image only so that makeImage creates no sampler. The output is used
        // as the framebuffer's colour attachment.
        description.type = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        description.format = operation.outputFormat;
        description.width = operation.outputWidth;
        description.height = operation.outputHeight;
        if (!makeImage(worker, objects, description, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, &output))
            return JobFailed;
    }
    // Buffer i is bound at binding i further down. Empty data leaves the handle null, with no
    // buffer and no descriptor.
    VkBuffer uniforms[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    for (int i = 0; i < 2; ++i)
        if (!operation.uniforms[i].empty() &&
            !makeBuffer(worker, objects, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, operation.uniforms[i].size(),
                        operation.uniforms[i], &uniforms[i]))
            return JobFailed;
    VkBuffer storage = VK_NULL_HANDLE;
    // Only the size of the real storage buffer is reproduced. Its contents stay zero.
    if (operation.storageBufferSize != 0 &&
        !makeBuffer(worker, objects, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, operation.storageBufferSize, {}, &storage))
        return JobFailed;
    VkBuffer vertices = VK_NULL_HANDLE;
    if (operation.graphics) {
        // Three vertices for the single draw below, one of them at the viewport corner that the
        // one-pixel scissor keeps.
        const MeshVertex triangle[3] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}};
        const auto* bytes = reinterpret_cast<const uint8_t*>(triangle);
        if (!makeBuffer(worker, objects, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, sizeof(triangle),
                        {bytes, bytes + sizeof(triangle)}, &vertices))
            return JobFailed;
    }

    std::vector<VkDescriptorPoolSize> sizes;
    // One pool size per layout binding with that binding's count, enough for the one set allocated
    // below (maxSets 1).
    for (const VkDescriptorSetLayoutBinding& binding : operation.bindings)
        sizes.push_back({binding.descriptorType, binding.descriptorCount});
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (vkCreateDescriptorPool(device, &poolInfo, nullptr, &pool) != VK_SUCCESS)
        return JobFailed;
    objects.later([device, pool] { vkDestroyDescriptorPool(device, pool, nullptr); });
    VkDescriptorSetAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    allocation.descriptorPool = pool;
    allocation.descriptorSetCount = 1;
    allocation.pSetLayouts = &setLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(device, &allocation, &set) != VK_SUCCESS)
        return JobFailed;

    // Sized once before any pointer into it is taken, so the addresses stored in writes stay
    // valid.
    std::vector<VkDescriptorImageInfo> imageInfos(images.size());
    // Written descriptors point into these: no reallocation after the first.
    std::vector<VkDescriptorBufferInfo> bufferInfos;
    // At most 2 uniform entries plus one per storage-buffer binding are pushed, so bindings plus 2
    // never reallocates.
    bufferInfos.reserve(operation.bindings.size() + 2);
    std::vector<VkWriteDescriptorSet> writes;
    auto write = [&](uint32_t binding, VkDescriptorType type) {
        VkWriteDescriptorSet entry{};
        entry.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        entry.dstSet = set;
        entry.dstBinding = binding;
        entry.descriptorCount = 1;
        entry.descriptorType = type;
        return entry;
    };
    for (size_t i = 0; i < images.size(); ++i) {
        // GENERAL matches the layout the barrier below puts every image in. Storage images pass a
        // null sampler.
        imageInfos[i] = {images[i].sampler, images[i].view, VK_IMAGE_LAYOUT_GENERAL};
        VkWriteDescriptorSet entry = write(operation.images[i].binding, operation.images[i].type);
        entry.pImageInfo = &imageInfos[i];
        writes.push_back(entry);
    }
    // Uniform i goes to binding i. A dispatch's uniform is at 0, and a draw's vertex and fragment
    // uniforms are at 0 and 1.
    for (uint32_t i = 0; i < 2; ++i)
        if (uniforms[i] != VK_NULL_HANDLE) {
            bufferInfos.push_back({uniforms[i], 0, VK_WHOLE_SIZE});
            VkWriteDescriptorSet entry = write(i, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
            entry.pBufferInfo = &bufferInfos.back();
            writes.push_back(entry);
        }
    // The one zeroed storage buffer is written at every storage-buffer binding the layout has.
    if (storage != VK_NULL_HANDLE)
        for (const VkDescriptorSetLayoutBinding& binding : operation.bindings)
            if (binding.descriptorType == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER) {
                bufferInfos.push_back({storage, 0, VK_WHOLE_SIZE});
                VkWriteDescriptorSet entry = write(binding.binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
                entry.pBufferInfo = &bufferInfos.back();
                writes.push_back(entry);
            }
    vkUpdateDescriptorSets(device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);

    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    if (operation.graphics) {
        VkFramebufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = renderPass;
        info.attachmentCount = 1;
        // The output view is the only attachment, at the output's full size.
        info.pAttachments = &output.view;
        info.width = operation.outputWidth;
        info.height = operation.outputHeight;
        info.layers = 1;
        if (vkCreateFramebuffer(device, &info, nullptr, &framebuffer) != VK_SUCCESS)
            return JobFailed;
        objects.later([device, framebuffer] { vkDestroyFramebuffer(device, framebuffer, nullptr); });
    }

    VkCommandBufferAllocateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    bufferInfo.commandPool = worker.commandPool;
    bufferInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    bufferInfo.commandBufferCount = 1;
    VkCommandBuffer cb = VK_NULL_HANDLE;
    if (vkAllocateCommandBuffers(device, &bufferInfo, &cb) != VK_SUCCESS)
        return JobFailed;
    VkCommandPool commandPool = worker.commandPool;
    // cb is captured by value, so the cleanup frees this buffer back to the worker's pool after
    // the fence.
    objects.later([device, commandPool, cb] { vkFreeCommandBuffers(device, commandPool, 1, &cb); });
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cb, &begin);

    // The images' contents are left as they come: the shaders' loops are
    // steered by the uniform values, and one workgroup or one pixel touches
    // a few pages of images that may be hundreds of megabytes.
    std::vector<JobImage*> all;
    for (JobImage& image : images)
        all.push_back(&image);
    if (operation.graphics)
        all.push_back(&output);
    std::vector<VkImageMemoryBarrier> barriers;
    // Every image moves from UNDEFINED to GENERAL, dropping its contents. The destination masks
    // cover shader and colour-attachment access, so one barrier serves both the draw and the
    // dispatch.
    for (JobImage* image : all) {
        VkImageMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcAccessMask = 0;
        barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT |
                                VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image->image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, image->levels, 0, 1};
        barriers.push_back(barrier);
    }
    vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                         VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                             VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         0, 0, nullptr, 0, nullptr, static_cast<uint32_t>(barriers.size()), barriers.data());

    if (operation.graphics) {
        VkRenderPassBeginInfo pass{};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = renderPass;
        pass.framebuffer = framebuffer;
        pass.renderArea = {{0, 0}, {operation.outputWidth, operation.outputHeight}};
        vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        // The viewport has the full output size, so rasterisation sees real coordinates, while the
        // scissor below limits shading to the pixel at (0,0).
        const VkViewport viewport{0.0f, 0.0f, static_cast<float>(operation.outputWidth),
                                  static_cast<float>(operation.outputHeight), 0.0f, 1.0f};
        const VkRect2D scissor{{0, 0}, {1, 1}};
        vkCmdSetViewport(cb, 0, 1, &viewport);
        vkCmdSetScissor(cb, 0, 1, &scissor);
        vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(cb, 0, 1, &vertices, &offset);
        vkCmdDraw(cb, 3, 1, 0, 0);
        vkCmdEndRenderPass(cb);
    } else {
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
        vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0, 1, &set, 0, nullptr);
        if (!operation.pushConstants.empty())
            vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_COMPUTE_BIT, 0,
                               static_cast<uint32_t>(operation.pushConstants.size()), operation.pushConstants.data());
        // One workgroup is enough for the driver to compile the whole pipeline.
        vkCmdDispatch(cb, 1, 1, 1);
    }
    if (vkEndCommandBuffer(cb) != VK_SUCCESS)
        return JobFailed;

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    if (vkCreateFence(device, &fenceInfo, nullptr, &fence) != VK_SUCCESS)
        return JobFailed;
    objects.later([device, fence] { vkDestroyFence(device, fence, nullptr); });
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cb;
    if (vkQueueSubmit(worker.queue, 1, &submit, fence) != VK_SUCCESS)
        return JobFailed;
    // graphicsEndBound in nanoseconds, as vkWaitForFences takes its timeout.
    const auto bound = std::chrono::duration_cast<std::chrono::nanoseconds>(graphicsEndBound).count();
    VkResult result = VK_TIMEOUT;
    bool lastWait = false;
    // leaving is read before each wait, and once it is true the next wait is the last. If leave is
    // set during the second wait, the third pass reads true and waits once more; if that also
    // times out, the job ends as JobStuck.
    while (result == VK_TIMEOUT && !lastWait) {
        lastWait = leaving();
        result = vkWaitForFences(device, 1, &fence, VK_TRUE, static_cast<uint64_t>(bound));
    }
    if (result == VK_SUCCESS)
        return JobRan;
    if (result == VK_TIMEOUT) {
        // The driver still compiles: what the job made, and the device,
        // stay as they are.
        objects.forget();
        return JobStuck;
    }
    // Nothing the job made may go while the device may still use it.
    vkDeviceWaitIdle(device);
    return JobFailed;
}

// ---------------------------------------------------------------------------
// The workers.

class WarmUpPool {
public:
    void add(WarmUpOperation operation)
    {
        // The key is built before taking the lock. Operations whose key was already seen are
        // dropped, as are all operations after the end or while no worker could start.
        std::string key = operation.key();
        std::lock_guard lock(mutex);
        // The key is recorded before the job runs, so an operation that later fails is not tried
        // again until stop clears seen.
        if (ended || unavailable || !seen.insert(std::move(key)).second)
            return;
        // Only the first accepted operation starts the workers. A failed start sets unavailable,
        // so later adds return at once.
        if (workers.empty() && !start()) {
            unavailable = true;
            return;
        }
        jobs.push_back(std::move(operation));
        wake.notify_one();
    }

    // False when a worker had not finished its job within the bound: it is
    // left running, with its device, and the instance stays for it.
    bool stop(bool forGood)
    {
        std::unique_lock lock(mutex);
        // ended is set by a final stop and never cleared, so add never restarts the workers after
        // it.
        ended = ended || forGood;
        // Pending jobs are dropped and every worker is told to leave. Jobs already running finish
        // or time out in runOnce.
        jobs.clear();
        for (const auto& worker : workers)
            worker->leave = true;
        wake.notify_all();
        const auto allFinished = [this] {
            return std::all_of(workers.begin(), workers.end(), [](const auto& worker) { return worker->finished; });
        };
        // A worker that got stuck still sets finished, so stuck is checked separately: one stuck
        // job makes the result false.
        const bool finished = left.wait_for(lock, graphicsEndBound, allFinished) && !stuck;
        std::vector<std::shared_ptr<Worker>> stopped;
        // Emptying workers lets waitUntilIdle return (notified below) and makes the next add start
        // fresh.
        stopped.swap(workers);
        // Read under the lock: a worker left running may still set its own.
        std::vector<bool> joinable;
        for (const auto& worker : stopped)
            joinable.push_back(worker->finished);
        // Clearing seen and unavailable lets a later add, after a non-final stop, run the same
        // operations again or retry starting.
        seen.clear();
        unavailable = false;
        // The instance is destroyed only when every worker finished. Otherwise its handle is
        // dropped and left to the detached workers' devices.
        const VkInstance workersInstance = finished ? instance : VK_NULL_HANDLE;
        instance = VK_NULL_HANDLE;
        physicalDevice = VK_NULL_HANDLE;
        stuck = false;
        idle.notify_all();
        lock.unlock();
        // Finished threads are joined. The others are detached and keep their Worker through the
        // shared pointer they captured.
        for (size_t i = 0; i < stopped.size(); ++i) {
            if (joinable[i])
                stopped[i]->thread.join();
            else
                stopped[i]->thread.detach();
        }
        if (workersInstance != VK_NULL_HANDLE)
            vkDestroyInstance(workersInstance, nullptr);
        return finished;
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(mutex);
        // Also returns when there are no workers, so it does not block when the pool never started
        // or was stopped.
        idle.wait(lock, [this] { return (jobs.empty() && running == 0) || workers.empty(); });
    }

    int doneCount()
    {
        std::lock_guard lock(mutex);
        return done;
    }

    int failedCount()
    {
        std::lock_guard lock(mutex);
        return failed;
    }

private:
    std::mutex mutex;
    // Workers wait on it for a job or for their leave flag.
    std::condition_variable wake;
    // waitUntilIdle waits on it. It is notified when the queue and running both reach zero, and by
    // stop.
    std::condition_variable idle;
    std::deque<WarmUpOperation> jobs;
    std::unordered_set<std::string> seen;
    struct Worker {
        std::thread thread;
        bool leave = false;
        bool finished = false;
    };
    // stop waits on it for every worker's finished flag.
    std::condition_variable left;
    // Shared with the thread, so that a worker left running keeps its own.
    std::vector<std::shared_ptr<Worker>> workers;
    // Counts jobs taken from the queue but not yet finished, so an empty queue with a job in
    // flight is not idle.
    int running = 0;
    int done = 0;
    // Failed counts JobFailed and JobStuck, including every job on a worker whose device did not
    // open.
    int failed = 0;
    // After the end of the engine no worker starts again.
    bool ended = false;
    // Set when a worker's driver did not finish a job within the bound.
    bool stuck = false;
    // Set when no worker could start: not tried again for every operation.
    bool unavailable = false;
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;

    // An instance of its own, without the validation layer and messenger of
    // the main one: the workers' calls report nothing into the program's
    // messages. Called with the lock held.
    bool start()
    {
        // The instance is made once and kept across failed starts, for example when no matching
        // device was found. Only stop releases it.
        if (instance == VK_NULL_HANDLE) {
            VkApplicationInfo application{};
            application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
            application.pApplicationName = "Renderer";
            application.apiVersion = VK_API_VERSION_1_2;
            VkInstanceCreateInfo info{};
            info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
            info.pApplicationInfo = &application;
            if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) {
                instance = VK_NULL_HANDLE;
                sendMessage(Debug, title, "No instance for the workers; shaders compile on first use.");
                return false;
            }
        }
        physicalDevice = matchingPhysicalDevice();
        if (physicalDevice == VK_NULL_HANDLE) {
            sendMessage(Debug, title, "The workers found no device like the main one; shaders compile on first use.");
            return false;
        }
        const unsigned cores = std::max(std::thread::hardware_concurrency(), 2u);
        // Leaves one core free and uses at most 6 workers: 16 hardware threads give 6 workers, 4
        // give 3, and an unknown count (0) is treated as 2 and gives 1.
        const unsigned count = std::min(cores - 1, 6u);
        for (unsigned i = 0; i < count; ++i) {
            auto worker = std::make_shared<Worker>();
            // The thread captures the shared Worker, so it outlives removal from workers. It also
            // captures this, which stays valid because the pool is never destroyed.
            worker->thread = std::thread([this, worker] { work(*worker); });
            workers.push_back(std::move(worker));
        }
        sendMessage(Debug, title, std::to_string(count) + " workers compile shaders ahead of the queue.");
        return true;
    }

    VkPhysicalDevice matchingPhysicalDevice() const
    {
        VkPhysicalDeviceProperties wanted{};
        // A candidate must match the main device's vendor, device, driver version, name and
        // pipeline cache UUID, so the worker's pipelines are compiled by the same driver in the
        // same cache format.
        vkGetPhysicalDeviceProperties(getPhysicalDevice(), &wanted);
        uint32_t count = 0;
        vkEnumeratePhysicalDevices(instance, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        vkEnumeratePhysicalDevices(instance, &count, devices.data());
        for (VkPhysicalDevice candidate : devices) {
            VkPhysicalDeviceProperties properties{};
            vkGetPhysicalDeviceProperties(candidate, &properties);
            if (properties.vendorID == wanted.vendorID && properties.deviceID == wanted.deviceID &&
                properties.driverVersion == wanted.driverVersion &&
                std::strcmp(properties.deviceName, wanted.deviceName) == 0 &&
                std::memcmp(properties.pipelineCacheUUID, wanted.pipelineCacheUUID, VK_UUID_SIZE) == 0)
                return candidate;
        }
        return VK_NULL_HANDLE;
    }

    bool openDevice(WorkerDevice& worker) const
    {
        uint32_t count = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, nullptr);
        std::vector<VkQueueFamilyProperties> families(count);
        vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, families.data());
        // count means no family found: the first family with both graphics and compute queues is
        // taken.
        uint32_t family = count;
        for (uint32_t i = 0; i < count; ++i)
            if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && (families[i].queueFlags & VK_QUEUE_COMPUTE_BIT)) {
                family = i;
                break;
            }
        if (family == count)
            return false;
        const float priority = 0.0f;
        VkDeviceQueueCreateInfo queue{};
        queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queue.queueFamilyIndex = family;
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        VkPhysicalDeviceFeatures supported{};
        vkGetPhysicalDeviceFeatures(physicalDevice, &supported);
        VkPhysicalDeviceFeatures enabled{};
        // Only anisotropic sampling is enabled, and only when supported, since sampler infos
        // copied from real textures may turn it on.
        enabled.samplerAnisotropy = supported.samplerAnisotropy;
        VkDeviceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        info.queueCreateInfoCount = 1;
        info.pQueueCreateInfos = &queue;
        info.pEnabledFeatures = &enabled;
        if (vkCreateDevice(physicalDevice, &info, nullptr, &worker.device) != VK_SUCCESS) {
            worker.device = VK_NULL_HANDLE;
            return false;
        }
        vkGetDeviceQueue(worker.device, family, 0, &worker.queue);
        vkGetPhysicalDeviceMemoryProperties(physicalDevice, &worker.memory);
        VkCommandPoolCreateInfo poolInfo{};
        poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        // No flags: command buffers are freed one by one by runOnce's cleanups, never reset.
        poolInfo.queueFamilyIndex = family;
        return vkCreateCommandPool(worker.device, &poolInfo, nullptr, &worker.commandPool) == VK_SUCCESS;
    }

    // The worker's own state (leave, finished) is kept by the thread: a
    // worker left behind by a stop still finds it.
    void work(Worker& self)
    {
        // Names the thread for system tools. It has no effect on the work.
        pthread_setname_np(pthread_self(), "shader warm-up");
        WorkerDevice worker;
        // The device is opened before taking the lock. If opening fails, the worker still drains
        // jobs, each counted as failed.
        const bool opened = openDevice(worker);
        bool deviceBusy = false;
        std::unique_lock lock(mutex);
        while (true) {
            // leave is checked before jobs, so a stop is obeyed even with jobs still queued.
            wake.wait(lock, [this, &self] { return self.leave || !jobs.empty(); });
            if (self.leave)
                break;
            WarmUpOperation operation = std::move(jobs.front());
            jobs.pop_front();
            // running is raised under the same lock that pops the job, so waitUntilIdle never sees
            // the job as neither queued nor running.
            ++running;
            // The lock is released during the job so other workers and add can proceed. leaving
            // takes it briefly on each poll.
            lock.unlock();
            const auto leaving = [this, &self] {
                std::lock_guard hold(mutex);
                return self.leave;
            };
            const JobOutcome outcome = opened ? runOnce(worker, operation, leaving) : JobFailed;
            lock.lock();
            --running;
            ++(outcome == JobRan ? done : failed);
            if (jobs.empty() && running == 0)
                idle.notify_all();
            // A stuck worker takes no more jobs and keeps its device, because the driver may still
            // be using the job's objects.
            if (outcome == JobStuck) {
                deviceBusy = true;
                stuck = true;
                break;
            }
        }
        lock.unlock();
        // The command pool is destroyed before its device, outside the lock.
        if (!deviceBusy) {
            if (worker.commandPool != VK_NULL_HANDLE)
                vkDestroyCommandPool(worker.device, worker.commandPool, nullptr);
            if (worker.device != VK_NULL_HANDLE)
                vkDestroyDevice(worker.device, nullptr);
        }
        lock.lock();
        // finished is set only after the device is destroyed, so stop destroys the instance after
        // every finished worker's device.
        self.finished = true;
        left.notify_all();
    }
};

// Never destroyed: its threads end in the engine's end, not in a static
// destructor.
WarmUpPool& pool()
{
    // Allocated with new and never deleted, so the detached threads' this pointer stays valid.
    static WarmUpPool* workers = new WarmUpPool;
    return *workers;
}

} // namespace

std::string WarmUpOperation::key() const
{
    // Push constants count only by size, and uniform contents, storage size and image or output
    // sizes are left out. Two dispatches differing only in uniform values share a key, and only
    // the first runs.
    std::string key = graphics ? "draw;" + shaderKey(vertexShader) + shaderKey(fragmentShader) +
                                     std::to_string(outputFormat) + ":" + std::to_string(additiveBlending) + ";"
                               : "dispatch;" + shaderKey(computeShader) + std::to_string(pushConstants.size()) + ";";
    // Each binding adds its number and descriptor type, so a layout change gives a new key.
    for (const VkDescriptorSetLayoutBinding& binding : bindings)
        key += std::to_string(binding.binding) + ":" + std::to_string(binding.descriptorType) + ",";
    for (const WarmUpImage& image : images)
        key += imageKey(image);
    return key;
}

// Describes a compute dispatch. Texture i is bound at binding i+1; a null texture is skipped but
// keeps its number. The uniform data goes to binding 0.
WarmUpOperation describeWarmUp(const ComputeOperationInstructions& instructions, const DescriptorSetVK& set)
{
    WarmUpOperation operation;
    operation.computeShader = instructions.computeShader ? instructions.computeShader->getCode() : EmbeddedResource{};
    operation.bindings = set.getBindings();
    for (uint32_t i = 0; i < instructions.textures.size(); ++i)
        if (instructions.textures[i])
            operation.images.push_back(imageOf(i + 1, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, *instructions.textures[i]));
    operation.uniforms[0] = bytesOf(instructions.uniformData, instructions.uniformDataSize);
    operation.pushConstants = bytesOf(instructions.pushConstantData, instructions.pushConstantDataSize);
    // With no storage buffer or no device buffer the size stays 0, and the job makes no storage
    // buffer.
    if (instructions.storageBuffer && instructions.storageBuffer->getDeviceBuffer())
        operation.storageBufferSize = instructions.storageBuffer->getDeviceBuffer()->getSize();
    return operation;
}

// Describes a texture draw. The owned inputs come first, then the pre-initialised ones, all bound
// from binding 2 in that order. Vertex and fragment uniforms go to bindings 0 and 1.
WarmUpOperation describeWarmUp(const TextureOperationInstructions& instructions, const DescriptorSetVK& set)
{
    WarmUpOperation operation;
    operation.graphics = true;
    operation.vertexShader = instructions.vertexShader ? instructions.vertexShader->getCode() : EmbeddedResource{};
    operation.fragmentShader =
        instructions.fragmentShader ? instructions.fragmentShader->getCode() : EmbeddedResource{};
    operation.bindings = set.getBindings();
    std::vector<const TextureVK*> inputs;
    for (const auto& texture : instructions.inputTextures)
        inputs.push_back(texture.get());
    for (const TextureVK* texture : instructions.preInitInputTextures)
        inputs.push_back(texture);
    for (uint32_t i = 0; i < inputs.size(); ++i)
        if (inputs[i])
            operation.images.push_back(imageOf(i + 2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, *inputs[i]));
    operation.uniforms[0] = bytesOf(instructions.vertexUniformData, instructions.vertexUniformDataSize);
    operation.uniforms[1] = bytesOf(instructions.fragmentUniformData, instructions.fragmentUniformDataSize);
    // Without an output, format and size keep WarmUpOperation's defaults.
    if (const TextureVK* output = instructions.getOutput()) {
        operation.outputFormat = output->getFormat();
        operation.outputWidth = std::max(output->getWidth(), 1u);
        operation.outputHeight = std::max(output->getHeight(), 1u);
    }
    operation.additiveBlending = instructions.additiveBlending;
    return operation;
}

bool shaderWarmUpEnabled()
{
    // The environment setting is read once per process. Only the exact value "0" turns warm-up
    // off.
    static const bool turnedOff = [] {
        const char* setting = std::getenv("GLIMMERDROME_SHADER_WARM_UP");
        return setting != nullptr && std::strcmp(setting, "0") == 0;
    }();
    // Warm-up is also off when the main physical device is not yet chosen.
    if (turnedOff || getPhysicalDevice() == VK_NULL_HANDLE)
        return false;
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    // Returns true only when the main device reports the CPU device type.
    return properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
}

void warmUpShaders(WarmUpOperation operation)
{
    pool().add(std::move(operation));
}

void stopShaderWarmUp()
{
    // A non-final stop reports a worker left running as an error. The final stop only returns the
    // result.
    if (!pool().stop(false))
        sendMessage(Error, title, "A worker did not finish its shader within " +
                                      std::to_string(graphicsEndBound.count()) + " s and was left running.");
}

// forGood marks the pool ended, so later warmUpShaders calls are dropped.
bool endShaderWarmUp() { return pool().stop(true); }

int shaderWarmUpsDone() { return pool().doneCount(); }

int shaderWarmUpsFailed() { return pool().failedCount(); }

// Blocks until the queue is empty and no job runs, or until no workers exist.
void waitForShaderWarmUp() { pool().waitUntilIdle(); }
