/*
 * Runs texture operations. executeTextureOperation checks the record and its mesh, takes the
 * descriptor set, pipeline and framebuffer from the caches, hands the operation to shader warm-up
 * when that is on, then records it with recordTextureOperation into a new command buffer and
 * submits it to the graphics queue without a fence. The command buffer is given every texture and
 * Vulkan object the recording names, to hold until it is freed, so the caller may drop them while
 * the work is still queued. The copy and gamma helpers fill a record with the square mesh, the
 * pass-through vertex shader and a fragment shader, and then take the same path.
 */
#include "gpu/TextureOperations.h"

#include "core/Messages.h"
#include "gpu/BufferVK.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/DescriptorSetVK.h"
#include "gpu/FramebufferVK.h"
#include "gpu/MeshSet.h"
#include "gpu/MeshVK.h"
#include "gpu/OperationBarrier.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationObserver.h"
#include "gpu/OperationRefusal.h"
#include "gpu/PipelineVK.h"
#include "gpu/ShaderWarmUp.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"

#include "shaders/EmbeddedShaders.h"

namespace {

// A mesh can be drawn only with at least one index and with both buffers present, created and not
// failed; a null buffer pointer counts as unusable.
bool meshUsable(const MeshVK& mesh)
{
    auto usable = [](const std::shared_ptr<BufferVK>& buffer) {
        return buffer && buffer->getBuffer() != VK_NULL_HANDLE && !buffer->isFailed();
    };
    return mesh.getIndexCount() > 0 && usable(mesh.getVertexBuffer()) && usable(mesh.getIndexBuffer());
}

} // namespace

bool executeTextureOperation(TextureOperationInstructions& instructions)
{
    const char* title = "executeTextureOperation()";
    // An invalid record is refused without a message from this function.
    if (!instructions.isValid())
        return false;
    if (!meshUsable(*instructions.mesh)) {
        reportSkippedOperation(ErrorPopup, title, instructions.name, "the mesh has no geometry");
        return false;
    }

    // The pipeline is requested with the descriptor set, so the set has to be fetched first.
    auto descriptorSet = getDescriptorSet(instructions);
    auto pipeline = getPipeline(instructions, descriptorSet);
    auto framebuffer = getFramebuffer(instructions);
    // A cache that could not make room hands out nothing, and an object whose
    // creation failed holds null handles; both have been reported already,
    // and Vulkan must not see them.
    if (!descriptorSet || !descriptorSet->isUsable()) {
        reportSkippedOperation(ErrorPopup, title, instructions.name, "no usable descriptor set");
        return false;
    }
    if (!pipeline || !pipeline->isUsable()) {
        reportSkippedOperation(ErrorPopup, title, instructions.name, "no usable pipeline");
        return false;
    }
    if (!framebuffer || framebuffer->getFramebuffer() == VK_NULL_HANDLE) {
        reportSkippedOperation(ErrorPopup, title, instructions.name, "no usable framebuffer");
        return false;
    }

    // The operation is described only after every object has passed the checks, and before the
    // submit, so that the workers can compile while the queue is still busy with earlier work.
    if (shaderWarmUpEnabled())
        warmUpShaders(describeWarmUp(instructions, *descriptorSet));

    auto commandBuffer = std::make_shared<CommandBufferVK>(getGraphicsCommandPool());
    if (commandBuffer->getCommandBuffer() == VK_NULL_HANDLE)
        return false; // reported by the command buffer
    commandBuffer->keepAlive();
    // The submit below does not wait, so each object the recording uses is handed to the command
    // buffer.
    for (const auto& texture : instructions.inputTextures)
        commandBuffer->holdUntilFreed(texture);
    commandBuffer->holdUntilFreed(instructions.outputTexture);
    commandBuffer->holdUntilFreed(descriptorSet);
    commandBuffer->holdUntilFreed(pipeline);
    commandBuffer->holdUntilFreed(framebuffer);
    recordTextureOperation(commandBuffer, instructions, descriptorSet, pipeline, framebuffer);

    // When compute has its own queue, waiting for it to go idle keeps this draw from reading
    // textures that compute work is still writing. A failed wait is only reported, and the draw is
    // still submitted.
    if (!useGraphicsQueueForCompute()) {
        VkResult result = vkQueueWaitIdle(getComputeQueue());
        if (result != VK_SUCCESS)
            sendMessage(ErrorPopup, title,
                        "Failed to wait for compute queue to idle. Error code: " + vulkanResultName(result));
    }

    VkCommandBuffer handle = commandBuffer->getCommandBuffer();
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &handle;
    // No fence is given, so a success here means the work was queued, not that it has run.
    VkResult result = vkQueueSubmit(getGraphicsQueue(), 1, &submit, VK_NULL_HANDLE);
    if (result != VK_SUCCESS) {
        sendMessage(ErrorPopup, title, "Failed to submit draw command buffer. Error code: " + vulkanResultName(result));
        return false;
    }
    // The observer hook runs only for operations that were actually submitted.
    observeOperation(instructions);
    return true;
}

void recordTextureOperation(std::shared_ptr<CommandBufferVK> commandBuffer,
                            const TextureOperationInstructions& instructions,
                            const std::shared_ptr<DescriptorSetVK>& descriptorSet,
                            const std::shared_ptr<PipelineVK>& pipeline,
                            const std::shared_ptr<FramebufferVK>& framebuffer)
{
    TextureVK* output = instructions.getOutput();
    // The render area, the clear rectangle, the viewport and the scissor all take the output's
    // size.
    const uint32_t width = output->getWidth();
    const uint32_t height = output->getHeight();

    VkCommandBuffer cb = commandBuffer->begin();
    // This barrier is recorded before the render pass begins, because the pass must not contain
    // it. It orders earlier queued work on the textures before this draw.
    recordOperationBarrier(cb);

    VkClearValue clearValue{};
    // Opaque black. It is the render pass's clear value and is also reused by the explicit clear
    // below.
    clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = getRenderPassForFormat(output->getFormat());
    pass.framebuffer = framebuffer->getFramebuffer();
    pass.renderArea = {{0, 0}, {width, height}};
    pass.clearValueCount = 1;
    pass.pClearValues = &clearValue;
    vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);

    // The clear is done inside the pass, before the draw, and covers the whole attachment, so the
    // mesh is drawn onto black instead of onto the output's earlier contents.
    if (instructions.clearOutput) {
        VkClearAttachment attachment{};
        attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        attachment.colorAttachment = 0;
        attachment.clearValue = clearValue;
        VkClearRect rect{};
        rect.rect = {{0, 0}, {width, height}};
        rect.baseArrayLayer = 0;
        rect.layerCount = 1;
        vkCmdClearAttachments(cb, 1, &attachment, 1, &rect);
    }

    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->getPipeline());
    // The compiled pipeline is shared by outputs of every size.
    VkViewport viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetViewport(cb, 0, 1, &viewport);
    vkCmdSetScissor(cb, 0, 1, &scissor);
    VkDescriptorSet set = descriptorSet->getDescriptorSet();
    // The set holds the uniform blocks at bindings 0 and 1 and the sampled inputs from binding 2
    // on, as the header describes.
    vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->getPipelineLayout(), 0, 1, &set, 0,
                            nullptr);

    const MeshVK& mesh = *instructions.mesh;
    VkBuffer vertexBuffer = mesh.getVertexBuffer()->getBuffer();
    VkDeviceSize offset = 0;
    vkCmdBindVertexBuffers(cb, 0, 1, &vertexBuffer, &offset);
    // Indices are read as 32-bit values from offset 0.
    vkCmdBindIndexBuffer(cb, mesh.getIndexBuffer()->getBuffer(), 0, VK_INDEX_TYPE_UINT32);
    // One instance, starting at the first index with no vertex offset.
    vkCmdDrawIndexed(cb, mesh.getIndexCount(), 1, 0, 0, 0);
    vkCmdEndRenderPass(cb);

    // A single-level output has no chain to build. Otherwise the blits are recorded into this same
    // command buffer, so they run with the draw in a single submit.
    if (output->getMipLevels() > 1) {
        // The chain is read from level 0 by blits: the draw must have landed.
        recordOperationBarrier(cb);
        output->buildMipmaps(cb);
    }
    commandBuffer->end();
}

namespace {

// Layout of the gamma shader's fragment uniform block: one float. The assertion holds the size at
// 4 bytes, the amount passed as fragmentUniformDataSize.
struct GammaUniforms {
    float gamma;
};
static_assert(sizeof(GammaUniforms) == 4);

// The copy and the gamma draw, for shared textures or, while a texture is
// constructed, for plain pointers: the record differs only in which fields
// name the textures.
bool runTransfer(TextureOperationInstructions& instructions, const EmbeddedResource& fragmentShader,
                 const GammaUniforms* gamma)
{
    // Every transfer overrides the mesh and both shaders, whatever the record held before.
    instructions.mesh = getMeshSet().simpleSquare;
    instructions.vertexShader = getShaderModule(shaders::passThroughVert);
    instructions.fragmentShader = getShaderModule(fragmentShader);
    // Only the gamma draw sets fragment uniform data; the copy leaves those fields as the new
    // record has them.
    if (gamma) {
        instructions.fragmentUniformData = gamma;
        instructions.fragmentUniformDataSize = sizeof(GammaUniforms);
    }
    return executeTextureOperation(instructions);
}

bool runTransfer(const char* name, std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output,
                 const EmbeddedResource& fragmentShader, const GammaUniforms* gamma)
{
    TextureOperationInstructions instructions;
    instructions.name = name;
    // The shared-pointer overload fills inputTextures and outputTexture; the raw-pointer overload
    // below fills the pre-init fields instead.
    instructions.inputTextures = {std::move(input)};
    instructions.outputTexture = std::move(output);
    return runTransfer(instructions, fragmentShader, gamma);
}

bool runTransfer(const char* name, TextureVK* input, TextureVK* output, const EmbeddedResource& fragmentShader,
                 const GammaUniforms* gamma)
{
    TextureOperationInstructions instructions;
    instructions.name = name;
    instructions.preInitInputTextures = {input};
    instructions.preInitOutputTexture = output;
    return runTransfer(instructions, fragmentShader, gamma);
}

} // namespace

bool copyTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output)
{
    return runTransfer("Copy Texture", std::move(input), std::move(output), shaders::copyFrag, nullptr);
}

bool applyGamma(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float gamma)
{
    // The uniforms live on this frame and stay valid for the whole runTransfer call that reads
    // them.
    const GammaUniforms uniforms{gamma};
    return runTransfer("Apply Gamma", std::move(input), std::move(output), shaders::gammaFrag, &uniforms);
}

bool copyTexturePreInit(TextureVK* input, TextureVK* output)
{
    return runTransfer("Copy Texture Pre Init", input, output, shaders::copyFrag, nullptr);
}

bool applyGammaPreInit(TextureVK* input, TextureVK* output, float gamma)
{
    // Same as applyGamma, but the textures are named through the pre-init fields, so no shared
    // pointer to them is needed.
    const GammaUniforms uniforms{gamma};
    return runTransfer("Apply Gamma Pre Init", input, output, shaders::gammaFrag, &uniforms);
}
