#pragma once
// On a CPU device the driver compiles a pipeline's shaders when the first
// dispatch or draw with it runs, on the device's one queue thread: a first
// render waits for every compilation, one after another. What the driver
// compiles goes to its disk cache, which every device of the process reads.
// So while the queue works through the operations already submitted,
// devices of their own on worker threads run each newly seen pipeline once,
// with the same shaders, layout, uniform values, formats, sizes and sampler
// state, and the queue finds the shaders compiled when it gets there.
// Devices that compile at pipeline creation gain nothing and are left alone.

#include <cstdint>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

#include "gpu/EmbeddedResource.h"

class ComputeOperationInstructions;
class TextureOperationInstructions;
class DescriptorSetVK;

// A texture bound to the operation, as far as the compiled code depends on
// it: a storage image of a compute operation or a sampled input of a draw.
struct WarmUpImage {
    uint32_t binding = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t levels = 1;
    VkSamplerCreateInfo sampler{};
};

// One operation's pipeline and bound state, with copies of the values its
// shaders read from uniforms (they can steer loops).
struct WarmUpOperation {
    bool graphics = false;
    EmbeddedResource computeShader;
    EmbeddedResource vertexShader;
    EmbeddedResource fragmentShader;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<WarmUpImage> images;
    // Uniform data by binding (0, and 1 for draws); empty leaves it unbound.
    std::vector<uint8_t> uniforms[2];
    std::vector<uint8_t> pushConstants;
    VkDeviceSize storageBufferSize = 0;
    VkFormat outputFormat = VK_FORMAT_UNDEFINED;
    uint32_t outputWidth = 1;
    uint32_t outputHeight = 1;
    bool additiveBlending = false;

    // Equal for operations that compile to the same driver code.
    std::string key() const;
};

WarmUpOperation describeWarmUp(const ComputeOperationInstructions& instructions, const DescriptorSetVK& set);
WarmUpOperation describeWarmUp(const TextureOperationInstructions& instructions, const DescriptorSetVK& set);

// Whether operations are handed to the workers: on CPU devices, unless
// GLIMMERDROME_SHADER_WARM_UP is "0".
bool shaderWarmUpEnabled();
// Hands an operation to the workers unless an equal one was handed before
// in this process. The workers start with the first one.
void warmUpShaders(WarmUpOperation operation);
// Waits for the running jobs, drops the waiting ones and lets the workers
// and their devices go. Warm-up starts again with the next operation. A
// worker whose job is not done within graphicsEndBound is reported and left.
void stopShaderWarmUp();
// The same for good, as the engine ends: no operation is handed over after
// it. False when a worker's job was not done within graphicsEndBound; that
// worker is left running with its device.
bool endShaderWarmUp();

// For tests and benchmarks: operations run by the workers so far, and those
// that failed on the way (the main device compiles them itself).
int shaderWarmUpsDone();
int shaderWarmUpsFailed();
// Blocks until no job waits or runs.
void waitForShaderWarmUp();
