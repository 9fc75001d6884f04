#include "pipeline/GhostsStage.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "core/Enumerations.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Templates.h"
#include "pipeline/CameraStage.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/GhostRendering.h"
#include "pipeline/InputSignature.h"
#include "pipeline/TextureRegistries.h"

#include <memory>
#include <vector>

namespace {

// Kept between runs and reallocated only when a size, precision or the
// working format changes.
std::shared_ptr<TextureVK> chirpKernelTexture;
std::shared_ptr<TextureVK> ghostKernelSource;
std::shared_ptr<TextureVK> ghostKernelConvolved;
std::shared_ptr<TextureVK> ghostKernelTexture;
std::shared_ptr<TextureVK> ghostFlaremapTexture;
std::shared_ptr<TextureVK> ghostsSumTexture;

InputSignature ghostKernelInputs;
ReusedResult ghostKernelResult;

bool ghostPresetsPanelOpen()
{
    auto& panels = getAppState().openPanels;
    auto [entry, inserted] = panels.try_emplace(PanelGhostPresets, false);
    return entry->second;
}

} // namespace

InputSignature ghostKernelSignature()
{
    if (getStageOutputTextures().ghostKernel != ghostKernelTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Ghost Kernel").add(ghostKernelInputs);
}

void prepareGhostFlaremap()
{
    const auto& texture = *pipelineParameterManager->ghosts->texture;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();

    InputSignature signature;
    signature.add(cameraSignature())
        .addTextureShape(outputs.camera)
        .addParameters(texture)
        .add(pipelineParameterManager->preventTiling->value)
        .addFormat(format);
    ghostKernelInputs = signature;
    if (ghostKernelResult.holds(signature, {ghostKernelTexture})) {
        outputs.ghostKernel = ghostKernelTexture;
        return;
    }
    ghostKernelResult.forget();

    TextureVK::recreateAtMismatch(chirpKernelTexture, 1024, 1024, false, format);
    generateChirpKernel(chirpKernelTexture);

    const float factor = precisionToFactor(texture.ghostTexturePrecision->value);
    const std::shared_ptr<TextureVK> camera = outputs.camera;
    TextureVK::recreateAtMismatch(ghostKernelSource, scaledSide(camera->getWidth(), factor),
                                  scaledSide(camera->getHeight(), factor), false, format);
    copyTexture(camera, ghostKernelSource);

    const float defocus = texture.ghostTextureDefocusAmount->value;
    TextureVK::recreateAtTextureSize(ghostKernelConvolved, ghostKernelSource, false, format);
    convolve(ghostKernelSource, chirpKernelTexture, ghostKernelConvolved, 1, defocus, defocus, 0, 1);

    const float brightness = ghostKernelBrightness(defocus);
    TextureVK::recreateAtTextureSize(ghostKernelTexture, ghostKernelConvolved, false, format);
    changeBrightness(ghostKernelConvolved, ghostKernelTexture, brightness);
    outputs.ghostKernel = ghostKernelTexture;
    ghostKernelResult.remember(signature, {ghostKernelTexture});
}

void runGhostsStage()
{
    const auto& ghosts = *pipelineParameterManager->ghosts;
    const auto& general = *ghosts.general;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();

    prepareGhostFlaremap();

    const float factor = precisionToFactor(general.ghostsPrecision->value);
    const std::shared_ptr<TextureVK> flaremap = outputs.flaremap;
    TextureVK::recreateAtMismatch(ghostFlaremapTexture, scaledSide(flaremap->getWidth(), factor),
                                  scaledSide(flaremap->getHeight(), factor), true, format);
    copyTexture(flaremap, ghostFlaremapTexture);
    outputs.ghostFlaremap = ghostFlaremapTexture;

    // A copy of the template list: rendering never changes it, but a
    // reloaded list must not be read outside its end.
    const std::vector<std::shared_ptr<Ghost>> templates = ghostTemplates;
    if (ghostPresetsPanelOpen() && guiParameterManager->presetBrowserMode->value == SingleGhosts) {
        const int index = general.currentlySelectedGhostTemplate->value;
        if (index >= 0 && index < static_cast<int>(templates.size()) && templates[index])
            renderGhost(*templates[index]);
    }
    AppState& state = getAppState();
    if (state.renderGhostPresetsOnce) {
        for (const auto& ghostTemplate : templates)
            if (ghostTemplate)
                renderGhost(*ghostTemplate);
        state.renderGhostPresetsOnce = false;
    }

    const std::vector<std::shared_ptr<Ghost>> group = general.ghostsList->value.getGhosts();
    if (pipelineParameterManager->outputSelection->value == OutputSelectedGhost) {
        const int selected = general.currentlySelectedGhost->value;
        if (selected >= 0 && selected < static_cast<int>(group.size()) && group[selected])
            renderGhost(*group[selected]);
        return;
    }

    TextureVK::recreateAtTextureSize(ghostsSumTexture, ghostFlaremapTexture, false, format);
    // A fresh texture holds whatever the memory held, and scaling it by zero
    // would keep any NaN or infinity in it; the flaremap of the same size is
    // finite, so the sum starts as that scaled to black.
    changeBrightness(ghostFlaremapTexture, ghostsSumTexture, 0.0f);
    if (!ghosts.generateGhosts->value)
        return;
    for (const auto& ghost : group) {
        if (!ghost || !ghost->visibility->value)
            continue;
        renderGhost(*ghost);
        addTextureToBase(ghostsSumTexture, getGhostTextureMap().getGhostTexture(ghost->getId()), false);
    }
    outputs.ghosts = ghostsSumTexture;
}
