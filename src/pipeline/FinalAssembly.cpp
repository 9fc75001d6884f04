/*
 * Gathers the composite and tonemapping parameters into one uniform block and draws a single
 * full-screen pass. The pass reads the glow, dirt, ghosts and background textures and writes the
 * output, using the half or float shader variant chosen by the output's format.
 */
#include "pipeline/FinalAssembly.h"

#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FormatVariants.h"

#include "shaders/EmbeddedShaders.h"

#include <cstdint>

// Seven floats and two flag words, 36 bytes as the static_assert requires; each flag holds 0 or 1.
struct FinalAssemblyUniforms {
    float lensDirtBrightness;
    float ghostBrightness;
    float aces_a;
    float aces_b;
    float aces_c;
    float aces_d;
    float aces_e;
    uint32_t useGhosts;
    uint32_t combineWithBackground;
};
static_assert(sizeof(FinalAssemblyUniforms) == 36);

void finalAssembly(std::shared_ptr<TextureVK> glow, std::shared_ptr<TextureVK> dirt,
                   std::shared_ptr<TextureVK> ghosts, std::shared_ptr<TextureVK> background,
                   std::shared_ptr<TextureVK> output)
{
    const auto& composite = *pipelineParameterManager->composite;
    const auto& tonemapping = *composite.tonemapping;
    FinalAssemblyUniforms uniforms{composite.lensDirtBrightness->value,
                                   composite.ghostsBrightness->value,
                                   tonemapping.acesA->value,
                                   tonemapping.acesB->value,
                                   tonemapping.acesC->value,
                                   tonemapping.acesD->value,
                                   tonemapping.acesE->value,
                                   pipelineParameterManager->ghosts->generateGhosts->value ? 1u : 0u,
                                   composite.combineWithBackground->value ? 1u : 0u};
    // With no output texture, the float variant is chosen.
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;

    TextureOperationInstructions instructions;
    // Glow, dirt, ghosts and background are bound in this order, which the fragment shader's
    // inputs follow.
    fillFullScreenDraw(instructions, "Final Assembly",
                       {std::move(glow), std::move(dirt), std::move(ghosts), std::move(background)}, std::move(output),
                       targetVariant(format, shaders::finalAssemblyFragHalf, shaders::finalAssemblyFragFloat));
    // Points at a local; it is used by executeTextureOperation before this function returns.
    instructions.fragmentUniformData = &uniforms;
    instructions.fragmentUniformDataSize = sizeof(uniforms);
    executeTextureOperation(instructions);
}
