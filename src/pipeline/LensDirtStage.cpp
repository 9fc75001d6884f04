#include "pipeline/LensDirtStage.h"

#include "app/TextureFolder.h"
#include "core/Color.h"
#include "core/Enumerations.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/DispersionOperations.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/InputSignature.h"
#include "pipeline/RenderTargetPools.h"
#include "pipeline/TextureRegistries.h"

#include <vector>

std::shared_ptr<TextureVK> lensDirtTexture;
std::shared_ptr<TextureVK> lensDirtKernelTexture;
std::shared_ptr<TextureVK> lensDirtDistortedTexture;
std::shared_ptr<TextureVK> lensDirtConvolvedTexture;
std::shared_ptr<TextureVK> lensDirtDefocusTexture;

namespace {

ReusedResult lensDirtResult;

} // namespace

float lensDirtDefocusBrightness(float scaleX, float scaleY)
{
    const float reciprocal = 1.0f / (scaleY * scaleX);
    return static_cast<float>(static_cast<double>(reciprocal) * 0.25);
}

void runLensDirtGeneratorStage()
{
    const PipelineParameterManager::LensDirt::Generator& parameters = *pipelineParameterManager->lensDirt->generator;
    StageOutputTextures& outputs = getStageOutputTextures();
    const VkFormat format = preferredFormat();

    // The particles cost most of a render; they depend on nothing but these.
    InputSignature signature;
    signature.addParameters(parameters)
        .add(pipelineParameterManager->projectResolution->value)
        .addFormat(format);
    if (parameters.overrideLensDirt->value) {
        // A replaced dirt image may be rewritten in place by its owner.
        signature.markChanging();
    } else {
        const std::vector<std::shared_ptr<TextureVK>>& smudgeTextures = getSmudgeTextures();
        signature.add(static_cast<uint64_t>(smudgeTextures.size()));
        for (const std::shared_ptr<TextureVK>& texture : smudgeTextures)
            signature.addLoadedTexture(texture);
    }
    if (lensDirtResult.holds(signature, {lensDirtTexture})) {
        outputs.lensDirt = lensDirtTexture;
        return;
    }
    lensDirtResult.forget();

    std::shared_ptr<TextureVK> dirt;
    if (parameters.overrideLensDirt->value) {
        dirt = getInputTextures().lensDirt;
    } else {
        const std::vector<std::shared_ptr<TextureVK>> smudgeTextures = getSmudgeTextures();
        const LinkedPair<int> resolution = pipelineParameterManager->projectResolution->value;
        TexturePairHandler& pairs = getTexturePairHandler();

        const PipelineParameterManager::LensDirt::Generator::Smudges& smudges = *parameters.smudges;
        ParticleSettings smudgeSettings;
        smudgeSettings.particles = smudges.smudgesCount->value;
        smudgeSettings.brightness = smudges.smudgesBrightness->value;
        smudgeSettings.gamma = smudges.smudgesGamma->value;
        smudgeSettings.size = smudges.smudgesSize->value;
        smudgeSettings.seed = smudges.smudgesSeed->value;
        const std::shared_ptr<TextureVK> smudgeLayer = pairs.getPair(resolution.first, resolution.second, false)->swap();
        particleSystem(smudgeTextures, smudgeLayer, smudgeSettings);

        const PipelineParameterManager::LensDirt::Generator::DustParticles& dust = *parameters.dustParticles;
        ParticleSettings dustSettings;
        dustSettings.particles = dust.dustParticlesCount->value;
        dustSettings.brightness = dust.dustParticlesBrightness->value * 230.0f;
        dustSettings.gamma = dust.dustParticlesGamma->value;
        dustSettings.size = static_cast<float>(static_cast<double>(dust.dustParticlesSize->value) * 0.03);
        dustSettings.seed = dust.dustParticlesSeed->value;
        const std::shared_ptr<TextureVK> dustLayer = pairs.getPair(resolution.first, resolution.second, false)->swap();
        particleSystem(smudgeTextures, dustLayer, dustSettings);

        addTextureToBase(dustLayer, smudgeLayer, false);
        dirt = dustLayer;
    }

    TextureVK::recreateAtProjectResolution(lensDirtTexture, true, format);
    undistortTexture(dirt, lensDirtTexture, parameters.lensDirtBending->value);
    outputs.lensDirt = lensDirtTexture;
    lensDirtResult.remember(signature, {lensDirtTexture});
}

void runLensDirtDefocusStage()
{
    const PipelineParameterManager::LensDirt::Defocus& parameters = *pipelineParameterManager->lensDirt->defocus;
    const PipelineParameterManager::LensDirt::Defocus::Appearance& appearance = *parameters.appearance;
    StageOutputTextures& outputs = getStageOutputTextures();
    if (parameters.overrideLensDirtDefocus->value) {
        outputs.lensDirtDefocus = getInputTextures().lensDirtDefocus;
        return;
    }
    const VkFormat format = preferredFormat();
    TexturePairHandler& pairs = getTexturePairHandler();

    TextureVK::recreateAtTextureSize(lensDirtKernelTexture, outputs.camera, false, format);
    createLensDirtKernel(outputs.camera, outputs.glow, lensDirtKernelTexture);
    outputs.lensDirtKernel = lensDirtKernelTexture;

    const float precision = precisionToFactor(appearance.lensDirtPrecision->value);
    const auto reducedWidth = static_cast<int>(static_cast<float>(lensDirtTexture->getWidth()) * precision);
    const auto reducedHeight = static_cast<int>(static_cast<float>(lensDirtTexture->getHeight()) * precision);
    const std::shared_ptr<TextureVK> reduced = pairs.getPair(reducedWidth, reducedHeight, true)->swap();
    copyTexture(outputs.lensDirt, reduced);

    TextureVK::recreateAtTextureSize(lensDirtDistortedTexture, reduced, false, format);
    distortTexture(reduced, lensDirtDistortedTexture, appearance.lensDirtExtensionType->value,
                   appearance.lensDirtDistortion->value);

    TextureVK::recreateAtTextureSize(lensDirtConvolvedTexture, lensDirtDistortedTexture, false, format);
    const LinkedPair<float> scale = appearance.lensDirtDefocusScale->value;
    convolve(lensDirtDistortedTexture, lensDirtKernelTexture, lensDirtConvolvedTexture, 3, scale.first, scale.second,
             appearance.lensDirtExtensionType->value, 1);

    const int convolvedWidth = static_cast<int>(lensDirtConvolvedTexture->getWidth());
    const int convolvedHeight = static_cast<int>(lensDirtConvolvedTexture->getHeight());
    const std::shared_ptr<TextureVK> restored = pairs.getPair(convolvedWidth, convolvedHeight, false)->swap();
    changeBrightness(lensDirtConvolvedTexture, restored, lensDirtDefocusBrightness(scale.first, scale.second));

    const std::shared_ptr<TextureVK> undistorted = pairs.getPair(convolvedWidth, convolvedHeight, false)->swap();
    undistortTexture(restored, undistorted, appearance.lensDirtDistortion->value);

    TextureVK::recreateAtTextureSize(lensDirtDefocusTexture, undistorted, false, format);
    const PipelineParameterManager::LensDirt::Defocus::Dispersion& dispersionParameters = *parameters.dispersion;
    dispersion(undistorted, lensDirtDefocusTexture, dispersionParameters.lensDirtDispersion->value,
               dispersionParameters.lensDirtDispersionSaturation->value,
               dispersionParameters.lensDirtDispersionSteps->value, Radial);
    outputs.lensDirtDefocus = lensDirtDefocusTexture;
}
