#include "pipeline/CompositeStage.h"

#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/FinalAssembly.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/TextureRegistries.h"

std::shared_ptr<TextureVK> compositeTexture;

void runCompositeStage()
{
    const LinkedPair<int> resolution = pipelineParameterManager->projectResolution->value;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();

    TextureVK::recreateAtProjectResolution(compositeTexture, resolution.first, resolution.second, true, format);
    {
        // The snapshot keeps the layers alive through the draw whatever
        // replaces a slot meanwhile.
        const StageOutputTextures layers = outputs;
        // The replaceable inputs are read from their files on first use.
        finalAssembly(layers.glow, layers.lensDirtDefocus, layers.ghosts, getInputTextures().background,
                      compositeTexture);
    }
    outputs.composite = compositeTexture;
}
