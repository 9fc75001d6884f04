#include "app/MainWindow.h"

#include "gpu/TextureVK.h"
#include "interface/LogoDrawing.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

namespace {

constexpr ImGuiWindowFlags mainWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
    | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse
    | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;

void drawCurrentOutput()
{
    if (!pipelineParameterManager)
        return;
    const std::shared_ptr<TextureVK> texture =
        outputSelectionToTexture(static_cast<int>(pipelineParameterManager->outputSelection->value));
    ImTextureID id = texture ? texture->getImGuiTextureId() : nullptr;
    if (!id || texture->getHeight() == 0)
        return;
    const FittedImage fit = fitImage(ImGui::GetContentRegionAvail(), texture->getAspectRatio());
    if (fit.size.x <= 0.0f || fit.size.y <= 0.0f)
        return;
    const ImVec2 cursor = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(cursor.x + fit.offset.x, cursor.y + fit.offset.y));
    ImGui::Image(id, fit.size);
}

} // namespace

void drawMainWindow()
{
    centerNextWindow(1.0f, false);
    ImGui::StyledBegin("Main Window", nullptr, mainWindowFlags);
    drawCurrentOutput();
    ImGui::End();
}
