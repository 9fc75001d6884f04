#include "pipeline/ColorOperations.h"

#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/TextureOperations.h"
#include "gpu/VulkanCaches.h"

#include "shaders/EmbeddedShaders.h"

bool copyTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output)
{
    TextureOperationInstructions instructions;
    instructions.name = "Copy Texture";
    instructions.inputTextures = {input};
    instructions.outputTexture = output;
    instructions.mesh = getMeshSet().simpleSquare;
    instructions.vertexShader = getShaderModule(shaders::passThroughVert);
    instructions.fragmentShader = getShaderModule(shaders::copyFrag);
    return executeTextureOperation(instructions);
}

struct GammaUniforms {
    float gamma;
};
static_assert(sizeof(GammaUniforms) == 4);

bool applyGamma(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float gamma)
{
    GammaUniforms uniforms{gamma};
    TextureOperationInstructions instructions;
    instructions.name = "Apply Gamma";
    instructions.inputTextures = {input};
    instructions.outputTexture = output;
    instructions.mesh = getMeshSet().simpleSquare;
    instructions.vertexShader = getShaderModule(shaders::passThroughVert);
    instructions.fragmentShader = getShaderModule(shaders::gammaFrag);
    instructions.fragmentUniformData = &uniforms;
    instructions.fragmentUniformDataSize = sizeof(uniforms);
    return executeTextureOperation(instructions);
}
