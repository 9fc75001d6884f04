/*
 * Records memory barriers into command buffers: one between operations, which a test can switch
 * off through the flag here, and one after transfer set-up work, which ignores the flag.
 */
#include "gpu/OperationBarrier.h"

namespace {
// Shared by every caller in the process and read at each recording, so a change affects later
// recordings only.
bool barriersEnabled = true;
}

void recordOperationBarrier(VkCommandBuffer commandBuffer)
{
    if (!barriersEnabled)
        return;
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

void recordTransferWritesBarrier(VkCommandBuffer commandBuffer)
{
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

void setOperationBarriersEnabled(bool enabled) { barriersEnabled = enabled; }

bool operationBarriersEnabled() { return barriersEnabled; }
