/*
 * Builds the lens dirt in two steps, each keeping its result between runs. The generator either
 * takes the input dirt image or sums two particle layers, each drawn at brightness 1 and kept,
 * then scaled here. It then undistorts the sum by the bending into lensDirtTexture. The defocus
 * step makes a kernel from the camera image and the glow, shrinks the dirt by the precision,
 * distorts it, convolves it with the kernel, restores its brightness, undistorts it and applies
 * radial dispersion. The generator must run first: it stores its signature in lensDirtInputs and
 * publishes outputs.lensDirt, and the defocus signature reads both.
 */
#include "pipeline/LensDirtStage.h"

#include "core/Color.h"
#include "core/Enumerations.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/CameraStage.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/DispersionOperations.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/GlowStage.h"
#include "pipeline/InputSignature.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/RenderTargetPools.h"
#include "pipeline/TextureFolder.h"
#include "pipeline/TextureRegistries.h"

#include <vector>

// Kept across runs; the stage outputs point at these, and the kept-result records compare these
// very objects.
std::shared_ptr<TextureVK> lensDirtTexture;
std::shared_ptr<TextureVK> lensDirtKernelTexture;
std::shared_ptr<TextureVK> lensDirtDistortedTexture;
std::shared_ptr<TextureVK> lensDirtConvolvedTexture;
std::shared_ptr<TextureVK> lensDirtDefocusTexture;

namespace {

// lensDirtInputs holds the generator's signature from its latest run, for lensDirtSignature() to
// read.
ReusedResult lensDirtResult;
InputSignature lensDirtInputs;
ReusedResult lensDirtDefocusResult;

// Each particle layer is drawn at brightness 1 and kept on its own; its
// brightness is applied as the layers are summed. A brightness edit then
// draws no particle, and an edit of one layer's other values redraws that
// layer only.
struct ParticleLayer {
    std::shared_ptr<TextureVK> texture;
    ReusedResult result;
};
ParticleLayer smudgeLayer;
ParticleLayer dustLayer;

// The kernel reads the camera image and the glow, not the dirt: an edit of
// the dirt keeps it and its spectrum.
ReusedResult lensDirtKernelResult;

// When outputs.lensDirt is any texture other than lensDirtTexture, the signature is changing, so
// no later stage reuses a result built on it. Otherwise it is the generator's inputs under their
// own tag, and it is changing too whenever the dirt image is overridden, since being changing
// carries over.
InputSignature lensDirtSignature()
{
    if (getStageOutputTextures().lensDirt != lensDirtTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Lens Dirt").add(lensDirtInputs);
}

ParticleSettings smudgeParticles(const PipelineParameterManager::LensDirt::Generator::Smudges& smudges)
{
    ParticleSettings settings;
    settings.particles = smudges.smudgesCount->value;
    settings.brightness = smudges.smudgesBrightness->value;
    settings.gamma = smudges.smudgesGamma->value;
    settings.size = smudges.smudgesSize->value;
    settings.seed = smudges.smudgesSeed->value;
    return settings;
}

ParticleSettings dustParticles(const PipelineParameterManager::LensDirt::Generator::DustParticles& dust)
{
    ParticleSettings settings;
    settings.particles = dust.dustParticlesCount->value;
    // Dust values are scaled before drawing: a brightness of 0.5 becomes 115 and a size of 10
    // becomes 0.3.
    settings.brightness = dust.dustParticlesBrightness->value * 230.0f;
    settings.gamma = dust.dustParticlesGamma->value;
    settings.size = static_cast<float>(static_cast<double>(dust.dustParticlesSize->value) * 0.03);
    settings.seed = dust.dustParticlesSeed->value;
    return settings;
}

// The layer at brightness 1, redrawn only when its inputs changed.
const std::shared_ptr<TextureVK>& unlitParticleLayer(ParticleLayer& layer, const char* name, ParticleSettings settings,
                                                     const std::vector<std::shared_ptr<TextureVK>>& textures,
                                                     const InputSignature& shared)
{
    // Brightness is forced to 1 and left out of the signature, so raising the smudge brightness
    // from 0.5 to 0.8 keeps the layer and reruns only the scaling in the generator.
    settings.brightness = 1.0f;
    InputSignature signature;
    signature.add(name).add(settings.particles).add(settings.gamma).add(settings.size).add(settings.seed).add(shared);
    // Holds only while layer.texture is still the object the record was made with.
    if (layer.result.holds(signature, {layer.texture}))
        return layer.texture;
    // The record is dropped before the texture is remade and redrawn.
    layer.result.forget();
    const LinkedPair<int> resolution = pipelineParameterManager->projectResolution->value;
    TextureVK::recreateAtProjectResolution(layer.texture, resolution.first, resolution.second, false,
                                           preferredFormat());
    particleSystem(textures, layer.texture, settings);
    layer.result.remember(signature, {layer.texture});
    return layer.texture;
}

} // namespace

float lensDirtDefocusBrightness(float scaleX, float scaleY)
{
    const float reciprocal = 1.0f / (scaleY * scaleX);
    return static_cast<float>(static_cast<double>(reciprocal) * 0.25);
}

void runLensDirtGeneratorStage()
{
    const PipelineParameterManager::LensDirt::Generator& parameters = *pipelineParameterManager->lensDirt->generator;
    const bool overrideLensDirt = parameters.overrideLensDirt->value;
    const float bending = parameters.lensDirtBending->value;
    const ParticleSettings smudgeSettings = smudgeParticles(*parameters.smudges);
    const ParticleSettings dustSettings = dustParticles(*parameters.dustParticles);
    const LinkedPair<int> resolution = pipelineParameterManager->projectResolution->value;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();
    TexturePairHandler& pairs = getTexturePairHandler();
    // The smudge folder is read only when the generator draws with it.
    const std::vector<std::shared_ptr<TextureVK>> smudgeTextures =
        overrideLensDirt ? std::vector<std::shared_ptr<TextureVK>>{} : getSmudgeTextures();

    // The particles cost most of a render; they depend on nothing but these.
    InputSignature layerInputs;
    // The count goes in ahead of the textures, so the list's end is fixed; with an overridden dirt
    // image the list is empty and the count is 0.
    layerInputs.add(resolution).addFormat(format).add(static_cast<uint64_t>(smudgeTextures.size()));
    for (const std::shared_ptr<TextureVK>& texture : smudgeTextures)
        layerInputs.addLoadedTexture(texture);
    InputSignature signature;
    // The whole result depends on every generator parameter, while each layer depends only on
    // layerInputs and its own settings. A bending edit therefore redoes the sum and the
    // undistortion but redraws neither layer.
    signature.addParameters(parameters).add(layerInputs);
    // A replaced dirt image may be rewritten in place by its owner.
    if (overrideLensDirt)
        signature.markChanging();
    // Stored before the reuse check, so the defocus step sees this run's inputs when the result is
    // reused as well.
    lensDirtInputs = signature;
    if (lensDirtResult.holds(signature, {lensDirtTexture})) {
        outputs.lensDirt = lensDirtTexture;
        return;
    }
    lensDirtResult.forget();

    std::shared_ptr<TextureVK> dirt;
    if (overrideLensDirt) {
        // The input image is used as it is, with no particle layers; it is still undistorted by
        // the bending below.
        dirt = getInputTextures().lensDirt;
    } else {
        const std::shared_ptr<TextureVK>& smudges =
            unlitParticleLayer(smudgeLayer, "Smudges", smudgeSettings, smudgeTextures, layerInputs);
        const std::shared_ptr<TextureVK>& dust =
            unlitParticleLayer(dustLayer, "Dust", dustSettings, smudgeTextures, layerInputs);

        // Both requests find the same pool pair (same size, no mips), and each swap hands back its
        // other texture, so dirt and litDust are distinct. A third swap of this pair before the
        // undistortion would hand back dirt again.
        dirt = pairs.getPair(resolution.first, resolution.second, false)->swap();
        changeBrightness(smudges, dirt, smudgeSettings.brightness);
        const std::shared_ptr<TextureVK> litDust = pairs.getPair(resolution.first, resolution.second, false)->swap();
        changeBrightness(dust, litDust, dustSettings.brightness);
        addTextureToBase(dirt, litDust, false);
    }

    // The kept texture is mipmapped, unlike the pool textures the sum was built in.
    TextureVK::recreateAtProjectResolution(lensDirtTexture, resolution.first, resolution.second, true, format);
    undistortTexture(dirt, lensDirtTexture, bending);
    outputs.lensDirt = lensDirtTexture;
    lensDirtResult.remember(signature, {lensDirtTexture});
}

void runLensDirtDefocusStage()
{
    const PipelineParameterManager::LensDirt::Defocus& parameters = *pipelineParameterManager->lensDirt->defocus;
    const PipelineParameterManager::LensDirt::Defocus::Appearance& appearance = *parameters.appearance;
    const PipelineParameterManager::LensDirt::Defocus::Dispersion& dispersionParameters = *parameters.dispersion;
    const bool overrideDefocus = parameters.overrideLensDirtDefocus->value;
    const float precision = precisionToFactor(appearance.lensDirtPrecision->value);
    const ImageExtensionType extension = appearance.lensDirtExtensionType->value;
    const float distortion = appearance.lensDirtDistortion->value;
    const LinkedPair<float> scale = appearance.lensDirtDefocusScale->value;
    const float dispersionAmount = dispersionParameters.lensDirtDispersion->value;
    const float dispersionSaturation = dispersionParameters.lensDirtDispersionSaturation->value;
    const int dispersionSteps = dispersionParameters.lensDirtDispersionSteps->value;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();
    TexturePairHandler& pairs = getTexturePairHandler();
    // An overridden defocus publishes the input texture and returns without touching the kept
    // results or outputs.lensDirtKernel.
    if (overrideDefocus) {
        outputs.lensDirtDefocus = getInputTextures().lensDirtDefocus;
        return;
    }

    // The kernel is made from the camera image and the glow, and lights the
    // dirt the generator made.
    InputSignature signature;
    // The full result depends on the camera, glow and dirt signatures with their texture shapes,
    // every defocus parameter, tiling prevention and the format. The dirt signature is changing
    // whenever the dirt image is overridden or is not lensDirtTexture, and then this result is
    // never reused.
    signature.add(cameraSignature())
        .addTextureShape(outputs.camera)
        .add(glowSignature())
        .addTextureShape(outputs.glow)
        .add(lensDirtSignature())
        .addTextureShape(outputs.lensDirt)
        .addParameters(parameters)
        .add(pipelineParameterManager->preventTiling->value)
        .addFormat(format);
    // Reused only when both kept textures are still the same objects.
    if (lensDirtDefocusResult.holds(signature, {lensDirtKernelTexture, lensDirtDefocusTexture})) {
        outputs.lensDirtKernel = lensDirtKernelTexture;
        outputs.lensDirtDefocus = lensDirtDefocusTexture;
        return;
    }
    lensDirtDefocusResult.forget();

    // Leaves out the dirt, scale, precision, dispersion and tiling, so with only these changed the
    // kernel is kept; the same signature also goes to convolve with the kernel.
    InputSignature kernelSignature;
    kernelSignature.add("Lens Dirt Kernel")
        .add(cameraSignature())
        .addTextureShape(outputs.camera)
        .add(glowSignature())
        .addTextureShape(outputs.glow)
        .addParameter(appearance.lensDirtGlowInfluence)
        .addParameter(appearance.lensDirtKernelVignette)
        .addFormat(format);
    if (!lensDirtKernelResult.holds(kernelSignature, {lensDirtKernelTexture})) {
        lensDirtKernelResult.forget();
        TextureVK::recreateAtTextureSize(lensDirtKernelTexture, outputs.camera, false, format);
        createLensDirtKernel(outputs.camera, outputs.glow, lensDirtKernelTexture);
        lensDirtKernelResult.remember(kernelSignature, {lensDirtKernelTexture});
    }
    outputs.lensDirtKernel = lensDirtKernelTexture;

    // The dirt's size scaled by the precision factor and truncated: 1920 x 1080 at a factor of 0.5
    // gives 960 x 540.
    const auto reducedWidth = static_cast<int>(static_cast<float>(lensDirtTexture->getWidth()) * precision);
    const auto reducedHeight = static_cast<int>(static_cast<float>(lensDirtTexture->getHeight()) * precision);
    // Taken from a mipmapped pool pair, which is a different pair from the non-mipmapped one that
    // restored and undistorted use below, though their sizes match.
    const std::shared_ptr<TextureVK> reduced = pairs.getPair(reducedWidth, reducedHeight, true)->swap();
    copyTexture(outputs.lensDirt, reduced);

    TextureVK::recreateAtTextureSize(lensDirtDistortedTexture, reduced, false, format);
    distortTexture(reduced, lensDirtDistortedTexture, extension, distortion);

    TextureVK::recreateAtTextureSize(lensDirtConvolvedTexture, lensDirtDistortedTexture, false, format);
    convolve(lensDirtDistortedTexture, lensDirtKernelTexture, lensDirtConvolvedTexture, 3, scale.first, scale.second,
             extension, 1, &kernelSignature);

    const int convolvedWidth = static_cast<int>(lensDirtConvolvedTexture->getWidth());
    const int convolvedHeight = static_cast<int>(lensDirtConvolvedTexture->getHeight());
    const std::shared_ptr<TextureVK> restored = pairs.getPair(convolvedWidth, convolvedHeight, false)->swap();
    changeBrightness(lensDirtConvolvedTexture, restored, lensDirtDefocusBrightness(scale.first, scale.second));

    // Same pair as restored; the second swap gives its other texture, so restored is not
    // overwritten.
    const std::shared_ptr<TextureVK> undistorted = pairs.getPair(convolvedWidth, convolvedHeight, false)->swap();
    undistortTexture(restored, undistorted, distortion);

    TextureVK::recreateAtTextureSize(lensDirtDefocusTexture, undistorted, false, format);
    dispersion(undistorted, lensDirtDefocusTexture, dispersionAmount, dispersionSaturation, dispersionSteps, Radial);
    outputs.lensDirtDefocus = lensDirtDefocusTexture;
    // Both textures are recorded, so reuse also requires the kernel object to be unchanged.
    lensDirtDefocusResult.remember(signature, {lensDirtKernelTexture, lensDirtDefocusTexture});
}
