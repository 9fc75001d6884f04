// The two transient overlays of the panel pass: the change the last undo or
// redo applied, and the outcome of the last file load or save.

#include "app/Panels.h"

#include "core/AppState.h"
#include "core/Time.h"
#include "gpu/TextureVK.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterChangeView.h"
#include "interface/StyledDrawing.h"
#include "parameters/ParameterChange.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double overlaySeconds = 4.0;
constexpr ImGuiWindowFlags overlayFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
    | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
    | ImGuiWindowFlags_NoCollapse;

double secondsSince(int64_t ticks)
{
    return ticksToSeconds(currentTimeTicks() - ticks);
}

const std::shared_ptr<TextureVK>& fileOperationIcon(int32_t status)
{
    const InterfaceElements& icons = getInterfaceElements();
    switch (status) {
    case FileSaved:
        return icons.savedIcon;
    case FileSaveFailed:
        return icons.saveFailedIcon;
    case FileLoaded:
        return icons.loadedIcon;
    case FileLoadFailed:
        return icons.loadFailedIcon;
    default:
        return icons.missingIcon;
    }
}

} // namespace

void drawUndoRedoToast()
{
    if (!lastUndoRedoChange)
        return;
    if (secondsSince(getAppState().lastUndoRedoTime) > overlaySeconds) {
        // The stacks keep their own references; the toast lets go of its one.
        lastUndoRedoChange.reset();
        return;
    }
    // Placed before it begins: set inside, the size would take effect only
    // from the next frame, and the first frame would show the size of its
    // last appearance (or none at all).
    const ImGuiIO& io = ImGui::GetIO();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float height = ImGui::GetFrameHeight() + 8.0f * ImGui::GetStyle().ItemSpacing.y;
    const ImVec2 size(std::min(io.DisplaySize.x - 100.0f, 8.0f * height), height);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2((io.DisplaySize.x - size.x) * 0.5f + viewport->Pos.x,
                                io.DisplaySize.y - size.y - 50.0f + viewport->Pos.y),
        ImGuiCond_Always);
    beginStyledWindow("Last Undo/Redo Change", nullptr, overlayFlags);
    ImGui::SameLine();
    drawParameterChange(*lastUndoRedoChange, !lastUndoRedoWasRedo);
    ImGui::End();
}

void drawSerializationInfo()
{
    const AppState& state = getAppState();
    const double t = secondsSince(state.lastFileOperationTime);
    if (t > overlaySeconds)
        return;
    // Fades out in about 1.57 s, then keeps its square, invisible, to the end.
    const float alpha = std::cos(t) > 0.0 ? static_cast<float>(0.99 * std::sqrt(std::cos(t))) : 0.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));

    const ImGuiIO& io = ImGui::GetIO();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    const float side = static_cast<float>(static_cast<int>(0.2f * std::min(viewport->Size.x, viewport->Size.y)));
    ImGui::SetNextWindowSize(ImVec2(side, side), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - side - 3.0f * padding.x + viewport->Pos.x,
                                io.DisplaySize.y - side - 3.0f * padding.y + viewport->Pos.y),
        ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    beginStyledWindow("Serialization Info", nullptr, overlayFlags);
    ImGui::Image(fileOperationIcon(state.lastFileOperation)->getImGuiTextureId(), ImGui::GetContentRegionAvail(),
        ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}
