#include "pipeline/FlaremapStage.h"

#include "core/Enumerations.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/TextureRegistries.h"

#include <cmath>

std::shared_ptr<TextureVK> flaremapSourceTexture;
std::shared_ptr<TextureVK> flaremapTexture;
uint64_t flaremapEnergy = 0;

void runFlaremapStage()
{
    const PipelineParameterManager::Flaremap& parameters = *pipelineParameterManager->flaremap;
    StageOutputTextures& outputs = getStageOutputTextures();
    const VkFormat format = preferredFormat();

    std::shared_ptr<TextureVK> source;
    if (parameters.overrideFlaremap->value) {
        source = getInputTextures().flaremap;
    } else {
        TextureVK::recreateAtProjectResolution(flaremapSourceTexture, true, format);
        switch (parameters.flaremapGenerationMode->value) {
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

    TextureVK::recreateAtProjectResolution(flaremapTexture, true, format);
    const auto factor = static_cast<float>(std::pow(static_cast<double>(parameters.flaremapMultiplier->value),
                                                    static_cast<double>(parameters.flaremapMultiplierExponent->value)));
    changeBrightness(source, flaremapTexture, factor);
    flaremapEnergy = getTextureEnergy(flaremapTexture);
    outputs.flaremap = flaremapTexture;
}
