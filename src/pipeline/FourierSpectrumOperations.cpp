/*
 * Wraps five spectrum operations as full-screen draws or compute dispatches. Each packs parameter
 * values or texture sizes into a small uniform struct, whose byte size a static_assert pins. Each
 * picks the shader build from the output's format, submits through executeTextureOperation or
 * executeComputeShader, and returns that call's result. The two compute operations first require
 * every present spectrum to be 32-bit float and return false without submitting if one is not. The
 * draws read pipelineParameterManager at call time, so they use whatever values were set last.
 */
#include "pipeline/FourierSpectrumOperations.h"

#include <cstdint>
#include <initializer_list>

#include <glm/vec4.hpp>

#include "core/Messages.h"
#include "gpu/ComputeOperations.h"
#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FormatVariants.h"

#include "shaders/EmbeddedShaders.h"

namespace {

// A null texture counts as 32-bit float, so the build choice still succeeds and the null reaches
// the instructions unchanged.
VkFormat formatOf(const std::shared_ptr<TextureVK>& texture)
{
    return texture ? texture->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
}

// Chooses the half-float fragment build only for an R16G16B16A16_SFLOAT output. Uniforms go by
// pointer and size, and each caller keeps its struct on its stack for the whole call.
bool drawSpectrumOperation(const char* name, std::vector<std::shared_ptr<TextureVK>> inputs,
                           std::shared_ptr<TextureVK> output, const std::shared_ptr<MeshVK>& mesh,
                           const EmbeddedResource& halfShader, const EmbeddedResource& floatShader,
                           const void* uniforms, uint32_t uniformSize)
{
    TextureOperationInstructions instructions;
    const EmbeddedResource& fragmentShader = targetVariant(formatOf(output), halfShader, floatShader);
    fillFullScreenDraw(instructions, name, std::move(inputs), std::move(output), fragmentShader);
    // Set after fillFullScreenDraw, so this mesh is the one drawn whatever that call filled in;
    // manipulateKernel relies on this for its quadrant-swap mesh.
    instructions.mesh = mesh;
    instructions.fragmentUniformData = uniforms;
    instructions.fragmentUniformDataSize = uniformSize;
    return executeTextureOperation(instructions);
}

// Spectra are bound as 32-bit float storage images; another format would not
// match the shaders' declarations.
bool spectraAreFloat(std::initializer_list<const std::shared_ptr<TextureVK>*> spectra, const char* title)
{
    // Null entries are skipped rather than refused, so only present textures have to be
    // R32G32B32A32_SFLOAT. The first mismatch reports once and stops the loop.
    for (const auto* texture : spectra) {
        if (*texture && (*texture)->getFormat() != VK_FORMAT_R32G32B32A32_SFLOAT) {
            sendMessage(Error, title,
                        "Spectrum textures must be in R32G32B32A32_SFLOAT format; the operation is skipped.");
            return false;
        }
    }
    return true;
}

} // namespace

struct PowerSpectrumUniforms {
    int32_t width;
};
// The static_asserts keep each struct at the byte size its shader's uniform block reads. A new
// field changes that size and must be matched in the shader.
static_assert(sizeof(PowerSpectrumUniforms) == 4);

bool complexToPowerSpectrum(std::shared_ptr<TextureVK> real, std::shared_ptr<TextureVK> imaginary,
                            std::shared_ptr<TextureVK> output)
{
    // An output in R8G8B8A8_UNORM, for example, yields null here, and the function returns false
    // after storageVariant's report.
    const EmbeddedResource* shader = storageVariant(formatOf(output), shaders::complexToPowerCompHalf,
                                                    shaders::complexToPowerCompFloat, "complexToPowerSpectrum()");
    if (!shader || !spectraAreFloat({&real, &imaginary}, "complexToPowerSpectrum()"))
        return false;
    // The shader receives the spectrum width, or 0 when real is missing.
    PowerSpectrumUniforms uniforms{real ? static_cast<int32_t>(real->getWidth()) : 0};

    // A missing texture is refused before the group counts are read.
    const int groupsX = real ? static_cast<int>(real->getWidth() / 2) : 0;
    // One group per two columns and per row: a 512 x 512 spectrum dispatches 256 x 512 groups.
    const int groupsY = real ? static_cast<int>(real->getHeight()) : 0;
    ComputeOperationInstructions instructions;
    // The bindings are real, imaginary, output, in that order.
    fillComputeDispatch(instructions, "Complex to Power Spectrum", {real, imaginary, output}, *shader, uniforms,
                        groupsX, groupsY);
    return executeComputeShader(instructions);
}

struct SmoothingUniforms {
    float strength;
    int32_t iterations;
    float gamma;
};
static_assert(sizeof(SmoothingUniforms) == 12);

bool smoothPowerSpectrum(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output)
{
    // The parameter groups are dereferenced without a check, so the manager must be populated
    // before this runs.
    const auto& processing = *pipelineParameterManager->flareGeneration->processing;
    // Smoothing steps go as an integer beside two floats, filling the 12-byte layout.
    SmoothingUniforms uniforms{processing.flareSmoothingAmount->value, processing.flareSmoothingSteps->value,
                               processing.flareGamma->value};
    return drawSpectrumOperation("Smooth Power Spectrum", {std::move(input)}, std::move(output),
                                 getMeshSet().simpleSquare, shaders::smoothPowerSpectrumFragHalf,
                                 shaders::smoothPowerSpectrumFragFloat, &uniforms, sizeof(uniforms));
}

struct ColoringUniforms {
    float flarePrimaryColor[4];
    float iterations;
    float colorAmount;
};
static_assert(sizeof(ColoringUniforms) == 24);

bool colorPowerSpectrum(std::shared_ptr<TextureVK> spectrum, std::shared_ptr<TextureVK> palette,
                        std::shared_ptr<TextureVK> output)
{
    const auto& coloring = *pipelineParameterManager->flareGeneration->coloring;
    const glm::vec4 primary = coloring.flarePrimaryColor->value.toVec4();
    // The four colour channels are unpacked into plain floats. Diffraction steps are converted to
    // float here, unlike the integer steps of smoothing.
    ColoringUniforms uniforms{{primary.r, primary.g, primary.b, primary.a},
                              static_cast<float>(coloring.flareDiffractionSteps->value),
                              coloring.flareDiffractionAmount->value};
    return drawSpectrumOperation("Color Power Spectrum", {std::move(spectrum), std::move(palette)},
                                 std::move(output), getMeshSet().simpleSquare, shaders::colorPowerSpectrumFragHalf,
                                 shaders::colorPowerSpectrumFragFloat, &uniforms, sizeof(uniforms));
}

struct KernelUniforms {
    float aspectRatio;
    float kernelSizeX;
    float kernelSizeY;
    float brightnessFactor;
};
static_assert(sizeof(KernelUniforms) == 16);

bool manipulateKernel(std::shared_ptr<TextureVK> kernel, std::shared_ptr<TextureVK> output, float kernelSizeX,
                      float kernelSizeY, float brightnessFactor)
{
    // A missing kernel sends an aspect ratio of 1.
    KernelUniforms uniforms{kernel ? kernel->getAspectRatio() : 1.0f, kernelSizeX, kernelSizeY, brightnessFactor};
    return drawSpectrumOperation("Manipulate Kernel", {std::move(kernel)}, std::move(output),
                                 getMeshSet().quadrantSwapSquare, shaders::manipulateKernelFragHalf,
                                 shaders::manipulateKernelFragFloat, &uniforms, sizeof(uniforms));
}

struct MultiplyUniforms {
    int32_t channels;
};
static_assert(sizeof(MultiplyUniforms) == 4);

bool multiplySpectrums(std::shared_ptr<TextureVK> baseReal, std::shared_ptr<TextureVK> kernelReal,
                       std::shared_ptr<TextureVK> baseImaginary, std::shared_ptr<TextureVK> kernelImaginary,
                       int channels)
{
    if (!spectraAreFloat({&baseReal, &kernelReal, &baseImaginary, &kernelImaginary}, "multiplySpectrums()"))
        return false;
    // The channel count is passed unchecked; 1 multiplies red alone, and any other value
    // multiplies all four channels.
    MultiplyUniforms uniforms{channels};
    // Rounded up: the shader skips the invocations past the image. A missing
    // texture is refused before the group counts are read.
    const int groupsX = baseReal ? static_cast<int>((baseReal->getWidth() + 31) / 32) : 0;
    // Rounded up to whole groups of 32: a 1000 x 600 spectrum gives 32 x 19 groups, covering 1024
    // x 608.
    const int groupsY = baseReal ? static_cast<int>((baseReal->getHeight() + 31) / 32) : 0;
    ComputeOperationInstructions instructions;
    // Only the four spectra are bound; the product is written over the two base textures, so they
    // are both inputs and outputs.
    fillComputeDispatch(instructions, "Multiply Spectrums", {baseReal, kernelReal, baseImaginary, kernelImaginary},
                        shaders::multiplySpectrumsComp, uniforms, groupsX, groupsY);
    return executeComputeShader(instructions);
}
