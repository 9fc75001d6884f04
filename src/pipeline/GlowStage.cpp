/*
 * Builds the glow layer. The flaremap is brightened and distorted, and under deflicker it is
 * normalised to a target energy. It is then reduced to the glow precision, convolved with the
 * flare as kernel, and undistorted back. The signature covers the flaremap and flare signatures
 * and shapes, every glow parameter, Advanced Deflicker, Prevent Tiling and the format, plus the
 * flaremap energy under deflicker; a match republishes the kept texture. The two early steps
 * borrow pooled textures, while the three kept textures are reallocated only on a size or format
 * mismatch.
 */
#include "pipeline/GlowStage.h"

#include "core/Color.h"
#include "core/Enumerations.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/FlareGenerationStage.h"
#include "pipeline/FlaremapStage.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/InputSignature.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/RenderTargetPools.h"
#include "pipeline/TextureRegistries.h"

#include <cmath>

std::shared_ptr<TextureVK> glowInputTexture;
std::shared_ptr<TextureVK> glowConvolvedTexture;
std::shared_ptr<TextureVK> glowTexture;

namespace {

InputSignature glowInputs;
ReusedResult glowResult;

} // namespace

InputSignature glowSignature()
{
    // A slot replaced by another stage yields a changing signature, which never matches, so no
    // reuse rests on a foreign texture.
    if (getStageOutputTextures().glow != glowTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Glow").add(glowInputs);
}

void runGlowStage()
{
    const PipelineParameterManager::Glow& parameters = *pipelineParameterManager->glow;
    const float brightness = parameters.glowBrightness->value;
    const int brightnessExponent = parameters.glowBrightnessExponent->value;
    const float distortion = parameters.glowDistortion->value;
    const float precision = precisionToFactor(parameters.glowPrecision->value);
    const LinkedPair<float> scale = parameters.glowScale->value;
    const ImageExtensionType extension = parameters.glowExtensionType->value;
    const bool advancedDeflicker = pipelineParameterManager->advancedDeflicker->value;
    // The convolution reads it itself: it counts among the glow's inputs.
    const bool preventTiling = pipelineParameterManager->preventTiling->value;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();
    TexturePairHandler& pairs = getTexturePairHandler();

    // The flare is the kernel; the flaremap's energy counts under deflicker.
    InputSignature signature;
    signature.add(flaremapSignature())
        .addTextureShape(outputs.flaremap)
        .add(flareSignature())
        .addTextureShape(outputs.flare)
        .addParameters(parameters)
        .add(advancedDeflicker)
        .add(preventTiling)
        .addFormat(format);
    // The energy joins the signature only when it can change the result.
    if (advancedDeflicker)
        signature.add(flaremapEnergy());
    // The inputs are stored before the reuse check, so glowSignature reflects this run either way.
    glowInputs = signature;
    if (glowResult.holds(signature, {glowTexture})) {
        outputs.glow = glowTexture;
        return;
    }
    glowResult.forget();

    const std::shared_ptr<TextureVK> flaremap = outputs.flaremap;
    const auto width = static_cast<int>(flaremap->getWidth());
    const auto height = static_cast<int>(flaremap->getHeight());

    // These textures come from the pair pool at the flaremap's size and are not kept between runs.
    const std::shared_ptr<TextureVK> brightened = pairs.getPair(width, height, true)->swap();
    // The factor is brightness raised to the exponent, times the glow scale. Brightness 2 with
    // exponent 3 gives 8 * 14 = 112.
    const float factor = static_cast<float>(std::pow(static_cast<double>(brightness),
                                                     static_cast<double>(brightnessExponent))) *
                         glowBrightnessScale;
    changeBrightness(flaremap, brightened, factor);

    const std::shared_ptr<TextureVK> distorted = pairs.getPair(width, height, true)->swap();
    distortTexture(brightened, distorted, Clip, distortion);

    if (advancedDeflicker) {
        // In 64 bits: the product of a bright flaremap's energy wraps in 32.
        normalizeBrightness(distorted, flaremapEnergy() * static_cast<uint64_t>(glowBrightnessScale));
        // The mipmaps are rebuilt so that they match the normalised image.
        distorted->buildMipmaps();
    }

    // Each side is truncated: 1920 at precision 0.25 gives 480.
    const auto reducedWidth = static_cast<uint32_t>(static_cast<float>(distorted->getWidth()) * precision);
    const auto reducedHeight = static_cast<uint32_t>(static_cast<float>(distorted->getHeight()) * precision);
    TextureVK::recreateAtMismatch(glowInputTexture, reducedWidth, reducedHeight, false, format);
    copyTexture(distorted, glowInputTexture);

    TextureVK::recreateAtTextureSize(glowConvolvedTexture, glowInputTexture, false, format);
    // The flare's signature is passed along so the convolution can keep the flare's spectrum while
    // the flare is unchanged.
    const InputSignature kernelSignature = flareSignature();
    convolve(glowInputTexture, outputs.flare, glowConvolvedTexture, 3, scale.first, scale.second, extension, 1,
             &kernelSignature);

    TextureVK::recreateAtTextureSize(glowTexture, glowConvolvedTexture, false, format);
    // Undoing the same distortion returns the glow to the flaremap's geometry.
    undistortTexture(glowConvolvedTexture, glowTexture, distortion);
    outputs.glow = glowTexture;
    // The result is remembered only once the glow is published.
    glowResult.remember(signature, {glowTexture});
}
