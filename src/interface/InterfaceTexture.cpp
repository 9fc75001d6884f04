/*
 * Lets Dear ImGui draw any Vulkan image view, not just the font atlas. createInterfaceTexture
 * writes the image into a combined image sampler descriptor set and hands out that set's handle as
 * the texture id. Each time draw data is recorded, every non-font draw command is given a
 * zero-element callback command before it, which binds the pipeline built here and its descriptor
 * set. A reset command closes each run of such draws so the packaged back end restores its own
 * state. All of this shares one ImagePipeline, whose command buffer and transform hold only while
 * renderInterfaceDrawData runs. setupInterfaceTextures must run before any texture is created.
 */
#include "interface/InterfaceTexture.h"

#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceWindow.h"
#include "shaders/InterfaceShaders.h"

#include <imgui_impl_vulkan.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

// Push constant for the vertex shader that maps pixel positions to clip space;
// renderInterfaceDrawData fills it from the display rectangle.
struct Transform {
    float scale[2];
    float translate[2];
};
// Keeps the block at exactly the four floats that the push constant range, sized with
// sizeof(Transform), declares.
static_assert(sizeof(Transform) == 16);

// Vulkan objects for image draws. The pool is borrowed from the window set-up; the layouts and
// pipeline are created by createPipeline.
struct ImagePipeline {
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // Valid only while renderInterfaceDrawData records.
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    Transform transform{};
    // Number of image binds recorded by the current or last renderInterfaceDrawData, reset when
    // each one starts.
    int imageDraws = 0;
};

ImagePipeline& imagePipeline()
{
    // Heap-allocated and never deleted, so releases made while globals are being destroyed still
    // find it.
    static auto& p = *new ImagePipeline;
    return p;
}

void reportFailure(const std::string& text, VkResult result)
{
    sendMessage(ErrorPopup, "Vulkan", text + vulkanResultName(result));
}

// Returns VK_NULL_HANDLE after reporting when the driver rejects the SPIR-V; the size is in bytes.
VkShaderModule createModule(const uint32_t* code, size_t bytes)
{
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = bytes;
    info.pCode = code;
    VkShaderModule module = VK_NULL_HANDLE;
    VkResult result = vkCreateShaderModule(getDevice(), &info, nullptr, &module);
    if (result != VK_SUCCESS)
        reportFailure("Unable to create the interface image shader! Error code: ", result);
    return module;
}

// Creates the set layout, then the pipeline layout, then the pipeline. A failed step reports and
// stops, leaving the later handles null. A null pipeline makes renderInterfaceDrawData leave draw
// lists unbracketed, and a null set layout makes createInterfaceTexture return nullptr.
void createPipeline(VkRenderPass renderPass)
{
    ImagePipeline& p = imagePipeline();
    VkDevice device = getDevice();

    VkDescriptorSetLayoutBinding binding{};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = 1;
    setInfo.pBindings = &binding;
    VkResult result = vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &p.setLayout);
    if (result != VK_SUCCESS) {
        reportFailure("Unable to create the interface image descriptor set layout! Error code: ", result);
        return;
    }

    // Only the vertex stage reads the transform; the 16 bytes start at offset 0.
    VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(Transform)};
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &p.setLayout;
    layoutInfo.pushConstantRangeCount = 1;
    layoutInfo.pPushConstantRanges = &range;
    result = vkCreatePipelineLayout(device, &layoutInfo, nullptr, &p.layout);
    if (result != VK_SUCCESS) {
        reportFailure("Unable to create the interface image pipeline layout! Error code: ", result);
        return;
    }

    VkShaderModule vertex = createModule(shaders::InterfaceImageVert.words(), shaders::InterfaceImageVert.size);
    VkShaderModule fragment = createModule(shaders::InterfaceImageFrag.words(), shaders::InterfaceImageFrag.size);
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[0].pName = "main";
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;
    stages[1].pName = "main";

    // Mirrors ImDrawVert, so the vertex and index buffers the back end has already bound feed this
    // pipeline unchanged: pos and uv as two floats each, col as four normalised bytes.
    VkVertexInputBindingDescription vertexBinding{0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
    VkVertexInputAttributeDescription attributes[3] = {
        {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, pos))},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, uv))},
        {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<uint32_t>(offsetof(ImDrawVert, col))},
    };
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &vertexBinding;
    vertexInput.vertexAttributeDescriptionCount = 3;
    vertexInput.pVertexAttributeDescriptions = attributes;

    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;

    // Only the counts are given; because both states are dynamic, the viewport and per-command
    // scissor that the back end sets stay in force after this pipeline is bound.
    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // Interface triangles are drawn whatever their winding.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    // Straight alpha for colour. Alpha accumulates as src + dst·(1−srcA), e.g. 0.5 over an opaque
    // 1.0 gives 0.5 + 0.5 = 1.0.
    VkPipelineColorBlendAttachmentState blendAttachment{};
    blendAttachment.blendEnable = VK_TRUE;
    blendAttachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    blendAttachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
    blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
    blendAttachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT
        | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = 1;
    blend.pAttachments = &blendAttachment;

    // Zero-initialised, so depth test and depth writes are off.
    VkPipelineDepthStencilStateCreateInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;

    VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = p.layout;
    info.renderPass = renderPass;
    info.subpass = 0;
    // The handle is forced null on failure so later code reads it as "no pipeline".
    result = vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &p.pipeline);
    if (result != VK_SUCCESS) {
        p.pipeline = VK_NULL_HANDLE;
        reportFailure("Unable to create the interface image pipeline! Error code: ", result);
    }
    // Modules are only needed while the pipeline is created, so they are destroyed whether or not
    // creation succeeded.
    vkDestroyShaderModule(device, vertex, nullptr);
    vkDestroyShaderModule(device, fragment, nullptr);
}

// The texture id carried in the callback data is the descriptor set made by
// createInterfaceTexture. It is bound at set 0 of this pipeline's layout, and each bind counts one
// image draw.
void bindImageSet(const ImDrawCmd* command)
{
    ImagePipeline& p = imagePipeline();
    auto set = reinterpret_cast<VkDescriptorSet>(command->UserCallbackData);
    vkCmdBindDescriptorSets(p.commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, p.layout, 0, 1, &set, 0, nullptr);
    ++p.imageDraws;
}

// First image of a run: the back end's pipeline is bound at this point, so ours is bound and the
// transform pushed before the set.
void bindImage(const ImDrawList*, const ImDrawCmd* command)
{
    ImagePipeline& p = imagePipeline();
    vkCmdBindPipeline(p.commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipeline);
    vkCmdPushConstants(p.commandBuffer, p.layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(Transform), &p.transform);
    bindImageSet(command);
}

// An image right after another keeps the pipeline and the transform.
void bindNextImage(const ImDrawList*, const ImDrawCmd* command)
{
    bindImageSet(command);
}

// Puts the bind callback before every draw of a texture that is not the font
// atlas, and the reset after the last of each run of such draws.
void bracketImageDraws(ImDrawList* list, ImTextureID fontTexture)
{
    // Swapped with each list it rebuilds, so that frames reuse the buffers.
    static auto& commands = *new ImVector<ImDrawCmd>;
    // Empties the vector but keeps its capacity.
    commands.resize(0);
    bool changed = false;
    bool imageBound = false;
    const auto reset = [&] {
        // Copying the last command keeps its clip rect and offsets; ElemCount 0 means the callback
        // command draws nothing.
        ImDrawCmd command = commands.back();
        command.ElemCount = 0;
        command.UserCallback = ImDrawCallback_ResetRenderState;
        command.UserCallbackData = nullptr;
        commands.push_back(command);
        imageBound = false;
    };
    for (const ImDrawCmd& command : list->CmdBuffer) {
        // Existing callbacks and null textures are not images; a callback interrupts a run, so the
        // reset comes before it.
        bool image = command.UserCallback == nullptr && command.TextureId != nullptr && command.TextureId != fontTexture;
        if (!image) {
            if (imageBound)
                reset();
            commands.push_back(command);
            continue;
        }
        changed = true;
        ImDrawCmd bind = command;
        bind.ElemCount = 0;
        // Within a run the pipeline and transform are already bound, so only the set changes.
        bind.UserCallback = imageBound ? bindNextImage : bindImage;
        bind.UserCallbackData = command.TextureId;
        commands.push_back(bind);
        commands.push_back(command);
        imageBound = true;
    }
    // Closes a run that ends the list, so the next list starts in the back end's state.
    if (imageBound)
        reset();
    if (changed)
        list->CmdBuffer.swap(commands);
}

} // namespace

// Does nothing once a pipeline exists. The pool is kept for every later allocation and free.
void setupInterfaceTextures(VkDescriptorPool pool, VkRenderPass renderPass)
{
    ImagePipeline& p = imagePipeline();
    if (p.pipeline != VK_NULL_HANDLE)
        return;
    p.pool = pool;
    createPipeline(renderPass);
}

// Returns nullptr before set-up, without a pool or view, or when allocation fails; otherwise the
// set is written once and its handle is the id.
ImTextureID createInterfaceTexture(VkImageView view, VkSampler sampler, VkImageLayout layout)
{
    ImagePipeline& p = imagePipeline();
    if (p.setLayout == VK_NULL_HANDLE || p.pool == VK_NULL_HANDLE || view == VK_NULL_HANDLE)
        return nullptr;
    VkDescriptorSetAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    allocate.descriptorPool = p.pool;
    allocate.descriptorSetCount = 1;
    allocate.pSetLayouts = &p.setLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkResult result = vkAllocateDescriptorSets(getDevice(), &allocate, &set);
    if (result != VK_SUCCESS) {
        reportFailure("Unable to allocate an interface texture descriptor set! Error code: ", result);
        return nullptr;
    }
    VkDescriptorImageInfo image{sampler, view, layout};
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(getDevice(), 1, &write, 0, nullptr);
    return reinterpret_cast<ImTextureID>(set);
}

void releaseInterfaceTexture(ImTextureID texture)
{
    ImagePipeline& p = imagePipeline();
    // Textures held by globals outlive the engine's end, after which the
    // device is idle for good and the driver may be going.
    if (texture == nullptr || p.pool == VK_NULL_HANDLE || graphicsEnded())
        return;
    // Every frame's fence is signalled once its commands are done, so waiting
    // on all of them covers every frame that may still read the set.
    ImGui_ImplVulkanH_Window& wd = getUiWindowData();
    // One fence for each swapchain image's frame; all of them are waited on without a timeout.
    std::vector<VkFence> fences;
    for (uint32_t i = 0; i < wd.ImageCount; ++i)
        fences.push_back(wd.Frames[i].Fence);
    if (!fences.empty())
        vkWaitForFences(getDevice(), static_cast<uint32_t>(fences.size()), fences.data(), VK_TRUE, UINT64_MAX);
    auto set = reinterpret_cast<VkDescriptorSet>(texture);
    vkFreeDescriptorSets(getDevice(), p.pool, 1, &set);
}

// With a zero-size display nothing is recorded and the count stays 0. Without a pipeline, the
// lists go to the back end unchanged.
void renderInterfaceDrawData(ImDrawData* drawData, VkCommandBuffer commandBuffer)
{
    ImagePipeline& p = imagePipeline();
    p.imageDraws = 0;
    if (drawData->DisplaySize.x <= 0.0f || drawData->DisplaySize.y <= 0.0f)
        return;
    if (p.pipeline != VK_NULL_HANDLE) {
        ImTextureID font = ImGui::GetIO().Fonts->TexID;
        for (int i = 0; i < drawData->CmdListsCount; ++i)
            bracketImageDraws(drawData->CmdLists[i], font);
    }
    p.commandBuffer = commandBuffer;
    // For a 1280×720 display at (0,0), scale is (0.0015625, 0.00278) and translate is (−1, −1), so
    // pixel (640,360) maps to (0,0). With DisplayPos.x = 100, translate.x is −1.15625, so x = 100
    // maps to −1.
    p.transform.scale[0] = 2.0f / drawData->DisplaySize.x;
    p.transform.scale[1] = 2.0f / drawData->DisplaySize.y;
    p.transform.translate[0] = -1.0f - drawData->DisplayPos.x * p.transform.scale[0];
    p.transform.translate[1] = -1.0f - drawData->DisplayPos.y * p.transform.scale[1];
    // The bind callbacks run inside this call and record into p.commandBuffer; it is cleared
    // afterwards.
    ImGui_ImplVulkan_RenderDrawData(drawData, commandBuffer);
    p.commandBuffer = VK_NULL_HANDLE;
}

// Counts bindImageSet calls, which run only while the back end records, so it counts image draws
// actually recorded.
int lastInterfaceImageDraws()
{
    return imagePipeline().imageDraws;
}

// TextureVK names the id without Dear ImGui's types.
static_assert(std::is_same_v<ImTextureID, void*>);

// Creates the set on first use and stores the release function, so TextureVK can free the set
// without Dear ImGui's types. While creation returns nullptr, each call tries again;
// interfaceDescriptors counts only successful creations.
void* TextureVK::getImGuiTextureId()
{
    if (failed)
        return nullptr;
    if (interfaceTextureId == nullptr) {
        interfaceTextureRelease = releaseInterfaceTexture;
        interfaceTextureId = createInterfaceTexture(descriptorImageInfo.imageView, descriptorImageInfo.sampler,
                                                    descriptorImageInfo.imageLayout);
        if (interfaceTextureId != nullptr)
            ++interfaceDescriptors;
    }
    return interfaceTextureId;
}
