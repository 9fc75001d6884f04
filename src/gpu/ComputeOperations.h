#pragma once
// Execution of compute operations: one dispatch over storage images,
// recorded into a command buffer of its own and submitted without waiting
// (except in observer mode, gpu/OperationObserver.h).
//
// Compute shaders read descriptor set 0: the uniform block at binding 0,
// the storage images from binding 1 on in the record's order, and the
// storage buffer at binding 999. Push constants start at offset 0.

#include <memory>

class ComputeOperationInstructions;
class CommandBufferVK;
class DescriptorSetVK;
class PipelineVK;

// True when the dispatch was recorded and submitted; a refused record leaves
// its textures unchanged.
bool executeComputeShader(ComputeOperationInstructions& instructions);

void recordComputeOperation(std::shared_ptr<CommandBufferVK> commandBuffer,
                            const ComputeOperationInstructions& instructions,
                            const std::shared_ptr<DescriptorSetVK>& descriptorSet,
                            const std::shared_ptr<PipelineVK>& pipeline);
