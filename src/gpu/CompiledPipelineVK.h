#pragma once
// A compiled compute or graphics pipeline with the layouts it was made
// over, shared by every PipelineVK of the same definition: shaders, binding
// layout, push-constant size and baked state. Compiling is the costly part
// of a pipeline (lavapipe runs LLVM over every shader), while the cache
// entries above it come and go with every new texture or uniform value.
//
// It owns its own set layout and pipeline layout. A descriptor set made over
// an identically defined set layout is compatible with them, so any
// PipelineVK of the definition can bind its own set through getLayout().

#include <memory>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

class CompiledPipelineVK {
public:
    // Makes the set layout and the pipeline layout; failures are reported at
    // the given level under the given title.
    CompiledPipelineVK(const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                       const VkPushConstantRange* pushConstants, int level, const char* title);
    ~CompiledPipelineVK();
    CompiledPipelineVK(const CompiledPipelineVK&) = delete;
    CompiledPipelineVK& operator=(const CompiledPipelineVK&) = delete;

    VkPipeline getPipeline() const { return pipeline; }
    VkPipelineLayout getLayout() const { return layout; }
    bool isUsable() const { return pipeline != VK_NULL_HANDLE && layout != VK_NULL_HANDLE; }
    // Takes a pipeline created over getLayout(); it is destroyed with this.
    void adopt(VkPipeline created);

private:
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
};

// Process-wide store of compiled pipelines by definition key. Only usable
// pipelines are kept, so a failed definition is tried (and reported) again.
std::shared_ptr<CompiledPipelineVK> findCompiledPipeline(const std::string& key);
void keepCompiledPipeline(const std::string& key, std::shared_ptr<CompiledPipelineVK> compiled);
// Lets go of the store's references: pipelines still held by a PipelineVK
// live on until it dies. The caller has waited for the device if needed.
void releaseCompiledPipelines();
int compiledPipelineCount();
// Pipelines compiled since the start of the process.
int compiledPipelineCompilations();

// Definition keys. Every field carries a tag and ends in a separator.
std::string compiledComputeKey(int shaderId, const std::string& layoutKey, uint32_t pushConstantSize);
std::string compiledGraphicsKey(int vertexShaderId, int fragmentShaderId, const std::string& layoutKey,
                                VkFormat outputFormat, bool additiveBlending);
