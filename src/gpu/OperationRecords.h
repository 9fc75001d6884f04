#pragma once
// The common shapes of operation records, filled in one place: a draw that
// covers the whole output, and one compute dispatch. The operation then adds
// what is its own (uniforms, flags) and executes the record.

#include "gpu/EmbeddedResource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ComputeOperationInstructions;
class TextureOperationInstructions;
class TextureVK;

// The simple square through the pass-through vertex shader: every texel of
// the output is drawn once, and the inputs are sampled where it lies.
void fillFullScreenDraw(TextureOperationInstructions& instructions, std::string name,
                        std::vector<std::shared_ptr<TextureVK>> inputs, std::shared_ptr<TextureVK> output,
                        const EmbeddedResource& fragmentShader);

// One dispatch of the shader over `textures` (storage images in order) with
// the uniform block `uniforms`, which must live until the record runs.
void fillComputeDispatch(ComputeOperationInstructions& instructions, std::string name,
                         std::vector<std::shared_ptr<TextureVK>> textures, const EmbeddedResource& computeShader,
                         const void* uniforms, uint32_t uniformsSize, int groupCountX, int groupCountY);

template <class Uniforms>
void fillComputeDispatch(ComputeOperationInstructions& instructions, std::string name,
                         std::vector<std::shared_ptr<TextureVK>> textures, const EmbeddedResource& computeShader,
                         const Uniforms& uniforms, int groupCountX, int groupCountY)
{
    fillComputeDispatch(instructions, std::move(name), std::move(textures), computeShader, &uniforms,
                        static_cast<uint32_t>(sizeof(Uniforms)), groupCountX, groupCountY);
}
