#pragma once
// Operations are submitted one after another without waiting, so each
// command buffer must order itself after everything submitted before it:
// every earlier write is made visible to every later read and write.

#include <vulkan/vulkan.h>

void recordOperationBarrier(VkCommandBuffer commandBuffer);

// Set-up work queued without a wait (an upload, a clear) ends with this: its
// transfer writes are made visible to everything submitted later. Unlike
// the operation barrier it is never left out.
void recordTransferWritesBarrier(VkCommandBuffer commandBuffer);

// Lets a test record operations without the barrier, to show that the
// synchronisation validation then reports the hazards. On by default.
void setOperationBarriersEnabled(bool enabled);
bool operationBarriersEnabled();
