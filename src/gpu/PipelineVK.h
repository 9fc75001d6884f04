#pragma once
// The pipeline of one operation's descriptor set: the compiled pipeline of
// its definition, shared with every other PipelineVK of equal shaders,
// binding layout and baked state, and the set it binds. The pipeline keeps
// its descriptor set alive, so the set outlives every pipeline made with it.

#include <memory>

#include <vulkan/vulkan.h>

class TextureOperationInstructions;
class ComputeOperationInstructions;
class DescriptorSetVK;
class CompiledPipelineVK;

class PipelineVK {
public:
    PipelineVK(const ComputeOperationInstructions& instructions, std::shared_ptr<DescriptorSetVK> descriptorSet);
    PipelineVK(const TextureOperationInstructions& instructions, std::shared_ptr<DescriptorSetVK> descriptorSet);
    ~PipelineVK();
    PipelineVK(const PipelineVK&) = delete;
    PipelineVK& operator=(const PipelineVK&) = delete;

    VkPipeline getPipeline() const;
    VkPipelineLayout getPipelineLayout() const;
    const std::shared_ptr<DescriptorSetVK>& getDescriptorSet() const { return descriptorSet; }
    const std::shared_ptr<CompiledPipelineVK>& getCompiled() const { return compiled; }
    bool isUsable() const { return getPipeline() != VK_NULL_HANDLE && getPipelineLayout() != VK_NULL_HANDLE; }

private:
    std::shared_ptr<CompiledPipelineVK> compiled;
    std::shared_ptr<DescriptorSetVK> descriptorSet;
};

// The pipeline objects with the state every operation of a kind shares, on
// any device (the warm-up workers make them on devices of their own).
VkResult makeComputePipeline(VkDevice device, VkPipelineCache cache, VkShaderModule module, VkPipelineLayout layout,
                             VkPipeline* pipeline);
VkResult makeTextureOperationPipeline(VkDevice device, VkPipelineCache cache, VkShaderModule vertexModule,
                                      VkShaderModule fragmentModule, VkPipelineLayout layout, VkRenderPass renderPass,
                                      bool additiveBlending, VkPipeline* pipeline);

std::shared_ptr<PipelineVK> createComputePipeline(const ComputeOperationInstructions& instructions,
                                                  std::shared_ptr<DescriptorSetVK> descriptorSet);
std::shared_ptr<PipelineVK> createTextureOperationPipeline(const TextureOperationInstructions& instructions,
                                                           std::shared_ptr<DescriptorSetVK> descriptorSet);

