/*
 * Implements the ghost-only operations. Most pack ghost parameters, often with the input's aspect
 * ratio, into a uniform block and draw through drawThroughSquare, a full-screen draw whose
 * fragment shader variant follows the output's format. finalizeGhost builds its own record on the
 * detailed square with both vertex and fragment uniforms, filled by ghostVertexUniforms and
 * ghostFragmentUniforms. The two flaremap masks share one helper and differ only in which size and
 * smoothness they read and in the invert flag. Parameter values are read at each call.
 */
#include "pipeline/GhostOperations.h"

#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "parameters/Ghost.h"
#include "pipeline/FormatVariants.h"

#include "shaders/EmbeddedShaders.h"

#include <cmath>

namespace {

// Every ghost operation but the last draws one square through the shared
// vertex shader with a fragment shader of the output's format.
bool drawThroughSquare(const char* name, std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output,
                       const EmbeddedResource& halfVariant, const EmbeddedResource& floatVariant,
                       const void* uniforms, uint32_t uniformSize)
{
    // A missing output falls back to the float variant's format, so the record still reaches
    // validation.
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, name, {input}, output, targetVariant(format, halfVariant, floatVariant));
    // The pointer is only borrowed: the caller's block lives until executeTextureOperation
    // returns, which happens before this function returns.
    instructions.fragmentUniformData = uniforms;
    instructions.fragmentUniformDataSize = uniformSize;
    return executeTextureOperation(instructions);
}

// A missing texture counts as square, 1.
float aspectOf(const std::shared_ptr<TextureVK>& texture)
{
    return texture ? texture->getAspectRatio() : 1.0f;
}

// The invert flag becomes 1u or 0u, so the outer mask sends 1 and the inner mask sends 0; the
// aspect ratio comes from the input.
bool applyFlaremapMask(const char* name, std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output,
                       float size, float smoothness, bool invert)
{
    FlaremapMaskUniforms uniforms{size, smoothness, aspectOf(input), invert ? 1u : 0u};
    return drawThroughSquare(name, std::move(input), std::move(output), shaders::ghostMaskFragHalf,
                             shaders::ghostMaskFragFloat, &uniforms, sizeof(uniforms));
}

} // namespace

bool applyOuterMaskToFlaremap(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost)
{
    return applyFlaremapMask("Apply Outer Mask To Flaremap", std::move(input), std::move(output),
                             ghost.outsideMaskSize->value, ghost.outsideMaskSmoothness->value, true);
}

bool applyInnerMaskToFlaremap(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost)
{
    return applyFlaremapMask("Apply Inner Mask To Flaremap", std::move(input), std::move(output),
                             ghost.insideMaskSize->value, ghost.insideMaskSmoothness->value, false);
}

// Four floats, then three 32-bit integers, 28 bytes in all, in the order the fields are filled
// below; the boolean and the enum travel as integers.
struct GradientUniforms {
    float gradientStartX;
    float gradientStartY;
    float length;
    float strength;
    int32_t rotation;
    int32_t invert;
    int32_t gradientType;
};
static_assert(sizeof(GradientUniforms) == 28);

bool applyGradient(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost)
{
    // The first and second values of gradientCenter become the start x and y, invertGradient maps
    // to 1 or 0, and gradientType is sent as its enum value.
    GradientUniforms uniforms{ghost.gradientCenter->value.first,
                              ghost.gradientCenter->value.second,
                              ghost.gradientLength->value,
                              ghost.gradientStrength->value,
                              ghost.gradientRotation->value,
                              ghost.invertGradient->value ? 1 : 0,
                              static_cast<int32_t>(ghost.gradientType->value)};
    return drawThroughSquare("Apply Gradient", std::move(input), std::move(output), shaders::ghostGradientFragHalf,
                             shaders::ghostGradientFragFloat, &uniforms, sizeof(uniforms));
}

struct BlackHoleUniforms {
    float maskStrength;
    float aspectRatio;
};
static_assert(sizeof(BlackHoleUniforms) == 8);

bool blackHoleDistortion(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost)
{
    // Only the mask strength and the input's aspect ratio are needed.
    BlackHoleUniforms uniforms{ghost.blackHoleMaskStrength->value, aspectOf(input)};
    return drawThroughSquare("Black Hole Distortion", std::move(input), std::move(output), shaders::blackHoleFragHalf,
                             shaders::blackHoleFragFloat, &uniforms, sizeof(uniforms));
}

struct RadialDisplaceUniforms {
    float aspectRatio;
    float scale;
    float strength;
    float brightness;
    float darkening;
    float darkeningGamma;
    float threshold;
};
static_assert(sizeof(RadialDisplaceUniforms) == 28);

bool applyRadialDisplace(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost)
{
    // The shader's strength is read from centerLinesDistance and its darkening from
    // centerLinesDarkness; the other fields follow their names.
    RadialDisplaceUniforms uniforms{aspectOf(input),
                                    ghost.centerLinesScale->value,
                                    ghost.centerLinesDistance->value,
                                    ghost.centerLinesBrightness->value,
                                    ghost.centerLinesDarkness->value,
                                    ghost.centerLinesDarknessGamma->value,
                                    ghost.centerLinesThreshold->value};
    return drawThroughSquare("Apply Radial Displace", std::move(input), std::move(output),
                             shaders::radialDisplaceFragHalf, shaders::radialDisplaceFragFloat, &uniforms,
                             sizeof(uniforms));
}

// MirrorDiagonally sets both flip flags, MirrorX only invertX, MirrorY only invertY, and any other
// mode neither. The size and offset pairs split into x and y.
GhostVertexUniforms ghostVertexUniforms(const Ghost& ghost, float aspectRatio)
{
    GhostMirrorMode mirror = ghost.mirrorMode->value;
    return {aspectRatio,
            ghost.bending->value,
            ghost.size->value.first,
            ghost.size->value.second,
            ghost.offset->value.first,
            ghost.offset->value.second,
            (mirror == MirrorX || mirror == MirrorDiagonally) ? 1u : 0u,
            (mirror == MirrorY || mirror == MirrorDiagonally) ? 1u : 0u};
}

GhostFragmentUniforms ghostFragmentUniforms(const Ghost& ghost)
{
    // Brightness is raised to brightnessExponent in double, then narrowed to float. For example,
    // brightness 2 with exponent 3 gives 8, and exponent 0 gives 1 for any brightness.
    double brightness = std::pow(static_cast<double>(ghost.brightness->value),
                                 static_cast<double>(ghost.brightnessExponent->value));
    const Color& color = ghost.color->value;
    return {static_cast<float>(brightness), color.red, color.green, color.blue};
}

// Uses the detailed square and the ghost vertex shader because bending, sizing, mirroring and
// offset all move vertices; the fragment block carries the brightness and the colour.
bool finalizeGhost(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost)
{
    GhostVertexUniforms vertexUniforms = ghostVertexUniforms(ghost, aspectOf(input));
    GhostFragmentUniforms fragmentUniforms = ghostFragmentUniforms(ghost);
    TextureOperationInstructions instructions;
    instructions.name = "Finalize Ghost";
    instructions.inputTextures = {input};
    instructions.outputTexture = output;
    instructions.mesh = getMeshSet().detailedSquare;
    instructions.vertexShader = getShaderModule(shaders::ghostVert);
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
    instructions.fragmentShader =
        getShaderModule(targetVariant(format, shaders::ghostFragHalf, shaders::ghostFragFloat));
    instructions.vertexUniformData = &vertexUniforms;
    instructions.vertexUniformDataSize = sizeof(vertexUniforms);
    instructions.fragmentUniformData = &fragmentUniforms;
    instructions.fragmentUniformDataSize = sizeof(fragmentUniforms);
    instructions.clearOutput = true;
    return executeTextureOperation(instructions);
}

struct PolarUniforms {
    int32_t width;
    int32_t height;
};
static_assert(sizeof(PolarUniforms) == 8);

// Both directions share the record name and the input's pixel size, 1 by 1 without an input;
// inverse only swaps in the polar-inverse shader pair.
bool transformPolar(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, bool inverse)
{
    PolarUniforms uniforms{input ? static_cast<int32_t>(input->getWidth()) : 1,
                           input ? static_cast<int32_t>(input->getHeight()) : 1};
    if (inverse)
        return drawThroughSquare("Transform Polar", std::move(input), std::move(output),
                                 shaders::polarInverseFragHalf, shaders::polarInverseFragFloat, &uniforms,
                                 sizeof(uniforms));
    return drawThroughSquare("Transform Polar", std::move(input), std::move(output), shaders::polarForwardFragHalf,
                             shaders::polarForwardFragFloat, &uniforms, sizeof(uniforms));
}
