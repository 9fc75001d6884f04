#pragma once
// One descriptor-set layout with one set allocated from the default pool,
// bound in the fixed scheme the operation shaders are written against:
//   texture operations: 0 vertex uniforms, 1 fragment uniforms, 2.. samplers
//   compute operations: 0 uniforms, 1.. storage images, 999 storage buffer

#include <memory>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

class TextureOperationInstructions;
class ComputeOperationInstructions;
class UniformBufferVK;

class DescriptorSetVK {
public:
    explicit DescriptorSetVK(const ComputeOperationInstructions& instructions);
    explicit DescriptorSetVK(const TextureOperationInstructions& instructions);
    ~DescriptorSetVK();
    DescriptorSetVK(const DescriptorSetVK&) = delete;
    DescriptorSetVK& operator=(const DescriptorSetVK&) = delete;

    VkDescriptorSetLayout getLayout() const { return layout; }
    VkDescriptorSet getDescriptorSet() const { return descriptorSet; }
    int getId() const { return id; }
    // The bindings the layout was made from, and a text naming exactly them:
    // sets with equal texts have identically defined, hence compatible,
    // layouts.
    const std::vector<VkDescriptorSetLayoutBinding>& getBindings() const { return bindings; }
    const std::string& getLayoutKey() const { return layoutKey; }
    // False when the layout or the set could not be made: binding it would
    // hand Vulkan a null handle.
    bool isUsable() const { return layout != VK_NULL_HANDLE && descriptorSet != VK_NULL_HANDLE; }

    // Sets made since the start of the process, of both kinds.
    static int createdCount();

private:
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    VkDescriptorSet descriptorSet = VK_NULL_HANDLE;
    int id = 0;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::string layoutKey;
    std::shared_ptr<UniformBufferVK> vertexUniformBuffer;
    std::shared_ptr<UniformBufferVK> fragmentUniformBuffer;
    std::shared_ptr<UniformBufferVK> computeUniformBuffer;

    void createLayout(const char* title);
    void allocate(const char* title);
    void registerNames(const std::string& kind, const std::string& operationName);
};

std::shared_ptr<DescriptorSetVK> createComputeDescriptors(const ComputeOperationInstructions& instructions);
std::shared_ptr<DescriptorSetVK> createTextureOperationDescriptors(const TextureOperationInstructions& instructions);
