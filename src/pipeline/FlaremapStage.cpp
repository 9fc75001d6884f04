#include "pipeline/FlaremapStage.h"

#include "core/Enumerations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/TextureRegistries.h"

#include <cmath>

std::shared_ptr<TextureVK> flaremapSourceTexture;
std::shared_ptr<TextureVK> flaremapTexture;
uint64_t flaremapEnergy = 0;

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
        default:
            break;
        }
        source = flaremapSourceTexture;
    }
    outputs.flaremapSource = source;

    TextureVK::recreateAtProjectResolution(flaremapTexture, resolution.first, resolution.second, true, format);
    const auto factor = static_cast<float>(std::pow(static_cast<double>(multiplier),
                                                    static_cast<double>(multiplierExponent)));
    changeBrightness(source, flaremapTexture, factor);
    flaremapEnergy = getTextureEnergy(flaremapTexture);
    outputs.flaremap = flaremapTexture;
}
