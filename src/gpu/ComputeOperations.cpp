/*
 * Runs one compute operation and refuses and reports the record when its descriptor set or
 * pipeline is unusable. Otherwise it records optional clears and the dispatch into a fresh command
 * buffer. That buffer goes to the graphics queue when that queue also serves compute, else to the
 * compute queue. The buffer is parked on the keep-alive list and holds the textures, storage
 * buffer, set and pipeline until it is freed, so the record's own references may go right after
 * the call.
 */
#include "gpu/ComputeOperations.h"

#include "core/Messages.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/DescriptorSetVK.h"
#include "gpu/OperationBarrier.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationObserver.h"
#include "gpu/OperationRefusal.h"
#include "gpu/PipelineVK.h"
#include "gpu/ShaderWarmUp.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"

bool executeComputeShader(ComputeOperationInstructions& instructions)
{
    const char* title = "executeComputeShader()";
    if (!instructions.isValid())
        return false;

    // The pipeline lookup takes the descriptor set as an argument, so the set has to be obtained
    // first.
    auto descriptorSet = getDescriptorSet(instructions);
    auto pipeline = getPipeline(instructions, descriptorSet);
    // Null handles from failed creations have been reported where they
    // happened; Vulkan must not see them.
    if (!descriptorSet || !descriptorSet->isUsable()) {
        reportSkippedOperation(Error, title, instructions.name, "no usable descriptor set");
        return false;
    }
    if (!pipeline || !pipeline->isUsable()) {
        reportSkippedOperation(Error, title, instructions.name, "no usable pipeline");
        return false;
    }

    if (shaderWarmUpEnabled())
        warmUpShaders(describeWarmUp(instructions, *descriptorSet));

    const bool sharedQueue = useGraphicsQueueForCompute();
    auto commandBuffer =
        std::make_shared<CommandBufferVK>(sharedQueue ? getGraphicsCommandPool() : getComputeCommandPool());
    if (commandBuffer->getCommandBuffer() == VK_NULL_HANDLE)
        return false; // reported by the command buffer
    // Parked before recording, so even a buffer whose submission fails is released by the same
    // idle wait as the others.
    commandBuffer->keepAlive();
    for (const auto& texture : instructions.textures)
        commandBuffer->holdUntilFreed(texture);
    for (const auto& texture : instructions.texturesToClear)
        commandBuffer->holdUntilFreed(texture);
    commandBuffer->holdUntilFreed(instructions.storageBuffer);
    commandBuffer->holdUntilFreed(descriptorSet);
    commandBuffer->holdUntilFreed(pipeline);
    recordComputeOperation(commandBuffer, instructions, descriptorSet, pipeline);

    // With separate queues the graphics queue is drained first, so the dispatch cannot start
    // before work submitted there earlier has finished, such as an operation that wrote one of
    // these textures.
    if (!sharedQueue) {
        VkResult result = vkQueueWaitIdle(getGraphicsQueue());
        if (result != VK_SUCCESS)
            sendMessage(Error, title, "Failed to wait for graphics queue to idle. Error code: " + vulkanResultName(result));
    }

    VkCommandBuffer handle = commandBuffer->getCommandBuffer();
    VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &handle;
    VkResult result = vkQueueSubmit(sharedQueue ? getGraphicsQueue() : getComputeQueue(), 1, &submit, VK_NULL_HANDLE);
    const bool submitted = result == VK_SUCCESS;
    if (!submitted)
        sendMessage(Error, title,
                    "Failed to submit compute command buffer to queue. Error code: " + vulkanResultName(result));

    // With a storage buffer on a separate compute queue the call returns only after that queue has
    // drained; on the shared queue it returns right after the submission.
    if (instructions.storageBuffer && !sharedQueue) {
        result = vkQueueWaitIdle(getComputeQueue());
        if (result != VK_SUCCESS)
            sendMessage(Error, title, "Failed to wait for compute queue to idle. Error code: " + vulkanResultName(result));
    }
    if (submitted)
        observeOperation(instructions);
    return submitted;
}

void recordComputeOperation(std::shared_ptr<CommandBufferVK> commandBuffer,
                            const ComputeOperationInstructions& instructions,
                            const std::shared_ptr<DescriptorSetVK>& descriptorSet,
                            const std::shared_ptr<PipelineVK>& pipeline)
{
    VkCommandBuffer cb = commandBuffer->begin();
    // The leading barrier comes before every command of this buffer, the clears included.
    recordOperationBarrier(cb);

    // Cleared images are set to opaque black in mip level 0 and array layer 0, in the layout the
    // texture's descriptor info reports.
    if (!instructions.texturesToClear.empty()) {
        VkClearColorValue black{{0.0f, 0.0f, 0.0f, 1.0f}};
        VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        for (const auto& texture : instructions.texturesToClear)
            vkCmdClearColorImage(cb, texture->getImage(), texture->getDescriptorImageInfo()->imageLayout, &black, 1,
                                 &range);
        // The dispatch reads what the clears wrote.
        recordOperationBarrier(cb);
    }

    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->getPipeline());
    VkDescriptorSet set = descriptorSet->getDescriptorSet();
    // Set 0 matches the shader convention; no dynamic offsets are passed.
    vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->getPipelineLayout(), 0, 1, &set, 0, nullptr);
    // A push of zero bytes is not valid Vulkan; such a record pushes nothing.
    if (instructions.pushConstantData && instructions.pushConstantDataSize > 0)
        vkCmdPushConstants(cb, pipeline->getPipelineLayout(), VK_SHADER_STAGE_COMPUTE_BIT, 0,
                           instructions.pushConstantDataSize, instructions.pushConstantData);
    // The dispatch runs groupCountX × groupCountY × groupCountZ workgroups; for example, counts of
    // 8, 8 and 1 give 64.
    vkCmdDispatch(cb, static_cast<uint32_t>(instructions.groupCountX), static_cast<uint32_t>(instructions.groupCountY),
                  static_cast<uint32_t>(instructions.groupCountZ));
    commandBuffer->end();
}
