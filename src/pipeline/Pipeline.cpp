/*
 * Turns the output selection into a set of stages and runs them in stage-number order, with each
 * stage wrapped in calls to an optional observer. AppState carries the run between calls.
 * executedStages names the stages of the latest run, renderRequested is cleared when a run
 * finishes, and every run appends one duration and one running average.
 */
#include "pipeline/Pipeline.h"

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/Messages.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/PipelineCacheVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/CameraStage.h"
#include "pipeline/CompositeStage.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/FlareGenerationStage.h"
#include "pipeline/FlaremapStage.h"
#include "pipeline/GhostsStage.h"
#include "pipeline/GlowStage.h"
#include "pipeline/LensDirtStage.h"
#include "pipeline/TextureRegistries.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

// Membership matters here, not order: runPipeline walks the stage numbers from StageCamera to
// StageComposite and runs those listed.
std::vector<int> stagesOfOutputSelection(int outputSelection)
{
    switch (outputSelection) {
    case OutputBackground:
        return {StageBackground};
    case OutputCamera:
        return {StageCamera};
    case OutputFlare:
        return {StageCamera, StageFlareGeneration};
    case OutputFlaremap:
        return {StageBackground, StageFlaremap};
    case OutputGlow:
        return {StageBackground, StageCamera, StageFlareGeneration, StageFlaremap, StageGlow};
    case OutputLensDirtGenerator:
    case OutputLensDirtKernel:
    case OutputLensDirtDefocus:
        // All three lens dirt outputs need the same stages, since StageLensDirt runs both the
        // generator and the defocus step.
        return {StageBackground, StageCamera, StageFlareGeneration, StageFlaremap, StageGlow, StageLensDirt};
    case OutputGhosts:
    case OutputSelectedGhost:
        return {StageBackground, StageCamera, StageFlaremap, StageGhosts};
    case OutputComposite:
        return {StageBackground, StageCamera,   StageFlareGeneration, StageFlaremap,
                StageGlow,       StageLensDirt, StageGhosts,          StageComposite};
    default:
        return {};
    }
}

namespace {

StageObserver stageObserver;

void runStage(int stage)
{
    if (stageObserver)
        stageObserver(stage, true);
    switch (stage) {
    case StageCamera:
        runCameraStage();
        break;
    case StageFlareGeneration:
        runFlareGenerationStage();
        break;
    case StageFlaremap:
        runFlaremapStage();
        break;
    case StageGlow:
        runGlowStage();
        break;
    case StageLensDirt:
        // The generator must come first: the defocus signature and its copy of the dirt read what
        // the generator published.
        runLensDirtGeneratorStage();
        runLensDirtDefocusStage();
        break;
    case StageGhosts:
        runGhostsStage();
        break;
    case StageComposite:
        runCompositeStage();
        break;
    default:
        // The background is an input texture, not a stage of its own.
        break;
    }
    if (stageObserver)
        stageObserver(stage, false);
}

} // namespace

void setStageObserver(StageObserver observer)
{
    stageObserver = std::move(observer);
}

void runPipeline()
{
    AppState& state = getAppState();
    // Without set-up, every call warns and renders nothing.
    if (!state.setupDone) {
        sendMessage(WarningPopup, "Glimmerdrome", "Initialization was not successful, exiting.");
        return;
    }
    // Returns before executedStages is cleared, so it keeps the stages of the last run that
    // happened.
    if (!state.renderRequested && !state.renderContinuously)
        return;

    // Cleared before the selection is checked, so an unknown selection leaves it empty.
    state.executedStages.clear();
    const int outputSelection = static_cast<int>(pipelineParameterManager->outputSelection->value);
    const std::vector<int> stages = stagesOfOutputSelection(outputSelection);
    if (stages.empty()) {
        sendMessage(WarningPopup, "Output selection", "Unknown Output selection, no stages will be executed!");
        return;
    }
    state.executedStages.insert(state.executedStages.end(), stages.begin(), stages.end());

    const auto start = std::chrono::steady_clock::now();
    beginKernelSpectrumRun();
    for (int stage = StageCamera; stage <= StageComposite; ++stage) {
        if (std::find(state.executedStages.begin(), state.executedStages.end(), stage) != state.executedStages.end())
            runStage(stage);
    }

    CommandBufferVK::cleanup();
    // Pipelines compiled by this run are there for the next process too.
    keepPipelineCache();
    getGhostTextureMap().pruneGhostTextures();
    state.renderRequested = false;

    const auto end = std::chrono::steady_clock::now();
    const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    // Integer division truncates to whole milliseconds: 16 900 000 ns is stored as 16.
    state.frameDurations.push_back(static_cast<float>(nanoseconds / 1000000));

    const size_t count = state.frameDurations.size();
    float average = 0.0f;
    // The mean skips the first recorded duration, and with a single entry the average is 0.
    // Durations of 120, 16 and 18 give (16 + 18) / 2 = 17.
    if (count >= 2) {
        // The first run compiles the pipelines and would skew the mean.
        float sum = 0.0f;
        for (size_t i = 1; i < count; ++i)
            sum += state.frameDurations[i];
        average = sum / static_cast<float>(count - 1);
    }
    state.averageFrameDurations.push_back(average);
}
