/*
 * Implements the geometric operations by filling a TextureOperationInstructions record and handing
 * it to executeTextureOperation. A vertex shader places a square mesh, through a model matrix,
 * through width and height ratios, or through a distortion. A fragment shader picked for the
 * output's format then copies or compensates the sampled texels. Helpers in the anonymous
 * namespace build the shared parts of the record, so each public function only chooses the name,
 * mesh, matrix or ratios and whether to clear. Uniform blocks are locals whose addresses the
 * record holds, so each must live until executeTextureOperation returns in the same function.
 */
#include "pipeline/GeometricOperations.h"

#include "core/Enumerations.h"
#include "gpu/MeshSet.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FormatVariants.h"

#include "shaders/EmbeddedShaders.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

// Turns a degree count into radians for glm::rotate; 90 degrees becomes about 1.5708.
constexpr float degreesToRadians = 0.017453292f;

// Sizes are read before the record is validated: a missing texture must reach
// the validation's report instead of being dereferenced here.
bool bothPresent(const std::shared_ptr<TextureVK>& input, const std::shared_ptr<TextureVK>& output)
{
    return input && output;
}

// Falls back to 1 when the texture is missing or has zero height, so getAspectRatio is only asked
// of a texture that has rows.
float aspectRatioOf(const std::shared_ptr<TextureVK>& texture)
{
    return texture && texture->getHeight() > 0 ? texture->getAspectRatio() : 1.0f;
}

// The output's format, or R32G32B32A32_SFLOAT when there is no output, selects between the half
// and float copy shaders, so a missing output still yields a shader and the record goes on to
// validation.
std::shared_ptr<ShaderModuleVK> copyShaderFor(const std::shared_ptr<TextureVK>& output)
{
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
    return getShaderModule(targetVariant(format, shaders::finiteCopyFragHalf, shaders::finiteCopyFragFloat));
}

// One 4x4 float matrix, pinned at 64 bytes because sizeof is what the draw is told to upload.
struct ModelMatrixUniforms {
    glm::mat4 modelMatrix;
};
static_assert(sizeof(ModelMatrixUniforms) == 64);

// Draws the simple square through the model-matrix vertex shader and the copy fragment shader. The
// caller decides on clearing because only it knows whether its matrix leaves parts of the output
// uncovered.
bool drawThroughMatrix(const char* name, std::shared_ptr<TextureVK> input, const glm::mat4& matrix,
                       std::shared_ptr<TextureVK> output, bool clearOutput)
{
    ModelMatrixUniforms uniforms{matrix};
    TextureOperationInstructions instructions;
    instructions.name = name;
    instructions.inputTextures = {input};
    instructions.outputTexture = output;
    instructions.mesh = getMeshSet().simpleSquare;
    instructions.vertexShader = getShaderModule(shaders::modelMatrixVert);
    instructions.fragmentShader = copyShaderFor(output);
    instructions.vertexUniformData = &uniforms;
    instructions.vertexUniformDataSize = sizeof(uniforms);
    instructions.clearOutput = clearOutput;
    return executeTextureOperation(instructions);
}

// Rotates about the z axis, the one pointing into the texture, so the square turns in the image
// plane; 90 gives a quarter turn and -90 the opposite one.
glm::mat4 turnAboutView(float degrees)
{
    return glm::rotate(glm::mat4(1.0f), degrees * degreesToRadians, glm::vec3(0.0f, 0.0f, 1.0f));
}

// Two floats, 8 bytes, matching the size given as vertexUniformDataSize.
struct RatioUniforms {
    float widthRatio;
    float heightRatio;
};
static_assert(sizeof(RatioUniforms) == 8);

// Takes the mesh from the caller so that placeInsideTexture can pick a repeat, extend or mirror
// variant while scaleToResolution uses the plain square. The ratios size the square in the ratio
// vertex shader.
bool drawWithRatios(const char* name, std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output,
                    SquareRatios ratios, std::shared_ptr<MeshVK> mesh)
{
    RatioUniforms uniforms{ratios.widthRatio, ratios.heightRatio};
    TextureOperationInstructions instructions;
    instructions.name = name;
    instructions.inputTextures = {input};
    instructions.outputTexture = output;
    instructions.mesh = std::move(mesh);
    instructions.vertexShader = getShaderModule(shaders::ratioVert);
    instructions.fragmentShader = copyShaderFor(output);
    instructions.vertexUniformData = &uniforms;
    instructions.vertexUniformDataSize = sizeof(uniforms);
    // A square at least as large as the output on both axes writes every
    // texel without blending: clearing first would only be overwritten.
    instructions.clearOutput = !(ratios.widthRatio >= 1.0f && ratios.heightRatio >= 1.0f);
    // In numbers: 1920x1080 fitted into 1024x1024 gives ratios 1 and 0.5625, so the bands above
    // and below are cleared. The zero ratios left by a missing texture also clear.
    return executeTextureOperation(instructions);
}

// Shared by distortTexture, where it feeds the vertex stage, and undistortTexture, where it feeds
// the fragment stage.
struct DistortionUniforms {
    float distortionAmount;
    float aspectRatio;
};
static_assert(sizeof(DistortionUniforms) == 8);

} // namespace

// Divides both placed ratios by the larger one, so that axis becomes exactly 1 and the other keeps
// the proportion. For 1920x1080 into 1024x1024, the placed ratios 1.875 and 1.0546875 become 1 and
// 0.5625. For 512x256 into the same output, 0.5 and 0.25 become 1 and 0.5.
SquareRatios fittedRatios(uint32_t inputWidth, uint32_t inputHeight, uint32_t outputWidth, uint32_t outputHeight)
{
    SquareRatios plain = placedRatios(inputWidth, inputHeight, outputWidth, outputHeight);
    float larger = plain.heightRatio > plain.widthRatio ? plain.heightRatio : plain.widthRatio;
    // An empty input or output leaves both placed ratios at zero, which fails this test and
    // returns zero ratios instead of dividing by zero.
    if (!(larger > 0.0f))
        return {};
    return {plain.widthRatio / larger, plain.heightRatio / larger};
}

// Each ratio is the input's extent over the output's on that axis, so a square of that size shows
// input pixels one to one; 512x256 into 1024x1024 gives 0.5 and 0.25.
SquareRatios placedRatios(uint32_t inputWidth, uint32_t inputHeight, uint32_t outputWidth, uint32_t outputHeight)
{
    // A zero-sized output returns zero ratios rather than dividing by zero.
    if (outputWidth == 0 || outputHeight == 0)
        return {};
    return {static_cast<float>(inputWidth) / static_cast<float>(outputWidth),
            static_cast<float>(inputHeight) / static_cast<float>(outputHeight)};
}

bool transformTextureAffine(std::shared_ptr<TextureVK> input, glm::mat4 matrix, std::shared_ptr<TextureVK> output)
{
    // Always clears first, since an arbitrary matrix can leave any part of the output uncovered.
    return drawThroughMatrix("Transform Texture Affine", std::move(input), matrix, std::move(output), true);
}

// The inverse call turns by -90 degrees, so a forward turn followed by an inverse one restores the
// original orientation.
bool rotate90Degrees(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, bool inverse)
{
    // The turned square covers the whole output, so nothing needs clearing.
    return drawThroughMatrix("Rotate 90 Degrees", std::move(input), turnAboutView(inverse ? -90.0f : 90.0f),
                             std::move(output), false);
}

// Gives the fragment shader the same factors the matrix uses, so the geometry and the compensation
// always agree.
struct ScaleCompensationUniforms {
    float resizeFactorX;
    float resizeFactorY;
};
static_assert(sizeof(ScaleCompensationUniforms) == 8);

// The z scale is 0, flattening depth, while x and y scale about the origin of the square's
// coordinates. Negative factors mirror the square.
bool scaleGeometric(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float scaleX, float scaleY)
{
    glm::mat4 matrix = glm::scale(glm::mat4(1.0f), glm::vec3(scaleX, scaleY, 0.0f));
    ModelMatrixUniforms vertexUniforms{matrix};
    ScaleCompensationUniforms fragmentUniforms{scaleX, scaleY};
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;

    TextureOperationInstructions instructions;
    instructions.name = "Scale Geometric";
    instructions.inputTextures = {input};
    instructions.outputTexture = output;
    instructions.mesh = getMeshSet().simpleSquare;
    instructions.vertexShader = getShaderModule(shaders::modelMatrixVert);
    instructions.fragmentShader = getShaderModule(
        targetVariant(format, shaders::scaleCompensationFragHalf, shaders::scaleCompensationFragFloat));
    instructions.vertexUniformData = &vertexUniforms;
    instructions.vertexUniformDataSize = sizeof(vertexUniforms);
    instructions.fragmentUniformData = &fragmentUniforms;
    instructions.fragmentUniformDataSize = sizeof(fragmentUniforms);
    // Grown (or mirrored) by at least 1 on both axes, the square writes every
    // texel, so a clear first would only be overwritten.
    instructions.clearOutput = !(std::fabs(scaleX) >= 1.0f && std::fabs(scaleY) >= 1.0f);
    // For example, scaleX 0.5 leaves a border and clears, while scales of -1 and 2 mirror and grow
    // the square, cover every texel and skip the clear.
    return executeTextureOperation(instructions);
}

bool transformLensTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output)
{
    // Without a parameter manager the lens texture is drawn at 0 degrees; the integer setting is
    // converted to float for the rotation.
    int degrees = pipelineParameterManager ? pipelineParameterManager->camera->lens->lensTextureRotation->value : 0;
    return drawThroughMatrix("Transform Lens Texture", std::move(input),
                             turnAboutView(static_cast<float>(degrees)), std::move(output), true);
}

// When either texture is missing, the ratios stay zero and the record still goes to
// executeTextureOperation, whose validation reports it.
bool scaleToResolution(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output)
{
    SquareRatios ratios;
    if (bothPresent(input, output))
        ratios = fittedRatios(input->getWidth(), input->getHeight(), output->getWidth(), output->getHeight());
    return drawWithRatios("Scale To Resolution", std::move(input), std::move(output), ratios,
                          getMeshSet().simpleSquare);
}

bool placeInsideTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, int extension)
{
    SquareRatios ratios;
    if (bothPresent(input, output))
        ratios = placedRatios(input->getWidth(), input->getHeight(), output->getWidth(), output->getHeight());
    const MeshSet& meshes = getMeshSet();
    std::shared_ptr<MeshVK> mesh = meshes.simpleSquare;
    // Clip and any unlisted value keep the plain square, which leaves the surroundings to the
    // clear chosen in drawWithRatios.
    switch (extension) {
    case Repeat: mesh = meshes.simpleSquareRepeat; break;
    case Extend: mesh = meshes.simpleSquareExtend; break;
    case Mirror: mesh = meshes.simpleSquareMirror; break;
    default: break;
    }
    return drawWithRatios("Place Inside Texture", std::move(input), std::move(output), ratios, std::move(mesh));
}

bool distortTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, int extension,
                    float distortionAmount)
{
    // The input's aspect ratio, or 1 without an input, is sent to the distortion vertex shader
    // together with the amount.
    DistortionUniforms uniforms{distortionAmount, aspectRatioOf(input)};
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
    const MeshSet& meshes = getMeshSet();

    TextureOperationInstructions instructions;
    instructions.name = "Distort Texture";
    instructions.inputTextures = {input};
    instructions.outputTexture = output;
    // An unknown extension gets no mesh, and validation refuses the record.
    switch (extension) {
    // Detailed squares rather than simple ones: a distortion applied per vertex only bends the
    // image at the mesh's vertices and is interpolated linearly between them.
    case Clip: instructions.mesh = meshes.detailedSquare; break;
    case Repeat: instructions.mesh = meshes.detailedSquareRepeat; break;
    case Extend: instructions.mesh = meshes.detailedSquareExtend; break;
    case Mirror: instructions.mesh = meshes.detailedSquareMirror; break;
    default: break;
    }
    instructions.vertexShader = getShaderModule(shaders::distortionVert);
    instructions.fragmentShader = getShaderModule(
        targetVariant(format, shaders::stretchCompensationFragHalf, shaders::stretchCompensationFragFloat));
    instructions.vertexUniformData = &uniforms;
    instructions.vertexUniformDataSize = sizeof(uniforms);
    // Always clears, because a distorted square need not cover the output.
    instructions.clearOutput = true;
    return executeTextureOperation(instructions);
}

// Unlike distortTexture, this puts the uniforms in the fragment stage of the full-screen draw set
// up by fillFullScreenDraw, so the undistortion is computed per texel and takes no extension.
bool undistortTexture(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float distortionAmount)
{
    DistortionUniforms uniforms{distortionAmount, aspectRatioOf(input)};
    VkFormat format = output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;

    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, "Undistort Texture", {input}, output,
                       targetVariant(format, shaders::undistortionFragHalf, shaders::undistortionFragFloat));
    instructions.fragmentUniformData = &uniforms;
    instructions.fragmentUniformDataSize = sizeof(uniforms);
    return executeTextureOperation(instructions);
}
