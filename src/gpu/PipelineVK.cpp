/*
 * Turns an operation record and its descriptor set into a pipeline. Each constructor builds a key
 * from shader ids, the set's layout key and the state baked into the pipeline, then looks it up
 * with findCompiledPipeline. On a miss it makes a CompiledPipelineVK from the set's bindings,
 * compiles through the shared pipeline cache and stores the result with keepCompiledPipeline. A
 * missing shader, render pass or layout leaves compiled null; getPipeline then returns
 * VK_NULL_HANDLE and isUsable is false. The two make functions take device and cache as arguments
 * and touch no shared state.
 */
#include "gpu/PipelineVK.h"

#include "core/Messages.h"
#include "gpu/CompiledPipelineVK.h"
#include "gpu/DescriptorSetVK.h"
#include "gpu/OperationInstructions.h"
#include "gpu/PipelineCacheVK.h"
#include "gpu/ShaderModuleVK.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"

#include <array>

namespace {

// A missing shader maps to VK_NULL_HANDLE, which the constructors test before compiling.
VkShaderModule moduleOf(const std::shared_ptr<ShaderModuleVK>& shader)
{
    return shader ? shader->getModule() : VK_NULL_HANDLE;
}

// Gives id 0 for a missing shader; the constructors build no key when a module is missing.
int idOf(const std::shared_ptr<ShaderModuleVK>& shader)
{
    return shader ? shader->getId() : 0;
}

// A set whose layout failed has reported it; nothing can be made over it.
bool hasLayout(const std::shared_ptr<DescriptorSetVK>& set)
{
    return set && set->getLayout() != VK_NULL_HANDLE;
}

} // namespace

VkResult makeComputePipeline(VkDevice device, VkPipelineCache cache, VkShaderModule module, VkPipelineLayout layout,
                             VkPipeline* pipeline)
{
    VkComputePipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = module;
    // The shader is entered at a function named main.
    info.stage.pName = "main";
    info.layout = layout;
    info.basePipelineHandle = VK_NULL_HANDLE;
    info.basePipelineIndex = 0;
    return vkCreateComputePipelines(device, cache, 1, &info, nullptr, pipeline);
}

VkResult makeTextureOperationPipeline(VkDevice device, VkPipelineCache cache, VkShaderModule vertexModule,
                                      VkShaderModule fragmentModule, VkPipelineLayout layout, VkRenderPass renderPass,
                                      bool additiveBlending, VkPipeline* pipeline)
{
    // Vertex stage first, fragment stage second, both entered at main.
    std::array<VkPipelineShaderStageCreateInfo, 2> stages{};
    stages[0] = {};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertexModule;
    stages[0].pName = "main";
    stages[1] = {};
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragmentModule;
    stages[1].pName = "main";

    // One interleaved buffer at binding 0. Location 0 is three floats (12 bytes) at offset 0 and
    // location 1 is two floats (8 bytes) at offset 12, so each vertex takes 12 + 8 = 20 bytes. A
    // mesh laid out any other way is read with the wrong stride.
    VkVertexInputBindingDescription vertexBinding{0, 20, VK_VERTEX_INPUT_RATE_VERTEX};
    std::array<VkVertexInputAttributeDescription, 2> attributes{{
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, 12},
    }};
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &vertexBinding;
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{};

    inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    // Every three vertices form one triangle, with no strip restart.
    inputAssembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    inputAssembly.primitiveRestartEnable = VK_FALSE;

    // Viewport and scissor are set when recording, from the output's size:
    // one compiled pipeline serves outputs of every size.
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.scissorCount = 1;
    std::array<VkDynamicState, 2> dynamicStates{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamicState{};
    dynamicState.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamicState.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamicState.pDynamicStates = dynamicStates.data();

    VkPipelineRasterizationStateCreateInfo rasterization{};

    rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    rasterization.depthClampEnable = VK_FALSE;
    rasterization.rasterizerDiscardEnable = VK_FALSE;
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    // Nothing is culled, so the winding set below does not change which triangles are drawn.
    rasterization.cullMode = VK_CULL_MODE_NONE;
    rasterization.frontFace = VK_FRONT_FACE_CLOCKWISE;
    rasterization.depthBiasEnable = VK_FALSE;
    rasterization.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{};

    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // One sample per pixel: the output is not multisampled.
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    multisample.sampleShadingEnable = VK_FALSE;
    multisample.minSampleShading = 1.0f;
    multisample.alphaToCoverageEnable = VK_FALSE;
    multisample.alphaToOneEnable = VK_FALSE;

    VkPipelineColorBlendAttachmentState blendAttachment{};
    blendAttachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    // Additive blending adds the fragment to what the output holds, for colour and alpha alike. A
    // fragment writing 0.25 over a texel holding 0.5 leaves 0.75. Without blending, each fragment
    // replaces the texel.
    if (additiveBlending) {
        blendAttachment.blendEnable = VK_TRUE;
        blendAttachment.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
        blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
    } else {
        blendAttachment.blendEnable = VK_FALSE;
    }
    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    // Logic ops stay off, so logicOp has no effect.
    blend.logicOpEnable = VK_FALSE;
    blend.logicOp = VK_LOGIC_OP_COPY;
    blend.attachmentCount = 1;
    blend.pAttachments = &blendAttachment;

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pTessellationState = nullptr;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &rasterization;
    info.pMultisampleState = &multisample;
    // No depth or stencil state is baked; the pipeline writes colour only.
    info.pDepthStencilState = nullptr;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamicState;
    info.layout = layout;
    info.renderPass = renderPass;
    info.subpass = 0;
    info.basePipelineHandle = VK_NULL_HANDLE;
    info.basePipelineIndex = -1;
    return vkCreateGraphicsPipelines(device, cache, 1, &info, nullptr, pipeline);
}

// Always leaves a PipelineVK, usable or not. A missing module is reported as a popup and skips
// compilation; a set without a layout skips it without a further message.
PipelineVK::PipelineVK(const ComputeOperationInstructions& instructions, std::shared_ptr<DescriptorSetVK> set)
    : descriptorSet(std::move(set))
{
    const char* title = "createComputePipeline()";
    VkShaderModule module = moduleOf(instructions.computeShader);
    if (module == VK_NULL_HANDLE)
        sendMessage(ErrorPopup, title, "Could not load shader module!");

    if (module != VK_NULL_HANDLE && hasLayout(descriptorSet)) {
        // Push constant size is in the key because it changes the layout: the same shader and
        // bindings with different push constant sizes compile separately.
        const std::string key = compiledComputeKey(idOf(instructions.computeShader), descriptorSet->getLayoutKey(),
                                                   instructions.pushConstantDataSize);
        compiled = findCompiledPipeline(key);
        if (!compiled) {
            // The range starts at offset 0 and covers the whole block. It is passed only when the
            // size is nonzero, since Vulkan does not allow a zero-size range.
            VkPushConstantRange pushConstants{VK_SHADER_STAGE_COMPUTE_BIT, 0, instructions.pushConstantDataSize};
            compiled = std::make_shared<CompiledPipelineVK>(
                descriptorSet->getBindings(), instructions.pushConstantDataSize != 0 ? &pushConstants : nullptr,
                Error, title);
            // The layout can fail; then no pipeline is attempted.
            if (compiled->getLayout() != VK_NULL_HANDLE) {
                VkPipeline pipeline = VK_NULL_HANDLE;
                VkResult result =
                    makeComputePipeline(getDevice(), getPipelineCache(), module, compiled->getLayout(), &pipeline);
                if (result != VK_SUCCESS)
                    sendMessage(ErrorPopup, title,
                                "Could not create compute pipeline! Error code: " + vulkanResultName(result));
                else
                    compiled->adopt(pipeline);
            }
            // The entry is kept even when its layout or pipeline failed, so later operations with
            // the same key find it and do not compile again.
            keepCompiledPipeline(key, compiled);
        }
    }
    // Logged for every operation, whether the pipeline was found, compiled or not made.
    sendMessage(Debug, "PipelineVK", "Created compute pipeline. Operation: " + instructions.name);
}

PipelineVK::PipelineVK(const TextureOperationInstructions& instructions, std::shared_ptr<DescriptorSetVK> set)
    : descriptorSet(std::move(set))
{
    const char* title = "createTextureOperationPipeline()";
    // The shared output when set, else the pre-init pointer. It may be null, which leaves no
    // render pass.
    TextureVK* output = instructions.getOutput();

    VkShaderModule vertexModule = moduleOf(instructions.vertexShader);
    VkShaderModule fragmentModule = moduleOf(instructions.fragmentShader);
    // The render pass follows the output's format, which is why the format is also in the key.
    VkRenderPass renderPass = output ? getRenderPassForFormat(output->getFormat()) : VK_NULL_HANDLE;
    if (vertexModule == VK_NULL_HANDLE || fragmentModule == VK_NULL_HANDLE)
        sendMessage(ErrorPopup, title, "Could not load shader module!");
    else if (renderPass == VK_NULL_HANDLE)
        sendMessage(ErrorPopup, title,
                    "No render pass for output format: " +
                        std::to_string(output ? static_cast<int>(output->getFormat()) : 0));

    // Compiles only when both modules and the render pass exist and the set has a layout;
    // otherwise compiled stays null.
    if (vertexModule != VK_NULL_HANDLE && fragmentModule != VK_NULL_HANDLE && renderPass != VK_NULL_HANDLE &&
        hasLayout(descriptorSet)) {
        // Every value baked into the pipeline is in the key: both shader ids, the binding layout,
        // the output format that picks the render pass, and the blend switch. Viewport and scissor
        // are dynamic, so output size is not part of it.
        const std::string key =
            compiledGraphicsKey(idOf(instructions.vertexShader), idOf(instructions.fragmentShader),
                                descriptorSet->getLayoutKey(), output->getFormat(), instructions.additiveBlending);
        compiled = findCompiledPipeline(key);
        if (!compiled) {
            // No push constants here, and ErrorPopup is passed where the compute path passes
            // Error.
            compiled = std::make_shared<CompiledPipelineVK>(descriptorSet->getBindings(), nullptr, ErrorPopup, title);
            if (compiled->getLayout() != VK_NULL_HANDLE) {
                VkPipeline pipeline = VK_NULL_HANDLE;
                VkResult result =
                    makeTextureOperationPipeline(getDevice(), getPipelineCache(), vertexModule, fragmentModule,
                                                 compiled->getLayout(), renderPass, instructions.additiveBlending,
                                                 &pipeline);
                if (result != VK_SUCCESS)
                    sendMessage(ErrorPopup, title,
                                "Could not create graphics pipeline! Error code: " + vulkanResultName(result));
                else
                    compiled->adopt(pipeline);
            }
            // Kept even on failure, as in the compute constructor.
            keepCompiledPipeline(key, compiled);
        }
    }
    sendMessage(Debug, "PipelineVK", "Created texture operation pipeline. Operation: " + instructions.name);
}

PipelineVK::~PipelineVK()
{
    sendMessage(Debug, "PipelineVK", "Destroyed pipeline");
    // The explicit resets release the compiled pipeline before the descriptor set. Left to member
    // destruction, descriptorSet, declared last, would go first.
    compiled.reset();
    descriptorSet.reset();
}

VkPipeline PipelineVK::getPipeline() const
{
    // A null compiled, from a missing shader, render pass or layout, gives VK_NULL_HANDLE.
    return compiled ? compiled->getPipeline() : VK_NULL_HANDLE;
}

VkPipelineLayout PipelineVK::getPipelineLayout() const
{
    return compiled ? compiled->getLayout() : VK_NULL_HANDLE;
}

std::shared_ptr<PipelineVK> createComputePipeline(const ComputeOperationInstructions& instructions,
                                                  std::shared_ptr<DescriptorSetVK> descriptorSet)
{
    // The set is moved into the pipeline, which holds it from then on.
    return std::make_shared<PipelineVK>(instructions, std::move(descriptorSet));
}

std::shared_ptr<PipelineVK> createTextureOperationPipeline(const TextureOperationInstructions& instructions,
                                                           std::shared_ptr<DescriptorSetVK> descriptorSet)
{
    return std::make_shared<PipelineVK>(instructions, std::move(descriptorSet));
}
