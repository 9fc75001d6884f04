/*
 * Wraps the embedded colour shaders as named GPU operations. Fragment operations fill a
 * full-screen draw, pick the half or float module from the output's format, attach their uniform
 * block by pointer, and submit it with executeTextureOperation. Compute operations pick a storage
 * module from the texture's format, pass the first texture's size, and dispatch through
 * fillSizedDispatch to executeComputeShader. The energy measurement zeroes an 8-byte storage
 * buffer, dispatches, and reads the result back as a 64-bit sum. getTextureEnergy keeps one buffer
 * for the whole process, and normalizeBrightness scales a texture by the ratio of target to
 * energy.
 */
#include "pipeline/ColorOperations.h"

#include "core/Color.h"
#include "core/Messages.h"
#include "gpu/ComputeOperations.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "pipeline/FormatVariants.h"

#include "shaders/EmbeddedShaders.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Texture operations write through a module of the output's format.
VkFormat outputFormat(const std::shared_ptr<TextureVK>& output)
{
    // A null output still yields a module, so the draw goes on to validation rather than stopping
    // here.
    return output ? output->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
}

// The block every compute operation here reads: the first texture's size.
struct ComputeSizeUniforms {
    int32_t width;
    int32_t height;
};
// Fixes the block at two 32-bit integers with no padding.
static_assert(sizeof(ComputeSizeUniforms) == 8);

ComputeSizeUniforms sizeOf(const std::shared_ptr<TextureVK>& texture)
{
    // A null texture gives a 0 by 0 size, so its dispatch is a single group in each direction.
    if (!texture)
        return {0, 0};
    return {static_cast<int32_t>(texture->getWidth()), static_cast<int32_t>(texture->getHeight())};
}

// One group more than the size needs in each direction, as every compute
// operation of the catalogue dispatches.
void fillSizedDispatch(ComputeOperationInstructions& instructions, std::string name,
                       std::vector<std::shared_ptr<TextureVK>> textures, const EmbeddedResource& shader,
                       const ComputeSizeUniforms& size, int localSize)
{
    // For 1920 by 1080 with a local size of 32, this gives 1920/32+1 = 61 by 1080/32+1 = 34
    // groups. An exact multiple such as 64 still gets one extra group: 64/32+1 = 3.
    fillComputeDispatch(instructions, std::move(name), std::move(textures), shader, size,
                        size.width / localSize + 1, size.height / localSize + 1);
}

// A null texture still goes through validation, which reports it.
const EmbeddedResource* storageModuleFor(const std::shared_ptr<TextureVK>& texture, const EmbeddedResource& half,
                                         const EmbeddedResource& full, const char* title)
{
    // Callers treat a null module returned by storageVariant as a refusal and return false. A null
    // texture instead gets the float module.
    if (!texture)
        return &full;
    return storageVariant(texture->getFormat(), half, full, title);
}

} // namespace

struct BrightnessUniforms {
    float factor;
};
static_assert(sizeof(BrightnessUniforms) == 4);

bool changeBrightness(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float factor)
{
    // The instructions keep only a pointer to this block. The block lives until
    // executeTextureOperation returns, because both are in this scope.
    BrightnessUniforms uniforms{factor};
    const EmbeddedResource& shader =
        targetVariant(outputFormat(output), shaders::brightnessFragHalf, shaders::brightnessFragFloat);
    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, "Change Brightness", {input}, output, shader);
    instructions.fragmentUniformData = &uniforms;
    instructions.fragmentUniformDataSize = sizeof(uniforms);
    return executeTextureOperation(instructions);
}

struct BrightnessPushConstants {
    float factor;
};
static_assert(sizeof(BrightnessPushConstants) == 4);

bool changeBrightnessInPlace(std::shared_ptr<TextureVK> texture, float factor)
{
    const EmbeddedResource* shader =
        storageModuleFor(texture, shaders::brightnessCompHalf, shaders::brightnessCompFloat, "changeBrightnessInPlace()");
    if (!shader)
        return false;
    ComputeSizeUniforms uniforms = sizeOf(texture);
    // The factor goes to the shader as a push constant. The size block is passed as the dispatch's
    // uniforms.
    BrightnessPushConstants pushConstants{factor};

    ComputeOperationInstructions instructions;
    // Groups are 32 wide here and in addTextureToBase. distributeRToRGB and the energy measurement
    // use 16.
    fillSizedDispatch(instructions, "Change brightness", {texture}, *shader, uniforms, 32);
    instructions.pushConstantData = &pushConstants;
    instructions.pushConstantDataSize = sizeof(pushConstants);
    return executeComputeShader(instructions);
}

struct ColorizeUniforms {
    glm::vec4 color;
};
static_assert(sizeof(ColorizeUniforms) == 16);

bool colorize(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, Color color)
{
    ColorizeUniforms uniforms{color.toVec4()};
    const EmbeddedResource& shader =
        targetVariant(outputFormat(output), shaders::colorizeFragHalf, shaders::colorizeFragFloat);
    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, "Colorize", {input}, output, shader);
    instructions.fragmentUniformData = &uniforms;
    instructions.fragmentUniformDataSize = sizeof(uniforms);
    return executeTextureOperation(instructions);
}

bool multiplyTextures(std::shared_ptr<TextureVK> first, std::shared_ptr<TextureVK> second,
                      std::shared_ptr<TextureVK> output)
{
    const EmbeddedResource& shader =
        targetVariant(outputFormat(output), shaders::multiplyFragHalf, shaders::multiplyFragFloat);
    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, "Multiply Textures", {first, second}, output, shader);
    return executeTextureOperation(instructions);
}

struct CircularMaskUniforms {
    float lensTextureMaskSize;
    float lensTextureMaskSmoothness;
};
static_assert(sizeof(CircularMaskUniforms) == 8);

bool applyCircularMask(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, float smoothness)
{
    // The mask size is fixed at 1.0. Only the smoothness comes from the caller.
    CircularMaskUniforms uniforms{1.0f, smoothness};
    const EmbeddedResource& shader =
        targetVariant(outputFormat(output), shaders::circularMaskFragHalf, shaders::circularMaskFragFloat);
    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, "Apply Circular Mask", {input}, output, shader);
    instructions.fragmentUniformData = &uniforms;
    instructions.fragmentUniformDataSize = sizeof(uniforms);
    return executeTextureOperation(instructions);
}

bool addTextureToBase(std::shared_ptr<TextureVK> base, std::shared_ptr<TextureVK> textureToAdd, bool clearBase)
{
    // When either texture is null, the float module is used and the submission reaches validation.
    const EmbeddedResource* shader = &shaders::addCompFloat;
    if (base && textureToAdd) {
        VkFormat baseFormat = base->getFormat();
        VkFormat addedFormat = textureToAdd->getFormat();
        const char* title = "addTextureToBase()";
        // The added texture's format fixes the pair of modules, and storageVariant picks one of
        // that pair from the base's format. For example, a half-precision texture added to a base
        // in another format takes addCompFloatFromHalf. Any other added format is judged by the
        // added texture alone.
        if (addedFormat == VK_FORMAT_R16G16B16A16_SFLOAT)
            shader = storageVariant(baseFormat, shaders::addCompHalf, shaders::addCompFloatFromHalf, title);
        else if (addedFormat == VK_FORMAT_R32G32B32A32_SFLOAT)
            shader = storageVariant(baseFormat, shaders::addCompHalfFromFloat, shaders::addCompFloat, title);
        else
            shader = storageVariant(addedFormat, shaders::addCompHalf, shaders::addCompFloat, title);
        if (!shader)
            return false;
    }
    // The dispatch covers the base's size.
    ComputeSizeUniforms uniforms = sizeOf(base);

    ComputeOperationInstructions instructions;
    fillSizedDispatch(instructions, "Add Texture to Base", {base, textureToAdd}, *shader, uniforms, 32);
    if (clearBase)
        instructions.texturesToClear = {base};
    return executeComputeShader(instructions);
}

bool distributeRToRGB(std::shared_ptr<TextureVK> texture)
{
    const EmbeddedResource* shader =
        storageModuleFor(texture, shaders::distributeCompHalf, shaders::distributeCompFloat, "distributeRToRGB()");
    if (!shader)
        return false;
    ComputeSizeUniforms uniforms = sizeOf(texture);

    ComputeOperationInstructions instructions;
    fillSizedDispatch(instructions, "Distribute R to RGB", {texture}, *shader, uniforms, 16);
    return executeComputeShader(instructions);
}

namespace {

// The two words of the energy buffer, low word first.
struct EnergyWords {
    uint32_t low;
    uint32_t high;
};
static_assert(sizeof(EnergyWords) == 8);

// Made on the first measurement and kept for the whole run; measurements come
// one at a time from the pipeline's thread.
std::shared_ptr<ShaderStorageBufferVK>& energyBuffer()
{
    // The holder is allocated and never freed, so no destructor releases the buffer when the
    // process exits.
    static auto& buffer = *new std::shared_ptr<ShaderStorageBufferVK>;
    return buffer;
}

} // namespace

bool queueTextureEnergy(std::shared_ptr<TextureVK> texture, std::shared_ptr<ShaderStorageBufferVK>& buffer)
{
    const EmbeddedResource* shader =
        storageModuleFor(texture, shaders::energyCompHalf, shaders::energyCompFloat, "getTextureEnergy()");
    if (!shader)
        return false;
    // The buffer is reset to zero before every dispatch, so each sum starts from 0 and not from
    // the previous measurement.
    const EnergyWords zero{0, 0};
    // The buffer is made on the first call with exactly the two words' size.
    if (!buffer)
        buffer = std::make_shared<ShaderStorageBufferVK>(nullptr, static_cast<uint32_t>(sizeof(zero)));
    buffer->setDataQueued(&zero, sizeof(zero));
    ComputeSizeUniforms uniforms = sizeOf(texture);

    ComputeOperationInstructions instructions;
    fillSizedDispatch(instructions, "Get Texture Energy", {texture}, *shader, uniforms, 16);
    instructions.storageBuffer = buffer;
    return executeComputeShader(instructions);
}

uint64_t readTextureEnergy(ShaderStorageBufferVK& buffer)
{
    std::vector<std::byte> bytes = buffer.getData();
    // A buffer shorter than the two words reads as 0, the same value a refused measurement gives.
    if (bytes.size() < sizeof(EnergyWords))
        return 0;
    EnergyWords words{};
    std::memcpy(&words, bytes.data(), sizeof(words));
    // With low = 5 and high = 1, the sum is 4294967296 + 5 = 4294967301.
    return (static_cast<uint64_t>(words.high) << 32) | words.low;
}

uint64_t getTextureEnergy(std::shared_ptr<TextureVK> texture)
{
    std::shared_ptr<ShaderStorageBufferVK>& buffer = energyBuffer();
    // On refusal the buffer is not read and the result is 0.
    return queueTextureEnergy(std::move(texture), buffer) ? readTextureEnergy(*buffer) : 0;
}

void normalizeBrightness(std::shared_ptr<TextureVK> texture, uint64_t target)
{
    uint64_t energy = getTextureEnergy(texture);
    // A refused measurement also gives 0, so it leaves the texture unchanged with the same
    // message.
    if (energy == 0) {
        sendMessage(Debug, "normalizeBrightness()", "The texture has no energy to scale; it is left unchanged.");
        return;
    }
    // The ratio is computed in double before narrowing to float. For a target of 1000 and an
    // energy of 4000, the factor is 0.25.
    auto factor = static_cast<float>(static_cast<double>(target) / static_cast<double>(energy));
    changeBrightnessInPlace(std::move(texture), factor);
}
