#pragma once
// Execution of texture operations: one mesh drawn into one output texture,
// recorded into a command buffer of its own and submitted to the graphics
// queue without waiting (except in observer mode, gpu/OperationObserver.h).
//
// Shaders of texture operations read descriptor set 0: the vertex uniform
// block at binding 0, the fragment uniform block at binding 1 and the
// sampled inputs from binding 2 on, in the record's order. Vertices are
// position (location 0, vec3) and texture coordinate (location 1, vec2).

#include <memory>

class TextureOperationInstructions;
class TextureVK;
class CommandBufferVK;
class DescriptorSetVK;
class PipelineVK;
class FramebufferVK;

// True when the operation was recorded and submitted; a refused record (or
// one whose Vulkan objects could not be made) leaves the output unchanged.
bool executeTextureOperation(TextureOperationInstructions& instructions);

void recordTextureOperation(std::shared_ptr<CommandBufferVK> commandBuffer,
                            const TextureOperationInstructions& instructions,
                            const std::shared_ptr<DescriptorSetVK>& descriptorSet,
                            const std::shared_ptr<PipelineVK>& pipeline,
                            const std::shared_ptr<FramebufferVK>& framebuffer);

// "Copy Texture": the input drawn over the whole output, at the output's size
// and in its format.
bool copyTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);

// "Apply Gamma": red, green and blue raised to the power gamma; alpha kept.
bool applyGamma(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float gamma);

// The same two operations on plain pointers, so that a texture can run them
// on itself while it is constructed, before any shared pointer to it exists.
bool copyTexturePreInit(TextureVK* input, TextureVK* output);
bool applyGammaPreInit(TextureVK* input, TextureVK* output, float gamma);
