#include "pipeline/CompositeStage.h"

#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "pipeline/FinalAssembly.h"
#include "pipeline/TextureRegistries.h"

std::shared_ptr<TextureVK> compositeTexture;

void runCompositeStage()
{
    TextureVK::recreateAtProjectResolution(compositeTexture, true, preferredFormat());
    {
        // The snapshot keeps the layers alive through the draw whatever
        // replaces a slot meanwhile.
        const StageOutputTextures layers = getStageOutputTextures();
        finalAssembly(layers.glow, layers.lensDirtDefocus, layers.ghosts, getInputTextures().background,
                      compositeTexture);
    }
    getStageOutputTextures().composite = compositeTexture;
}
