/*
 * Keeps compiled pipelines and their layouts in a process-wide map keyed by definition strings. A
 * CompiledPipelineVK creates its set layout and pipeline layout at construction. It receives its
 * pipeline later through adopt(), and destroys all three when its last shared pointer goes, unless
 * graphics has ended. keepCompiledPipeline stores only usable objects and, once the map reaches
 * its limit, first drops the entries nothing else holds. findCompiledPipeline hands out one more
 * reference to a stored object, or null on a miss.
 */
#include "gpu/CompiledPipelineVK.h"

#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/VulkanContext.h"

#include <unordered_map>

namespace {

// Counts every non-null pipeline adopt() has taken, replacements included; nothing ever decrements
// it.
int compilations = 0;

// Definitions a render uses number in the tens; past this many, those no
// PipelineVK holds any more are let go.
constexpr size_t storeLimit = 256;

std::unordered_map<std::string, std::shared_ptr<CompiledPipelineVK>>& store()
{
    // Allocated once and never destroyed, so the map is not torn down during static destruction at
    // exit.
    static auto& entries = *new std::unordered_map<std::string, std::shared_ptr<CompiledPipelineVK>>;
    return entries;
}

void dropUnheldEntries()
{
    auto& entries = store();
    for (auto it = entries.begin(); it != entries.end();) {
        // A count of 1 means the map holds the only reference, so erasing the entry destroys the
        // pipeline and its layouts.
        if (it->second.use_count() == 1)
            it = entries.erase(it);
        else
            ++it;
    }
}

} // namespace

CompiledPipelineVK::CompiledPipelineVK(const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                                       const VkPushConstantRange* pushConstants, int level, const char* title)
{
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = static_cast<uint32_t>(bindings.size());
    setInfo.pBindings = bindings.data();
    VkResult result = vkCreateDescriptorSetLayout(getDevice(), &setInfo, nullptr, &setLayout);
    if (result != VK_SUCCESS) {
        // A null set layout also leaves the pipeline layout untried and null, so isUsable() stays
        // false and keepCompiledPipeline refuses the object.
        setLayout = VK_NULL_HANDLE;
        sendMessage(level, title, "Could not create descriptor set layout. Error code: " + vulkanResultName(result));
        return;
    }

    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = 1;
    info.pSetLayouts = &setLayout;
    info.pushConstantRangeCount = pushConstants ? 1 : 0;
    info.pPushConstantRanges = pushConstants;
    result = vkCreatePipelineLayout(getDevice(), &info, nullptr, &layout);
    if (result != VK_SUCCESS) {
        layout = VK_NULL_HANDLE;
        sendMessage(level, title, "Could not create pipeline layout! Error code: " + vulkanResultName(result));
    }
}

CompiledPipelineVK::~CompiledPipelineVK()
{
    // After graphics has ended the handles are left alone; otherwise they are destroyed in the
    // reverse order of their creation.
    if (graphicsEnded())
        return;
    if (pipeline != VK_NULL_HANDLE)
        vkDestroyPipeline(getDevice(), pipeline, nullptr);
    if (layout != VK_NULL_HANDLE)
        vkDestroyPipelineLayout(getDevice(), layout, nullptr);
    if (setLayout != VK_NULL_HANDLE)
        vkDestroyDescriptorSetLayout(getDevice(), setLayout, nullptr);
}

void CompiledPipelineVK::adopt(VkPipeline created)
{
    // Adopting a second time replaces the earlier pipeline, which is destroyed here at once.
    if (pipeline != VK_NULL_HANDLE)
        vkDestroyPipeline(getDevice(), pipeline, nullptr);
    pipeline = created;
    if (created != VK_NULL_HANDLE)
        ++compilations;
}

std::shared_ptr<CompiledPipelineVK> findCompiledPipeline(const std::string& key)
{
    auto found = store().find(key);
    return found != store().end() ? found->second : nullptr;
}

void keepCompiledPipeline(const std::string& key, std::shared_ptr<CompiledPipelineVK> compiled)
{
    if (!compiled || !compiled->isUsable())
        return;
    // Example: with 256 entries, 200 of them still held elsewhere, the other 56 are erased before
    // the new one goes in. When every entry is held, nothing is dropped and the map grows past the
    // limit. An existing entry under the same key is replaced by the assignment.
    if (store().size() >= storeLimit)
        dropUnheldEntries();
    store()[key] = std::move(compiled);
}

void releaseCompiledPipelines() { store().clear(); }

int compiledPipelineCount() { return static_cast<int>(store().size()); }

int compiledPipelineCompilations() { return compilations; }

std::string compiledComputeKey(int shaderId, const std::string& layoutKey, uint32_t pushConstantSize)
{
    return "compute|shader:" + std::to_string(shaderId) + "|layout:" + layoutKey +
           "|push:" + std::to_string(pushConstantSize) + "|";
}

std::string compiledGraphicsKey(int vertexShaderId, int fragmentShaderId, const std::string& layoutKey,
                                VkFormat outputFormat, bool additiveBlending)
{
    // The render pass is chosen by the output format; viewport and scissor
    // are dynamic, so the output size is not part of the pipeline.
    return "graphics|vertex:" + std::to_string(vertexShaderId) + "|fragment:" + std::to_string(fragmentShaderId) +
           "|layout:" + layoutKey + "|format:" + std::to_string(static_cast<int>(outputFormat)) +
           "|additive:" + (additiveBlending ? "1" : "0") + "|";
}
