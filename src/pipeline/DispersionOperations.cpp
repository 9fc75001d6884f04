/*
 * Turns the dispersion and discometry settings into uniform blocks and draws each as a full-screen
 * pass through drawTinted. drawTinted picks the half or float module from the output's format.
 * dispersion reports an unknown type and caps the iteration count before drawing. discometry reads
 * its two values from the flare-generation effects and takes the unturned modules when the amount
 * is exactly zero.
 */
#include "pipeline/DispersionOperations.h"

#include "core/Enumerations.h"
#include "core/Messages.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FormatVariants.h"

#include "shaders/EmbeddedShaders.h"

#include <cstdint>
#include <string>

namespace {

void drawTinted(const char* name, std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output,
                const EmbeddedResource& halfShader, const EmbeddedResource& floatShader, const void* uniforms,
                uint32_t uniformSize)
{
    // A null output falls back to the float format, so a module is still chosen and the draw is
    // submitted.
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, name, {std::move(input)}, std::move(output),
                       targetVariant(format, halfShader, floatShader));
    instructions.fragmentUniformData = uniforms;
    instructions.fragmentUniformDataSize = uniformSize;
    // The result of the submission is not passed on, because both operations return nothing.
    executeTextureOperation(instructions);
}

} // namespace

struct DispersionUniforms {
    int32_t type;
    float amount;
    float saturation;
    float aspectRatio;
    int32_t iterations;
};
// Five 4-byte members with no padding, in the order the block is filled.
static_assert(sizeof(DispersionUniforms) == 20);

void dispersion(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float amount, float saturation,
                int iterations, int type)
{
    const char* name = "Dispersion";
    // An unknown type is only reported; the value still goes into the uniforms unchanged.
    if (type < Radial || type > AngledCross)
        sendMessage(Warning, name,
                    "Unknown dispersion type " + std::to_string(type) + "; the copies are not shifted.");
    // A request for 25000 iterations is reported and drawn as 10000.
    if (iterations > maxDispersionIterations) {
        sendMessage(Warning, name,
                    std::to_string(iterations) + " iterations are more than can be drawn; " +
                        std::to_string(maxDispersionIterations) + " are drawn.");
        iterations = maxDispersionIterations;
    }
    DispersionUniforms uniforms{type, amount, saturation,
                                output && output->getHeight() > 0 ? output->getAspectRatio() : 1.0f, iterations};
    drawTinted(name, std::move(input), std::move(output), shaders::dispersionFragHalf, shaders::dispersionFragFloat,
               &uniforms, sizeof(uniforms));
}

struct DiscometryUniforms {
    float flareDiscometryAmount;
    float diffractionOffset;
};
static_assert(sizeof(DiscometryUniforms) == 8);

void discometry(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output)
{
    const auto& effects = *pipelineParameterManager->flareGeneration->effects;
    DiscometryUniforms uniforms{effects.flareDiscometryAmount->value, effects.flareDiscometryOffset->value};
    // Unturned, the hundred copies are one read of the input under the summed
    // hues (the default amount): the same picture up to rounding.
    if (uniforms.flareDiscometryAmount == 0.0f)
        drawTinted("Discometry", std::move(input), std::move(output), shaders::discometryFragUnturnedHalf,
                   shaders::discometryFragUnturnedFloat, &uniforms, sizeof(uniforms));
    else
        drawTinted("Discometry", std::move(input), std::move(output), shaders::discometryFragHalf,
                   shaders::discometryFragFloat, &uniforms, sizeof(uniforms));
}
