#include "pipeline/GeneratorOperations.h"

#include "core/Messages.h"
#include "gpu/ComputeOperations.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FormatVariants.h"

#include "shaders/EmbeddedShaders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

VkFormat formatOf(const std::shared_ptr<TextureVK>& texture)
{
    return texture ? texture->getFormat() : VK_FORMAT_R32G32B32A32_SFLOAT;
}

// Every generator draws the plain square through the common vertex shader
// with one fragment block and nothing else switched on.
void drawGenerator(const char* name, std::vector<std::shared_ptr<TextureVK>> inputs,
                   std::shared_ptr<TextureVK> output, const EmbeddedResource& fragmentShader, const void* uniforms,
                   uint32_t uniformSize)
{
    TextureOperationInstructions instructions;
    fillFullScreenDraw(instructions, name, std::move(inputs), std::move(output), fragmentShader);
    instructions.fragmentUniformData = uniforms;
    instructions.fragmentUniformDataSize = uniformSize;
    executeTextureOperation(instructions);
}

} // namespace

struct ApertureUniforms {
    float apertureBlurriness;
    float apertureRotation;
    int32_t apertureBlades;
};
static_assert(sizeof(ApertureUniforms) == 12);

void generateAperture(std::shared_ptr<TextureVK> output)
{
    const auto& aperture = *pipelineParameterManager->camera->aperture;
    int blades = aperture.apertureBlades->value;
    if (blades > maxApertureBlades) {
        sendMessage(Warning, "Generate Aperture",
                    "Aperture Blades of " + std::to_string(blades) + " is more than can be drawn; " +
                        std::to_string(maxApertureBlades) + " blades are drawn.");
        blades = maxApertureBlades;
    }
    ApertureUniforms uniforms{aperture.apertureBlending->value, aperture.apertureRotation->value, blades};
    drawGenerator("Generate Aperture", {}, std::move(output), shaders::apertureFrag, &uniforms, sizeof(uniforms));
}

struct LensMaskUniforms {
    float lensTextureMaskSize;
    float lensTextureMaskSmoothness;
};
static_assert(sizeof(LensMaskUniforms) == 8);

void generateLensMask(std::shared_ptr<TextureVK> output)
{
    const auto& lens = *pipelineParameterManager->camera->lens;
    LensMaskUniforms uniforms{lens.lensTextureMaskSize->value, lens.lensTextureMaskBlending->value};
    drawGenerator("Generate Lens Mask", {}, std::move(output), shaders::lensMaskFrag, &uniforms, sizeof(uniforms));
}

struct ColorPaletteUniforms {
    glm::vec4 flarePrimaryColor;
    glm::vec4 flareSecondaryColor;
    uint32_t interpolateDirectly;
    float flareInterpolationBias;
};
static_assert(sizeof(ColorPaletteUniforms) == 40);
static_assert(offsetof(ColorPaletteUniforms, flareSecondaryColor) == 16);
static_assert(offsetof(ColorPaletteUniforms, interpolateDirectly) == 32);

void generateColorPalette(std::shared_ptr<TextureVK> output)
{
    const auto& coloring = *pipelineParameterManager->flareGeneration->coloring;
    ColorPaletteUniforms uniforms{coloring.flarePrimaryColor->value.toVec4(),
                                  coloring.flareSecondaryColor->value.toVec4(),
                                  coloring.flareInterpolateColorsDirectly->value ? 1u : 0u,
                                  coloring.flareInterpolationBias->value};
    const EmbeddedResource& shader =
        targetVariant(formatOf(output), shaders::colorPaletteFragHalf, shaders::colorPaletteFragFloat);
    drawGenerator("Generate Color Palette", {}, std::move(output), shader, &uniforms, sizeof(uniforms));
}

struct ChirpKernelUniforms {
    float ringing;
    float distribution;
};
static_assert(sizeof(ChirpKernelUniforms) == 8);

void generateChirpKernel(std::shared_ptr<TextureVK> output)
{
    const auto& texture = *pipelineParameterManager->ghosts->texture;
    ChirpKernelUniforms uniforms{texture.ghostTextureRinging->value, texture.ghostTextureRingingDistribution->value};
    drawGenerator("Generate Chirp Kernel", {}, std::move(output), shaders::chirpKernelFrag, &uniforms,
                  sizeof(uniforms));
}

struct FlaremapUniforms {
    int32_t width;
    int32_t height;
    float brightness;
    float translationX;
    float translationY;
    float scale;
};
static_assert(sizeof(FlaremapUniforms) == 24);

void generateFlaremap(std::shared_ptr<TextureVK> output)
{
    const auto& custom = *pipelineParameterManager->flaremap->custom;
    float scale = custom.flaremapSize->value;
    // Written so that a NaN size is raised too.
    if (!(scale >= minFlaremapSize))
        scale = minFlaremapSize;
    // A missing output is left to the record's validation to report.
    int32_t width = output ? static_cast<int32_t>(output->getWidth()) : 1;
    int32_t height = output ? static_cast<int32_t>(output->getHeight()) : 1;
    // The size is in halves of the larger side; the brightness follows the
    // raised size, so a small output gets the spot's energy, spread wider.
    const float halfLargerSide = static_cast<float>(std::max(width, height)) / 2.0f;
    scale = std::max(scale, minFlaremapPixelRadius / halfLargerSide);
    FlaremapUniforms uniforms{width,
                              height,
                              1728.0f,
                              custom.flaremapPosition->value.first,
                              custom.flaremapPosition->value.second,
                              scale};
    drawGenerator("Generate Flaremap", {}, std::move(output), shaders::flaremapFrag, &uniforms, sizeof(uniforms));
}

struct FlaremapFromBackgroundUniforms {
    float threshold;
    float smoothness;
};
static_assert(sizeof(FlaremapFromBackgroundUniforms) == 8);

void flaremapFromBackground(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output)
{
    const auto& fromBackground = *pipelineParameterManager->flaremap->fromBackground;
    FlaremapFromBackgroundUniforms uniforms{fromBackground.flaremapThreshold->value,
                                            fromBackground.flaremapSmoothness->value};
    const EmbeddedResource& shader = targetVariant(formatOf(output), shaders::flaremapFromBackgroundFragHalf,
                                                   shaders::flaremapFromBackgroundFragFloat);
    drawGenerator("Flaremap From Background", {std::move(input)}, std::move(output), shader, &uniforms,
                  sizeof(uniforms));
}

namespace {

constexpr size_t particleSamplers = 8;

// Black, fully transparent stand-ins for the samplers a short list leaves
// empty. They are never sampled while the list has a texture, but every
// sampler must be bound, and the record refuses one texture twice, so each
// is a texture of its own. Made on first use, fixed, and kept for the
// process; made again should one have failed (no device yet).
const std::vector<std::shared_ptr<TextureVK>>& particlePadding()
{
    static auto& padding = *new std::vector<std::shared_ptr<TextureVK>>;
    bool usable = padding.size() == particleSamplers;
    for (const auto& texture : padding)
        usable = usable && !texture->isFailed();
    if (usable)
        return padding;
    constexpr uint32_t side = 4;
    padding.clear();
    for (size_t i = 0; i < particleSamplers; ++i) {
        auto texture = makeTexture(side, side, false, VK_FORMAT_R8G8B8A8_UNORM);
        // Queued, not waited for: a first render makes these in the middle of
        // its work.
        texture->clearQueued();
        texture->fixTexture();
        texture->setTag("Particle System padding " + std::to_string(i));
        padding.push_back(std::move(texture));
    }
    return padding;
}

} // namespace

struct ParticleUniforms {
    int32_t textureCount;
    float aspectRatio;
    int32_t particles;
    float brightness;
    int32_t gamma;
    float size;
    int32_t seed;
    int32_t rowParticles;
    int32_t tileSize;
    int32_t tileColumns;
    int32_t orderCapacity;
    int32_t tileCapacity;
    int32_t binRowTexels;
};
static_assert(sizeof(ParticleUniforms) == 52);

struct ParticleValueUniforms {
    int32_t gamma;
    int32_t seed;
    int32_t rowParticles;
};
static_assert(sizeof(ParticleValueUniforms) == 12);

struct ParticleBinUniforms {
    int32_t textureCount;
    float aspectRatio;
    int32_t particles;
    float size;
    int32_t seed;
    int32_t rowParticles;
    int32_t width;
    int32_t height;
    int32_t tileSize;
    int32_t tileColumns;
    int32_t tileRows;
    int32_t orderCapacity;
    int32_t tileCapacity;
    int32_t binRowTexels;
};
static_assert(sizeof(ParticleBinUniforms) == 56);

namespace {

// Particles a row of the values texture (two texels each).
constexpr int rowParticles = 1024;

// Each fragment loops over the list of its tile of this many pixels a side.
constexpr int particleTileSize = 32;
// Particles a tile's list holds. A tile reached by more walks the list of
// every particle, at the cost of the loop over every particle; 4096 x 4096
// pixels take 18 MB of lists.
constexpr int particleTileCapacity = 256;
// Texels a row of the bins texture; each list takes 3 + its capacity / 4.
constexpr int binRowTexels = 4096;

// The values of every particle, worked out once for the layer rather than
// in every fragment for every particle (their sines are most of the work on
// a CPU device). Float texels hold them exactly.
std::shared_ptr<TextureVK> particleValues(int particles, int gamma, int seed)
{
    static auto& values = *new std::shared_ptr<TextureVK>;
    // Whole rows, so that layers of up to a row's count share one texture.
    const int count = std::max(particles, 1);
    const auto width = static_cast<uint32_t>(2 * rowParticles);
    const auto height = static_cast<uint32_t>((count + rowParticles - 1) / rowParticles);
    TextureVK::recreateAtMismatch(values, width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    ParticleValueUniforms uniforms{gamma, seed, rowParticles};
    drawGenerator("Particle Values", {}, values, shaders::particleValuesFrag, &uniforms, sizeof(uniforms));
    return values;
}

// "Bin Particles": the order of every particle and the list of each tile of
// the layer (binParticles.comp). The texture is kept for the next layer of
// the same size; float texels hold the indices (below maxParticles) exactly.
std::shared_ptr<TextureVK> particleBins(const std::shared_ptr<TextureVK>& values, const ParticleUniforms& layer,
                                        int width, int height)
{
    static auto& bins = *new std::shared_ptr<TextureVK>;
    const int tileRows = (height + particleTileSize - 1) / particleTileSize;
    // The texel after the last list is read by the first pass of a loop
    // over an empty part, which a CPU device runs masked.
    const int64_t texels = 3 + maxParticles / 4 +
                           static_cast<int64_t>(layer.tileColumns) * tileRows * (3 + particleTileCapacity / 4) + 1;
    const auto rows = static_cast<uint32_t>(std::max<int64_t>((texels + binRowTexels - 1) / binRowTexels, 1));
    TextureVK::recreateAtMismatch(bins, binRowTexels, rows, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    ParticleBinUniforms uniforms{layer.textureCount, layer.aspectRatio, layer.particles,     layer.size,
                                 layer.seed,         layer.rowParticles, width,               height,
                                 layer.tileSize,     layer.tileColumns,  tileRows,            layer.orderCapacity,
                                 layer.tileCapacity, layer.binRowTexels};
    // One invocation a tile, and one below the last row for the whole order.
    ComputeOperationInstructions instructions;
    fillComputeDispatch(instructions, "Bin Particles", {values, bins}, shaders::binParticlesComp, uniforms,
                        (layer.tileColumns + 7) / 8, (tileRows + 1 + 7) / 8);
    executeComputeShader(instructions);
    return bins;
}

// A tile capacity below zero overflows every tile's list, so that every
// fragment loops over every particle.
void drawParticleSystem(std::vector<std::shared_ptr<TextureVK>> textures, std::shared_ptr<TextureVK> output,
                        ParticleSettings settings, int tileCapacity)
{
    const char* name = "Particle System";
    if (textures.empty())
        sendMessage(Warning, name, "No particle textures were given; the layer is drawn without particles.");
    if (settings.particles > maxParticles) {
        sendMessage(Warning, name,
                    std::to_string(settings.particles) + " particles are more than can be drawn; " +
                        std::to_string(maxParticles) + " are drawn.");
        settings.particles = maxParticles;
    }
    // A missing output is left to the record's validation to report.
    const int width = output ? static_cast<int>(output->getWidth()) : 1;
    const int height = output ? static_cast<int>(output->getHeight()) : 1;
    ParticleUniforms uniforms{static_cast<int32_t>(textures.size()),
                              output && output->getHeight() > 0 ? output->getAspectRatio() : 1.0f,
                              settings.particles,
                              settings.brightness,
                              settings.gamma,
                              settings.size,
                              settings.seed,
                              rowParticles,
                              particleTileSize,
                              (width + particleTileSize - 1) / particleTileSize,
                              maxParticles,
                              tileCapacity,
                              binRowTexels};
    const std::vector<std::shared_ptr<TextureVK>>& padding = particlePadding();
    for (size_t i = textures.size(); i < particleSamplers; ++i)
        textures.push_back(padding[i]);
    // Lists longer than the samplers draw their extra slots with the first.
    textures.resize(particleSamplers);
    std::shared_ptr<TextureVK> values = particleValues(settings.particles, settings.gamma, settings.seed);
    std::shared_ptr<TextureVK> bins = particleBins(values, uniforms, width, height);
    textures.push_back(std::move(values));
    textures.push_back(std::move(bins));
    const EmbeddedResource& shader =
        targetVariant(formatOf(output), shaders::particleSystemFragHalf, shaders::particleSystemFragFloat);
    drawGenerator(name, std::move(textures), std::move(output), shader, &uniforms, sizeof(uniforms));
}

} // namespace

void particleSystem(std::vector<std::shared_ptr<TextureVK>> textures, std::shared_ptr<TextureVK> output,
                    ParticleSettings settings)
{
    drawParticleSystem(std::move(textures), std::move(output), settings, particleTileCapacity);
}

void particleSystemFullLoop(std::vector<std::shared_ptr<TextureVK>> textures, std::shared_ptr<TextureVK> output,
                            ParticleSettings settings)
{
    drawParticleSystem(std::move(textures), std::move(output), settings, -1);
}

struct LensDirtKernelUniforms {
    float glowInfluence;
    float kernelVignette;
};
static_assert(sizeof(LensDirtKernelUniforms) == 8);

void createLensDirtKernel(std::shared_ptr<TextureVK> lensTexture, std::shared_ptr<TextureVK> flaredTexture,
                          std::shared_ptr<TextureVK> output)
{
    const auto& appearance = *pipelineParameterManager->lensDirt->defocus->appearance;
    LensDirtKernelUniforms uniforms{appearance.lensDirtGlowInfluence->value,
                                    appearance.lensDirtKernelVignette->value};
    const EmbeddedResource& shader =
        targetVariant(formatOf(output), shaders::lensDirtKernelFragHalf, shaders::lensDirtKernelFragFloat);
    drawGenerator("Create Lens Dirt Kernel", {std::move(lensTexture), std::move(flaredTexture)}, std::move(output),
                  shader, &uniforms, sizeof(uniforms));
}
