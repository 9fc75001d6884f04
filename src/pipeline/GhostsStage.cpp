/*
 * Runs the ghosts stage. It builds the ghost kernel by defocusing the camera image with a chirp
 * kernel and reduces the flaremap to the ghost precision. It then renders preset previews on
 * request, and finally renders each visible ghost of the group and sums them. The kernel and the
 * reduced flaremap are each cached with an InputSignature and a ReusedResult, and are republished
 * unchanged while their inputs match. Their signature functions report the stored inputs only
 * while the published slot still holds the stage's own texture, so no later stage reuses work that
 * was built on a foreign texture.
 */
#include "pipeline/GhostsStage.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "core/Enumerations.h"
#include "gpu/TextureOperations.h"
#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Templates.h"
#include "pipeline/CameraStage.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/FlaremapStage.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/GhostRendering.h"
#include "pipeline/InputSignature.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/TextureRegistries.h"

#include <memory>
#include <vector>

namespace {

// Kept between runs and reallocated only when a size, precision or the
// working format changes.
std::shared_ptr<TextureVK> chirpKernelTexture;
// These are the kernel chain's intermediates: the camera at the ghost texture precision, then its
// defocused convolution. The brightened result that gets published is the last of them.
std::shared_ptr<TextureVK> ghostKernelSource;
std::shared_ptr<TextureVK> ghostKernelConvolved;
std::shared_ptr<TextureVK> ghostKernelTexture;
std::shared_ptr<TextureVK> ghostFlaremapTexture;
std::shared_ptr<TextureVK> ghostsSumTexture;

// These are the inputs last used for the kernel. They are stored even when the build is skipped,
// so ghostKernelSignature always describes the current run.
InputSignature ghostKernelInputs;
ReusedResult ghostKernelResult;
InputSignature ghostFlaremapInputs;
ReusedResult ghostFlaremapResult;

bool ghostPresetsPanelOpen()
{
    auto& panels = getAppState().openPanels;
    // try_emplace leaves an existing entry untouched and records a panel that was never seen as
    // closed, so an unknown panel reads false.
    auto [entry, inserted] = panels.try_emplace(PanelGhostPresets, false);
    return entry->second;
}

} // namespace

InputSignature ghostKernelSignature()
{
    // This compares pointers. If another stage replaced the slot, the stored inputs no longer
    // describe it, and a changing signature never matches.
    if (getStageOutputTextures().ghostKernel != ghostKernelTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Ghost Kernel").add(ghostKernelInputs);
}

InputSignature ghostFlaremapSignature()
{
    if (getStageOutputTextures().ghostFlaremap != ghostFlaremapTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Ghost Flaremap").add(ghostFlaremapInputs);
}

void prepareGhostFlaremap()
{
    const auto& texture = *pipelineParameterManager->ghosts->texture;
    const float factor = precisionToFactor(texture.ghostTexturePrecision->value);
    const float defocus = texture.ghostTextureDefocusAmount->value;
    const bool preventTiling = pipelineParameterManager->preventTiling->value;
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();

    InputSignature signature;
    // The kernel depends on the camera's signature and shape, every ghost texture parameter,
    // Prevent Tiling and the format.
    signature.add(cameraSignature())
        .addTextureShape(outputs.camera)
        .addParameters(texture)
        .add(preventTiling)
        .addFormat(format);
    // The inputs are stored before the reuse check, so they reflect this run whether or not the
    // kernel is rebuilt.
    ghostKernelInputs = signature;
    if (ghostKernelResult.holds(signature, {ghostKernelTexture})) {
        outputs.ghostKernel = ghostKernelTexture;
        return;
    }
    // The old result is invalidated before rebuilding begins, so the texture is never taken as
    // valid while it is half rewritten.
    ghostKernelResult.forget();

    // The chirp kernel is fixed at 1024x1024 and kept across runs. It is reallocated only when its
    // size or format differ.
    TextureVK::recreateAtMismatch(chirpKernelTexture, 1024, 1024, false, format);
    generateChirpKernel(chirpKernelTexture);

    const std::shared_ptr<TextureVK> camera = outputs.camera;
    // Copying into a smaller texture resamples the camera to the ghost texture precision: a factor
    // of 0.5 on 1920x1080 gives 960x540.
    TextureVK::recreateAtMismatch(ghostKernelSource, scaledSide(camera->getWidth(), factor),
                                  scaledSide(camera->getHeight(), factor), false, format);
    copyTexture(camera, ghostKernelSource);

    TextureVK::recreateAtTextureSize(ghostKernelConvolved, ghostKernelSource, false, format);
    // The convolution uses one channel, with the defocus amount as the kernel size on both axes.
    convolve(ghostKernelSource, chirpKernelTexture, ghostKernelConvolved, 1, defocus, defocus, 0, 1);

    // A defocus of 2 scales the convolved kernel by 0.025.
    const float brightness = ghostKernelBrightness(defocus);
    TextureVK::recreateAtTextureSize(ghostKernelTexture, ghostKernelConvolved, false, format);
    changeBrightness(ghostKernelConvolved, ghostKernelTexture, brightness);
    outputs.ghostKernel = ghostKernelTexture;
    // The result is remembered only after it is fully built and published.
    ghostKernelResult.remember(signature, {ghostKernelTexture});
}

void runGhostsStage()
{
    const auto& ghosts = *pipelineParameterManager->ghosts;
    const auto& general = *ghosts.general;
    const float factor = precisionToFactor(general.ghostsPrecision->value);
    const bool generateGhosts = ghosts.generateGhosts->value;
    const bool selectedGhostOnly = pipelineParameterManager->outputSelection->value == OutputSelectedGhost;
    const int selectedGhost = general.currentlySelectedGhost->value;
    const int selectedTemplate = general.currentlySelectedGhostTemplate->value;
    // Single-ghost presets are previewed only while the preset panel is open in that browser mode.
    const bool showSelectedTemplate =
        ghostPresetsPanelOpen() && guiParameterManager->presetBrowserMode->value == SingleGhosts;
    // Copies of both lists: rendering never changes them, but a reloaded
    // list must not be read outside its end.
    const std::vector<std::shared_ptr<Ghost>> templates = ghostTemplates;
    const std::vector<std::shared_ptr<Ghost>> group = general.ghostsList->value.getGhosts();
    const VkFormat format = preferredFormat();
    AppState& state = getAppState();
    StageOutputTextures& outputs = getStageOutputTextures();

    // The kernel is published before any ghost renders, since ghost rendering convolves with it.
    prepareGhostFlaremap();

    const std::shared_ptr<TextureVK> flaremap = outputs.flaremap;
    InputSignature flaremapInputs;
    // The flaremap's own signature and shape, the precision factor and the format decide whether
    // the reduced copy can be kept.
    flaremapInputs.add(flaremapSignature()).addTextureShape(flaremap).add(factor).addFormat(format);
    ghostFlaremapInputs = flaremapInputs;
    if (!ghostFlaremapResult.holds(flaremapInputs, {ghostFlaremapTexture})) {
        ghostFlaremapResult.forget();
        TextureVK::recreateAtMismatch(ghostFlaremapTexture, scaledSide(flaremap->getWidth(), factor),
                                      scaledSide(flaremap->getHeight(), factor), true, format);
        copyTexture(flaremap, ghostFlaremapTexture);
        ghostFlaremapResult.remember(flaremapInputs, {ghostFlaremapTexture});
    }
    outputs.ghostFlaremap = ghostFlaremapTexture;

    // The index range and null are checked, so a stale selection renders nothing.
    if (showSelectedTemplate) {
        if (selectedTemplate >= 0 && selectedTemplate < static_cast<int>(templates.size()) &&
            templates[selectedTemplate])
            renderGhost(*templates[selectedTemplate]);
    }
    // This is a one-shot request: every template renders once, then the flag clears so later runs
    // skip them.
    if (state.renderGhostPresetsOnce) {
        for (const auto& ghostTemplate : templates)
            if (ghostTemplate)
                renderGhost(*ghostTemplate);
        state.renderGhostPresetsOnce = false;
    }

    // Only the selected ghost renders. The sum texture and outputs.ghosts are left as they were.
    if (selectedGhostOnly) {
        if (selectedGhost >= 0 && selectedGhost < static_cast<int>(group.size()) && group[selectedGhost])
            renderGhost(*group[selectedGhost]);
        return;
    }

    TextureVK::recreateAtTextureSize(ghostsSumTexture, ghostFlaremapTexture, false, format);
    // A fresh texture holds whatever the memory held, and scaling it by zero
    // would keep any NaN or infinity in it; the flaremap of the same size is
    // finite, so the sum starts as that scaled to black.
    changeBrightness(ghostFlaremapTexture, ghostsSumTexture, 0.0f);
    if (!generateGhosts)
        return;
    for (const auto& ghost : group) {
        // Null entries and hidden ghosts add nothing to the sum.
        if (!ghost || !ghost->visibility->value)
            continue;
        renderGhost(*ghost);
        // After rendering, the ghost's texture is looked up by its id and added to the running
        // sum.
        addTextureToBase(ghostsSumTexture, getGhostTextureMap().getGhostTexture(ghost->getId()), false);
    }
    outputs.ghosts = ghostsSumTexture;
}
