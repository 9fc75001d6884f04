#pragma once
// A pipeline layout over one operation's descriptor-set layout and the
// compute or graphics pipeline built on it. The pipeline keeps its
// descriptor set alive, so the set outlives every pipeline made with it.

#include <memory>

#include <vulkan/vulkan.h>

class TextureOperationInstructions;
class ComputeOperationInstructions;
class DescriptorSetVK;

class PipelineVK {
public:
    PipelineVK(const ComputeOperationInstructions& instructions, std::shared_ptr<DescriptorSetVK> descriptorSet);
    PipelineVK(const TextureOperationInstructions& instructions, std::shared_ptr<DescriptorSetVK> descriptorSet);
    ~PipelineVK();
    PipelineVK(const PipelineVK&) = delete;
    PipelineVK& operator=(const PipelineVK&) = delete;

    VkPipeline getPipeline() const { return pipeline; }
    VkPipelineLayout getPipelineLayout() const { return pipelineLayout; }
    const std::shared_ptr<DescriptorSetVK>& getDescriptorSet() const { return descriptorSet; }
    bool isUsable() const { return pipeline != VK_NULL_HANDLE && pipelineLayout != VK_NULL_HANDLE; }

private:
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    std::shared_ptr<DescriptorSetVK> descriptorSet;
};

std::shared_ptr<PipelineVK> createComputePipeline(const ComputeOperationInstructions& instructions,
                                                  std::shared_ptr<DescriptorSetVK> descriptorSet);
std::shared_ptr<PipelineVK> createTextureOperationPipeline(const TextureOperationInstructions& instructions,
                                                           std::shared_ptr<DescriptorSetVK> descriptorSet);

