/*
 * Computes the flare from the camera image. The image is placed in a power-of-two square and
 * transformed forward into a power spectrum, which is optionally masked, smoothed, coloured by a
 * freshly generated palette, and finally written into flareTexture by discometry. Two ReusedResult
 * caches cut the work: the whole flare is reused while its signature and textures hold, and the
 * power spectrum is reused while only flare parameters change. flareInputs keeps the latest
 * signature, which flareSignature reports while the slot still holds this stage's flare.
 */
#include "pipeline/FlareGenerationStage.h"

#include "core/Enumerations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/CameraStage.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/DispersionOperations.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/FourierSpectrumOperations.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/InputSignature.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/RenderTargetPools.h"
#include "pipeline/TextureRegistries.h"

#include <algorithm>

std::shared_ptr<TextureVK> flareTexture;

namespace {

// Assigned on every non-override run, including runs that reuse the kept flare.
InputSignature flareInputs;
ReusedResult flareResult;

// The power spectrum depends on the camera image alone: an edit of the
// flare's own values starts from it instead of transforming the camera again.
std::shared_ptr<TextureVK> powerSpectrumTexture;
ReusedResult powerSpectrumResult;

} // namespace

InputSignature flareSignature()
{
    // With "Override Flare" the slot holds the input texture, so the signature is changing even
    // though flareInputs still holds an older run's value.
    if (getStageOutputTextures().flare != flareTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Flare").add(flareInputs);
}

int spectrumSize(unsigned cameraWidth, unsigned cameraHeight)
{
    // The transform takes one square of one size, and writes nothing below
    // the minimum: a non-square or small camera image is padded, so that its
    // flare is always computed afresh.
    return nextPowerOfTwo(std::max({cameraWidth, cameraHeight, minimumSpectrumSize}));
}

void runFlareGenerationStage()
{
    const PipelineParameterManager::FlareGeneration& parameters = *pipelineParameterManager->flareGeneration;
    const bool overrideFlare = parameters.overrideFlare->value;
    const bool applyFlareMask = parameters.processing->applyFlareMask->value;
    const float flareMaskSmoothness = parameters.processing->flareMaskSmoothness->value;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();
    TexturePairHandler& pairs = getTexturePairHandler();
    // Returns before flareInputs or either cache is touched, so the kept flare survives an
    // override.
    if (overrideFlare) {
        outputs.flare = getInputTextures().flare;
        return;
    }

    const std::shared_ptr<TextureVK> camera = outputs.camera;
    const int side = spectrumSize(camera->getWidth(), camera->getHeight());

    InputSignature signature;
    signature.add(cameraSignature()).addTextureShape(camera).addParameters(parameters).addFormat(format);
    flareInputs = signature;
    // The cache also checks the palette, because the flare is made from it and the stage
    // republishes both.
    if (flareResult.holds(signature, {flareTexture, outputs.colorPalette})) {
        outputs.flare = flareTexture;
        return;
    }
    flareResult.forget();
    // Each call takes one texture from a side-by-side pair, so each intermediate below gets its
    // own working texture.
    auto nextPairTexture = [&pairs, side] { return pairs.getPair(side, side, false)->swap(); };

    InputSignature spectrumSignature;
    // Leaves out the flare parameters, so a change to them reuses the spectrum; it does include
    // the side, which flareSignature omits.
    spectrumSignature.add(cameraSignature()).addTextureShape(camera).add(static_cast<int32_t>(side)).addFormat(format);
    if (!powerSpectrumResult.holds(spectrumSignature, {powerSpectrumTexture})) {
        powerSpectrumResult.forget();
        const std::shared_ptr<TextureVK> placed = nextPairTexture();
        placeInsideTexture(camera, placed, Clip);

        const std::shared_ptr<ConvolutionTextureCollection> spectra =
            getConvolutionCollectionHandler().getCollection(side);
        // Three channels are transformed; the placed camera image's alpha is not.
        fftForward(placed, spectra->baseReal, spectra->baseImaginary, 3);

        TextureVK::recreateAtMismatch(powerSpectrumTexture, static_cast<uint32_t>(side), static_cast<uint32_t>(side),
                                      false, format);
        complexToPowerSpectrum(spectra->baseReal, spectra->baseImaginary, powerSpectrumTexture);
        powerSpectrumResult.remember(spectrumSignature, {powerSpectrumTexture});
    }
    std::shared_ptr<TextureVK> spectrum = powerSpectrumTexture;
    if (applyFlareMask) {
        const std::shared_ptr<TextureVK> masked = nextPairTexture();
        applyCircularMask(spectrum, masked, flareMaskSmoothness);
        spectrum = masked;
    }
    const std::shared_ptr<TextureVK> smoothed = nextPairTexture();
    smoothPowerSpectrum(spectrum, smoothed);

    // The palette is a 500×100 texture kept in the stage outputs and regenerated on every run that
    // misses the cache.
    TextureVK::recreateAtMismatch(outputs.colorPalette, 500, 100, false, format);
    generateColorPalette(outputs.colorPalette);

    const std::shared_ptr<TextureVK> colored = nextPairTexture();
    colorPowerSpectrum(smoothed, outputs.colorPalette, colored);

    // Created with mip levels, unlike the pair textures used above.
    TextureVK::recreateAtMismatch(flareTexture, static_cast<uint32_t>(side), static_cast<uint32_t>(side), true, format);
    discometry(colored, flareTexture);
    outputs.flare = flareTexture;
    // Remembered only after every step, so an early exit can never leave a signature cached
    // without a flare behind it.
    flareResult.remember(signature, {flareTexture, outputs.colorPalette});
}
