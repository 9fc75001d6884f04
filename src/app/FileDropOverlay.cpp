/*
 * Draws the full-window overlay shown while files are dragged over the window: two dimming layers
 * and a three-by-two grid of targets, one per overridable texture, each showing that stage's
 * current image. A drop on a target, or a true return from displayTexture, loads the first dropped
 * file into that input texture and switches its override on. For the background, it also takes the
 * file's size as the project resolution. The drag enter, drag end and drop-applied times in the
 * app state drive the fade in and out and decide when the overlay stops drawing.
 */
#include "app/FileDropOverlay.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "core/Messages.h"
#include "core/Time.h"
#include "gpu/TextureVK.h"
#include "interface/ImGuiLayer.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"
#include "parameters/ParameterManagers.h"
#include "parameters/ProjectResolution.h"
#include "pipeline/TextureRegistries.h"

#include <SDL.h>

#include <algorithm>

namespace {

constexpr double fadeSeconds = 0.3;
constexpr ImGuiWindowFlags overlayFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
    | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
    | ImGuiWindowFlags_NoCollapse;
constexpr ImGuiWindowFlags fixedChildFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
constexpr int targetImageFlags = TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewLitClickArea
    | TextureViewNoMagnifier;

// Loads the first file of the last drag into the type's input texture. A
// file that does not load keeps everything as it was; the drop still counts
// as applied, so the overlay closes.
void applyDrop(OverridableTextures type)
{
    AppState& state = getAppState();
    // With no files recorded nothing is loaded and the applied time is not stamped, but a render
    // is still requested.
    if (!state.droppedFiles.empty()) {
        std::shared_ptr<TextureVK>& texture = getInputTextures().texture(type);
        if (TextureVK::recreateFromFile(texture, state.droppedFiles.front())) {
            // A type without a switch parameter yields a null pointer, and nothing is switched. A
            // failed load reaches neither this nor the resolution change.
            if (ParameterPtr<bool> overrideSwitch = pipelineParameterManager->overridableTextureToParameter(type))
                overrideSwitch->setValue(true);
            if (type == OverrideBackground)
                setProjectResolutionFromImage(static_cast<int>(texture->getWidth()),
                    static_cast<int>(texture->getHeight()));
        }
        // Stamped after success and failure alike; this time is what makes drawFileDropOverlay
        // stop drawing.
        state.fileDropAppliedTime = currentTimeTicks();
    }
    state.renderRequested = true;
}

} // namespace

std::shared_ptr<TextureVK> overridableTextureToStagePreview(OverridableTextures type)
{
    switch (type) {
    case OverrideBackground:
        return getInputTextures().background;
    case OverrideCamera:
        return outputSelectionToTexture(OutputCamera);
    case OverrideFlare:
        return outputSelectionToTexture(OutputFlare);
    case OverrideFlaremap:
        return outputSelectionToTexture(OutputFlaremap);
    case OverrideLensDirtGenerator:
        return outputSelectionToTexture(OutputLensDirtGenerator);
    case OverrideLensDirtDefocus:
        return outputSelectionToTexture(OutputLensDirtDefocus);
    }
    // Reached only for a value outside the enumerators, which is reported; the composite output is
    // shown instead.
    sendMessage(Error, "Overridable Texture to stage preview", "Unknown Overridable Texture!");
    return outputSelectionToTexture(OutputComposite);
}

float fileDropFade(int64_t now)
{
    const AppState& state = getAppState();
    // Whichever of enter and end came later sets the direction: a later enter fades in, otherwise
    // the overlay fades out. Equal times count as ended.
    const bool entering = state.fileDragEnterTime > state.fileDragEndTime;
    const int64_t start = entering ? state.fileDragEnterTime : state.fileDragEndTime;
    // In floating point: the times start at the far end of the tick range.
    const double elapsed = (static_cast<double>(now) - static_cast<double>(start)) / ticksPerSecond;
    const float progress = static_cast<float>(std::clamp(elapsed / fadeSeconds, 0.0, 1.0));
    // Example: 0.15 s after the drag ended, progress is 0.5 and the result 0.5; from 0.3 s on the
    // result is 0.
    return entering ? progress : 1.0f - progress;
}

void drawFileDropOverlay()
{
    AppState& state = getAppState();
    // A drop ends the drag and is applied in the same frame, on one clock tick
    // when the clock is coarse.
    if (state.fileDropAppliedTime > state.fileDragEnterTime && state.fileDropAppliedTime >= state.fileDragEndTime)
        return;
    // Escape ends the drag by stamping its end time, which starts the fade-out.
    if (ImGui::IsScancodePressed(SDL_SCANCODE_ESCAPE, true))
        state.fileDragEndTime = currentTimeTicks();
    // The plugin edition draws no overlay; the Escape handling above still runs for it.
    if (state.isPluginEdition)
        return;
    // A drop on the window arrives all at once, with only a few frames of
    // drag before the release: the boxes must be under the pointer at once.
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    // Full opacity while a file payload is held and the drag has not ended; otherwise the fade is
    // taken from the times.
    const bool filesHeld = payload && payload->IsDataType("FILES")
        && state.fileDragEnterTime > state.fileDragEndTime;
    const float fade = filesHeld ? 1.0f : fileDropFade(currentTimeTicks());
    // Below 0.1 nothing is drawn; during a fade-in, for example, that covers the first 0.03 s.
    if (fade < 0.1f)
        return;

    // Two dimming layers, each kept behind other windows: a full-size one at half the fade as its
    // alpha, then one scaled by the fade at 0.15 of it.
    ImGui::SetNextWindowBgAlpha(0.5f * fade);
    centerNextWindow(1.0f, false);
    ImGui::StyledBegin("File Drop background", nullptr, overlayFlags | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();
    ImGui::SetNextWindowBgAlpha(0.15f * fade);
    centerNextWindow(fade, false);
    ImGui::StyledBegin("File Drop background 2", nullptr, overlayFlags | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();

    // The target grid takes 0.75 of the window, scaled by the fade and shaped to the display image
    // aspect.
    centerNextWindowWithAspect(0.75f * fade, aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value),
        false);
    if (beginStyledWindow("File Drop", nullptr, overlayFlags)) {
        const float sx = ImGui::GetStyle().ItemSpacing.x;
        const ImVec2 available = ImGui::GetContentRegionAvail();
        // Three columns and two rows with one spacing between them. Example: 920 by 500 available
        // with a spacing of 10 gives cells of 300 by 245.
        const ImVec2 cell((available.x - 2.0f * sx) / 3.0f, (available.y - sx) / 2.0f);
        // A type whose value is not a multiple of 3 joins the line of the one before it; values of
        // 3 and up are drawn as the bottom row.
        for (int type = OverrideBackground; type <= OverrideLensDirtDefocus; ++type) {
            if (type % 3 != 0)
                ImGui::SameLine();
            drawFileDropTarget(static_cast<OverridableTextures>(type), cell, type >= 3);
        }
    }
    ImGui::End();
}

void drawFileDropTarget(OverridableTextures type, ImVec2 cellSize, bool bottomRow)
{
    ImGui::PushID(type);
    const std::string name = enumerationNames(OverridableTextures{})[type];
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::StyledBeginChild(name.c_str(), cellSize, false, fixedChildFlags);
    const float width = ImGui::GetContentRegionAvail().x;
    // Inner height is the image height at the display aspect for this width, plus one button line
    // and two spacings.
    const float height = width / aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value)
        + ImGui::GetFrameHeightWithSpacing() + 2.0f * style.ItemSpacing.y;
    // Top-row targets are pushed down to the bottom of their cell, so the two rows meet in the
    // middle; bottom-row targets stay at the top of theirs.
    if (!bottomRow)
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + cellSize.y - height);
    // Same name as the outer child, but begun inside it, so its id is scoped under the outer one.
    ImGui::StyledBeginChild(name.c_str(), ImVec2(width, height), true, fixedChildFlags);
    bool apply = displayTexture(overridableTextureToStagePreview(type).get(), 0.0f, targetImageFlags);
    if (ImGui::BeginDragDropTarget()) {
        // AcceptDragDropPayload comes first, so it is called every frame whatever displayTexture
        // returned.
        apply = ImGui::AcceptDragDropPayload("FILES") != nullptr || apply;
        ImGui::EndDragDropTarget();
    }
    if (apply)
        applyDrop(type);

    const ImVec4 clear(0.0f, 0.0f, 0.0f, 0.0f);
    // Clear button colours make the name button look like a plain label.
    ImGui::PushStyleColor(ImGuiCol_Button, clear);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, clear);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, clear);
    const float textWidth = ImGui::CalcTextSize(name.c_str()).x;
    // The name fades as space runs out: with a text width of 100, a free width of 150 gives alpha
    // 0.5, 200 or more gives 1, and 100 or less gives 0.
    const float alpha = textWidth > 0.0f
        ? std::clamp((ImGui::GetContentRegionAvail().x - textWidth) / textWidth, 0.0f, 1.0f)
        : 1.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
    ImGui::StyledButton(name.c_str(), ImGui::GetContentRegionAvail());
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    ImGui::EndChild();
    ImGui::EndChild();
    ImGui::PopID();
}
