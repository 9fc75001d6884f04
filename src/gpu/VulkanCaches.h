#pragma once
// Process-wide caches of the Vulkan objects that operations need. Each maps
// a key built from object ids (and a hash of uniform bytes) to the object,
// creates it on a miss and, once it holds more entries than its limit,
// waits for the device and empties itself whole. Pipeline entries of equal
// shaders, binding layout and baked state share one compiled pipeline
// (CompiledPipelineVK), which outlives the entries that use it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/EmbeddedResource.h"

class TextureOperationInstructions;
class ComputeOperationInstructions;
class DescriptorSetVK;
class PipelineVK;
class FramebufferVK;
class ShaderModuleVK;
class UniformBufferVK;

std::shared_ptr<DescriptorSetVK> getDescriptorSet(const ComputeOperationInstructions& instructions);
std::shared_ptr<DescriptorSetVK> getDescriptorSet(const TextureOperationInstructions& instructions);
std::shared_ptr<PipelineVK> getPipeline(const ComputeOperationInstructions& instructions,
                                        std::shared_ptr<DescriptorSetVK> descriptorSet);
std::shared_ptr<PipelineVK> getPipeline(const TextureOperationInstructions& instructions,
                                        std::shared_ptr<DescriptorSetVK> descriptorSet);
std::shared_ptr<FramebufferVK> getFramebuffer(const TextureOperationInstructions& instructions);
std::shared_ptr<ShaderModuleVK> getShaderModule(EmbeddedResource code);
// Size 0 (or no data) gives an empty pointer: there is nothing to bind.
std::shared_ptr<UniformBufferVK> getUniformBuffer(const void* data, uint32_t size);

void clearAllCaches();

// Lets go of every cached descriptor set (and of the pipelines that hold
// them) so that their pool memory comes back. The Vulkan context calls it,
// after a device idle wait, when the default descriptor pool runs out.
void releaseCachedDescriptorSets();
// The same without a report, for a caller that has waited for the device
// because a texture's sampler is about to change.
void dropCachedDescriptorSets();

int descriptorSetCacheLimit();
int descriptorSetCacheSize();
int pipelineCacheLimit();
int pipelineCacheSize();
int framebufferCacheLimit();
int framebufferCacheSize();
int uniformBufferCacheLimit();
int uniformBufferCacheSize();

// Cache keys. Every field carries a tag and ends in a separator, so that
// numbers of neighbouring fields can never run into each other.
std::string uniformDataHash(const void* data, uint32_t size);
std::string computeDescriptorSetKey(const std::vector<int>& textureIds, const std::string& uniformHash,
                                    int storageBufferId);
std::string textureDescriptorSetKey(const std::vector<int>& inputIds, const std::vector<int>& preInitInputIds,
                                    const std::string& vertexUniformHash, const std::string& fragmentUniformHash);
std::string computePipelineKey(int shaderId, int descriptorSetId, uint32_t pushConstantSize);
std::string texturePipelineKey(int vertexShaderId, int fragmentShaderId, int descriptorSetId, int outputTextureId,
                               bool additiveBlending);
