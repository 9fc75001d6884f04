/*
 * Fills the fields that full-screen draws and compute dispatches share, and leaves every other
 * field of the record as the caller set it, so uniforms, flags and extra resources can be added
 * before or after the call. Shaders come through getShaderModule, so the record holds a shared
 * module, not raw code.
 */
#include "gpu/OperationRecords.h"

#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/VulkanCaches.h"
#include "shaders/EmbeddedShaders.h"

void fillFullScreenDraw(TextureOperationInstructions& instructions, std::string name,
                        std::vector<std::shared_ptr<TextureVK>> inputs, std::shared_ptr<TextureVK> output,
                        const EmbeddedResource& fragmentShader)
{
    instructions.name = std::move(name);
    instructions.inputTextures = std::move(inputs);
    instructions.outputTexture = std::move(output);
    instructions.mesh = getMeshSet().simpleSquare;
    instructions.vertexShader = getShaderModule(shaders::passThroughVert);
    instructions.fragmentShader = getShaderModule(fragmentShader);
}

void fillComputeDispatch(ComputeOperationInstructions& instructions, std::string name,
                         std::vector<std::shared_ptr<TextureVK>> textures, const EmbeddedResource& computeShader,
                         const void* uniforms, uint32_t uniformsSize, int groupCountX, int groupCountY)
{
    instructions.name = std::move(name);
    instructions.textures = std::move(textures);
    instructions.computeShader = getShaderModule(computeShader);
    // Only the pointer is stored; the block is read when the record runs, not now.
    instructions.uniformData = uniforms;
    instructions.uniformDataSize = uniformsSize;
    instructions.groupCountX = groupCountX;
    instructions.groupCountY = groupCountY;
    // A dispatch is always one group deep: groupCountX 8 and groupCountY 4 run 8 × 4 × 1 = 32
    // groups.
    instructions.groupCountZ = 1;
}
