/*
 * Caches Vulkan objects process-wide, keyed by what distinguishes them. Descriptor sets and
 * pipelines use string keys built from texture, shader and set ids and from hashes of uniform
 * bytes. Framebuffers use the output texture id, shader modules the address of their code, and
 * uniform buffers a hash of their bytes. Each lookup first lets its cache make room, then returns
 * the stored object or creates and stores a new one. Pipelines hold descriptor sets and sets hold
 * uniform buffers, so clearing releases the holders first.
 */
#include "gpu/VulkanCaches.h"

#include "core/Hash.h"
#include "core/Messages.h"
#include "gpu/CompiledPipelineVK.h"
#include "gpu/DescriptorSetVK.h"
#include "gpu/FramebufferVK.h"
#include "gpu/OperationInstructions.h"
#include "gpu/PipelineVK.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/TextureVK.h"
#include "gpu/UniformBufferVK.h"
#include "gpu/VulkanContext.h"

#include <string_view>
#include <unordered_map>

namespace {

// Without a device nothing can be in flight.
VkResult waitForDevice()
{
    return getDevice() == VK_NULL_HANDLE ? VK_SUCCESS : vkDeviceWaitIdle(getDevice());
}

// Never evicts single entries; the whole map is emptied at once after a device wait. Callers still
// holding a shared_ptr keep their object alive past the clear.
template <typename Key, typename Value> class ObjectCache {
public:
    ObjectCache(int limit, const char* title, const char* name, const char* ending)
        : limit(limit), title(title), name(name), ending(ending)
    {
    }

    // Empties the cache once it holds more than its limit. False when the
    // device could not be waited for: the entries may still be in use.
    bool makeRoom()
    {
        // With limit 1024 the 1025th entry is still added, and the cache is emptied on the next
        // call after that, so it can briefly hold limit + 1 entries.
        if (static_cast<int>(entries.size()) <= limit)
            return true;
        VkResult result = waitForDevice();
        if (result != VK_SUCCESS) {
            sendMessage(ErrorPopup, title,
                        std::string("Failed to wait for device idle before clearing the ") + name +
                            " cache. Error code: " + vulkanResultName(result));
            return false;
        }
        entries.clear();
        sendMessage(Info, title,
                    std::string("Cleared ") + name + " cache because it exceeded " + std::to_string(limit) + ending);
        return true;
    }

    template <typename Create> std::shared_ptr<Value> findOrCreate(const Key& key, Create create)
    {
        // A key already present returns the stored object without calling create.
        auto found = entries.find(key);
        if (found != entries.end())
            return found->second;
        // A null result from create is stored as well, and it is returned for that key until the
        // next clear.
        std::shared_ptr<Value> value = create();
        entries.emplace(key, value);
        return value;
    }

    const int limit;
    const char* const title;
    const char* const name;
    const char* const ending;
    std::unordered_map<Key, std::shared_ptr<Value>> entries;
};

// The caches, like every process-wide holder of GPU objects made after
// set-up, are never destroyed: a host's exit runs the destructors of what was
// made after the engine's end was registered before that end.
ObjectCache<std::string, DescriptorSetVK>& descriptorSetCache()
{
    static auto& cache =
        *new ObjectCache<std::string, DescriptorSetVK>(1024, "Descriptor Set Cache", "Descriptor Set", " entries.");
    // The static's initializer runs only once, so the pool-exhaustion handler is registered a
    // single time, on first use of this cache.
    static const bool recoveryRegistered = [] {
        setDescriptorPoolExhaustedHandler(releaseCachedDescriptorSets);
        return true;
    }();
    (void)recoveryRegistered;
    return cache;
}

ObjectCache<std::string, PipelineVK>& pipelineCache()
{
    static auto& cache = *new ObjectCache<std::string, PipelineVK>(1024, "Pipeline Cache", "Pipeline", " entries.");
    return cache;
}

ObjectCache<int, FramebufferVK>& framebufferCache()
{
    static auto& cache = *new ObjectCache<int, FramebufferVK>(512, "Framebuffer Cache", "Framebuffer", " entries.");
    return cache;
}

ObjectCache<uint64_t, ShaderModuleVK>& shaderModuleCache()
{
    static auto& cache =
        *new ObjectCache<uint64_t, ShaderModuleVK>(256, "Shader Module Cache", "Shader Module", " entries. (Resource)");
    return cache;
}

ObjectCache<std::string, UniformBufferVK>& uniformBufferCache()
{
    static auto& cache =
        *new ObjectCache<std::string, UniformBufferVK>(512, "Uniform buffer Cache", "Uniform Buffer", " entries.");
    return cache;
}

// Puts a comma after each id, so {1,2} gives "1,2," and {12} gives "12,", and the two lists keep
// distinct keys.
std::string idList(const std::vector<int>& ids)
{
    std::string text;
    for (int id : ids)
        text += std::to_string(id) + ",";
    return text;
}

// A null texture counts as id 0, which keeps the positions of the others in the list.
template <typename List> std::vector<int> textureIds(const List& textures)
{
    std::vector<int> ids;
    for (const auto& texture : textures)
        ids.push_back(texture ? texture->getId() : 0);
    return ids;
}

// Prefers outputTexture when both are set; getFramebuffer prefers preInitOutputTexture.
int outputIdForPipeline(const TextureOperationInstructions& instructions, const char* title)
{
    if (instructions.outputTexture)
        return instructions.outputTexture->getId();
    if (instructions.preInitOutputTexture)
        return instructions.preInitOutputTexture->getId();
    sendMessage(ErrorPopup, title, "Neither default or pre-Init output texture is set.");
    return 0;
}

} // namespace

// Hashes the bytes rather than the address, so equal uniform values at different addresses share a
// key. Null data and zero size hash the same.
std::string uniformDataHash(const void* data, uint32_t size)
{
    std::string_view bytes = data ? std::string_view(static_cast<const char*>(data), size) : std::string_view();
    return std::to_string(fnv1a64(bytes));
}

// The labels and separators keep the fields apart, so an id list cannot run into the uniform hash.
std::string computeDescriptorSetKey(const std::vector<int>& textureIds, const std::string& uniformHash,
                                    int storageBufferId)
{
    return "compute|textures:" + idList(textureIds) + "|uniform:" + uniformHash +
           "|storage:" + std::to_string(storageBufferId) + "|";
}

std::string textureDescriptorSetKey(const std::vector<int>& inputIds, const std::vector<int>& preInitInputIds,
                                    const std::string& vertexUniformHash, const std::string& fragmentUniformHash)
{
    return "texture|inputs:" + idList(inputIds) + "|preinit:" + idList(preInitInputIds) +
           "|vertex:" + vertexUniformHash + "|fragment:" + fragmentUniformHash + "|";
}

std::string computePipelineKey(int shaderId, int descriptorSetId, uint32_t pushConstantSize)
{
    // The push-constant range is part of the pipeline layout.
    return "compute|shader:" + std::to_string(shaderId) + "|set:" + std::to_string(descriptorSetId) +
           "|push:" + std::to_string(pushConstantSize) + "|";
}

std::string texturePipelineKey(int vertexShaderId, int fragmentShaderId, int descriptorSetId, int outputTextureId,
                               bool additiveBlending)
{
    // The blend state is baked into the pipeline, so it belongs to the key.
    return "texture|vertex:" + std::to_string(vertexShaderId) + "|fragment:" + std::to_string(fragmentShaderId) +
           "|set:" + std::to_string(descriptorSetId) + "|output:" + std::to_string(outputTextureId) +
           "|additive:" + (additiveBlending ? "1" : "0") + "|";
}

std::shared_ptr<DescriptorSetVK> getDescriptorSet(const ComputeOperationInstructions& instructions)
{
    auto& cache = descriptorSetCache();
    if (!cache.makeRoom())
        return nullptr;
    std::string key = computeDescriptorSetKey(textureIds(instructions.textures),
                                              uniformDataHash(instructions.uniformData, instructions.uniformDataSize),
                                              instructions.storageBuffer ? instructions.storageBuffer->getId() : 0);
    return cache.findOrCreate(key, [&] { return createComputeDescriptors(instructions); });
}

std::shared_ptr<DescriptorSetVK> getDescriptorSet(const TextureOperationInstructions& instructions)
{
    auto& cache = descriptorSetCache();
    if (!cache.makeRoom())
        return nullptr;
    std::string key = textureDescriptorSetKey(
        textureIds(instructions.inputTextures), textureIds(instructions.preInitInputTextures),
        uniformDataHash(instructions.vertexUniformData, instructions.vertexUniformDataSize),
        uniformDataHash(instructions.fragmentUniformData, instructions.fragmentUniformDataSize));
    return cache.findOrCreate(key, [&] { return createTextureOperationDescriptors(instructions); });
}

std::shared_ptr<PipelineVK> getPipeline(const ComputeOperationInstructions& instructions,
                                        std::shared_ptr<DescriptorSetVK> descriptorSet)
{
    auto& cache = pipelineCache();
    if (!cache.makeRoom())
        return nullptr;
    std::string key = computePipelineKey(instructions.computeShader ? instructions.computeShader->getId() : 0,
                                         descriptorSet ? descriptorSet->getId() : 0, instructions.pushConstantDataSize);
    return cache.findOrCreate(key, [&] { return createComputePipeline(instructions, descriptorSet); });
}

std::shared_ptr<PipelineVK> getPipeline(const TextureOperationInstructions& instructions,
                                        std::shared_ptr<DescriptorSetVK> descriptorSet)
{
    auto& cache = pipelineCache();
    if (!cache.makeRoom())
        return nullptr;
    std::string key = texturePipelineKey(instructions.vertexShader ? instructions.vertexShader->getId() : 0,
                                         instructions.fragmentShader ? instructions.fragmentShader->getId() : 0,
                                         descriptorSet ? descriptorSet->getId() : 0,
                                         outputIdForPipeline(instructions, cache.title),
                                         instructions.additiveBlending);
    return cache.findOrCreate(key, [&] { return createTextureOperationPipeline(instructions, descriptorSet); });
}

std::shared_ptr<FramebufferVK> getFramebuffer(const TextureOperationInstructions& instructions)
{
    auto& cache = framebufferCache();
    if (!cache.makeRoom())
        return nullptr;
    // Keyed only by the output texture id. When neither output is set, key 0 is used after the
    // error.
    int key = 0;
    if (instructions.preInitOutputTexture)
        key = instructions.preInitOutputTexture->getId();
    else if (instructions.outputTexture)
        key = instructions.outputTexture->getId();
    else
        sendMessage(ErrorPopup, cache.title, "Neither default or pre-Init output texture is set.");
    return cache.findOrCreate(key, [&] { return std::make_shared<FramebufferVK>(instructions); });
}

std::shared_ptr<ShaderModuleVK> getShaderModule(EmbeddedResource code)
{
    auto& cache = shaderModuleCache();
    if (!cache.makeRoom())
        return nullptr;
    // Keyed by the address of the code, so equal bytes at two addresses get two modules.
    auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(code.data));
    return cache.findOrCreate(key, [&] { return std::make_shared<ShaderModuleVK>(code); });
}

std::shared_ptr<UniformBufferVK> getUniformBuffer(const void* data, uint32_t size)
{
    // Empty or null data gets no buffer, so callers receive null in that case.
    if (size == 0 || data == nullptr)
        return nullptr;
    auto& cache = uniformBufferCache();
    if (!cache.makeRoom())
        return nullptr;
    // Keyed by the content hash alone; the size enters through the length of the hashed bytes.
    return cache.findOrCreate(uniformDataHash(data, size), [&] { return std::make_shared<UniformBufferVK>(data, size); });
}

// Waits once for the whole device, then empties every cache; if the wait fails, nothing is
// cleared.
void clearAllCaches()
{
    VkResult result = waitForDevice();
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, "Caches",
                    "Failed to wait for device idle before clearing all caches. Error code: " +
                        vulkanResultName(result));
        return;
    }
    // Pipelines hold descriptor sets and sets hold uniform buffers: let the
    // holders go first.
    pipelineCache().entries.clear();
    releaseCompiledPipelines();
    descriptorSetCache().entries.clear();
    framebufferCache().entries.clear();
    shaderModuleCache().entries.clear();
    uniformBufferCache().entries.clear();
    sendMessage(Info, "Caches", "Cleared all caches.");
}

// Unlike clearAllCaches, this waits for nothing and leaves the other caches as they are.
void dropCachedDescriptorSets()
{
    // Pipelines hold their descriptor sets: both must go for the sets to be
    // freed.
    pipelineCache().entries.clear();
    descriptorSetCache().entries.clear();
}

// The handler that descriptorSetCache registers for an exhausted descriptor pool.
void releaseCachedDescriptorSets()
{
    dropCachedDescriptorSets();
    sendMessage(Info, "Descriptor Set Cache", "Cleared Descriptor Set cache because the descriptor pool ran out of memory.");
}

// Report each cache's limit and current size; the shader-module cache has no reporter here.
int descriptorSetCacheLimit() { return descriptorSetCache().limit; }
int descriptorSetCacheSize() { return static_cast<int>(descriptorSetCache().entries.size()); }
int pipelineCacheLimit() { return pipelineCache().limit; }
int pipelineCacheSize() { return static_cast<int>(pipelineCache().entries.size()); }
int framebufferCacheLimit() { return framebufferCache().limit; }
int framebufferCacheSize() { return static_cast<int>(framebufferCache().entries.size()); }
int uniformBufferCacheLimit() { return uniformBufferCache().limit; }
int uniformBufferCacheSize() { return static_cast<int>(uniformBufferCache().entries.size()); }
