/*
 * Builds the flaremap at the project resolution from a source image: the replaced input, an image
 * drawn from the background, or a generated custom one. The source is scaled in brightness by
 * multiplier to the power of the exponent into flaremapTexture. A ReusedResult keyed by the
 * parameters, resolution and format skips the whole stage, but the signature is marked changing
 * whenever the source may be rewritten in place. Each new flaremap's energy is queued into a
 * buffer and read back only when flaremapEnergy is first called.
 */
#include "pipeline/FlaremapStage.h"

#include "core/Enumerations.h"
#include "gpu/ShaderStorageBufferVK.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/InputSignature.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/TextureRegistries.h"

#include <cmath>

std::shared_ptr<TextureVK> flaremapSourceTexture;
std::shared_ptr<TextureVK> flaremapTexture;

namespace {

InputSignature flaremapInputs;
ReusedResult flaremapResult;
// The stage measures every flaremap it makes into a buffer of its own; the
// sum is read when first asked for.
std::shared_ptr<ShaderStorageBufferVK> energyBuffer;
// True while a queued measurement has not been read; cleared once flaremapEnergy reads the buffer.
bool energyUnread = false;
uint64_t measuredEnergy = 0;

} // namespace

uint64_t flaremapEnergy()
{
    // Reads the buffer at most once per queued measurement; later calls return the stored value.
    if (energyUnread) {
        measuredEnergy = readTextureEnergy(*energyBuffer);
        energyUnread = false;
    }
    return measuredEnergy;
}

InputSignature flaremapSignature()
{
    // Changing whenever the slot holds something other than this stage's flaremap texture.
    if (getStageOutputTextures().flaremap != flaremapTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Flaremap").add(flaremapInputs);
}

void runFlaremapStage()
{
    const PipelineParameterManager::Flaremap& parameters = *pipelineParameterManager->flaremap;
    const bool overrideFlaremap = parameters.overrideFlaremap->value;
    const FlaremapGenerationMode mode = parameters.flaremapGenerationMode->value;
    const float multiplier = parameters.flaremapMultiplier->value;
    const int multiplierExponent = parameters.flaremapMultiplierExponent->value;
    const LinkedPair<int> resolution = pipelineParameterManager->projectResolution->value;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();
    // The replaceable inputs are read from their files on first use: they
    // are asked for only where they are drawn from.

    InputSignature signature;
    signature.addParameters(parameters).add(resolution).addFormat(format);
    // A replaced flaremap, and the background a flaremap is made from, may
    // be rewritten in place by their owners.
    if (overrideFlaremap || mode == FlaremapGenerateFromBackground)
        signature.markChanging();
    flaremapInputs = signature;
    // Both textures are checked, and both are republished on a hit.
    if (flaremapResult.holds(signature, {flaremapSourceTexture, flaremapTexture})) {
        outputs.flaremapSource = flaremapSourceTexture;
        outputs.flaremap = flaremapTexture;
        return;
    }
    flaremapResult.forget();

    std::shared_ptr<TextureVK> source;
    if (overrideFlaremap) {
        source = getInputTextures().flaremap;
    } else {
        TextureVK::recreateAtProjectResolution(flaremapSourceTexture, resolution.first, resolution.second, true,
                                               format);
        switch (mode) {
        case FlaremapGenerateFromBackground:
            flaremapFromBackground(getInputTextures().background, flaremapSourceTexture);
            break;
        case FlaremapCustom:
            generateFlaremap(flaremapSourceTexture);
            break;
        // Other modes draw nothing into the source here, and it is used as
        // recreateAtProjectResolution left it.
        default:
            break;
        }
        source = flaremapSourceTexture;
    }
    outputs.flaremapSource = source;

    TextureVK::recreateAtProjectResolution(flaremapTexture, resolution.first, resolution.second, true, format);
    // Taken in double before narrowing: for example, multiplier 2 and exponent 3 give a factor of
    // 8.
    const auto factor = static_cast<float>(std::pow(static_cast<double>(multiplier),
                                                    static_cast<double>(multiplierExponent)));
    changeBrightness(source, flaremapTexture, factor);
    // If the measurement could not be queued, the energy reads as 0 until the next flaremap is
    // made.
    energyUnread = queueTextureEnergy(flaremapTexture, energyBuffer);
    if (!energyUnread)
        measuredEnergy = 0;
    outputs.flaremap = flaremapTexture;
    // Stores flaremapSourceTexture even when the replaced input was the source; a hit republishes
    // that texture as the source.
    flaremapResult.remember(signature, {flaremapSourceTexture, flaremapTexture});
}
