/*
 * Draws and presents one loading frame: the background, then a centred window whose bordered child
 * shows the logo filled to fraction, with the step's text centred below it, and finally takes one
 * window event.
 */
#include "app/LoadingScreen.h"

#include "app/BackgroundWindow.h"
#include "app/EarlyScreenWindow.h"
#include "interface/InterfaceWindow.h"
#include "interface/LogoDrawing.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"

#include <imgui.h>

void loadingScreenFrame(std::string text, float fraction)
{
    beginUiFrame();
    drawBackgroundWindow();
    centerNextWindow(0.5f, false);
    ImGui::StyledBegin("Loading screen", nullptr, earlyScreenWindowFlags);
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The child stops one frame height short of the bottom, leaving the strip that the text is
    // centred in.
    ImGui::StyledBeginChild("##child", ImVec2(available.x, available.y - ImGui::GetFrameHeight()), true,
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    drawSplitImage(fraction);
    ImGui::EndChild();

    const ImVec2 rest = ImGui::GetContentRegionAvail();
    const ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
    const ImVec2 cursor = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(cursor.x + 0.5f * (rest.x - textSize.x), cursor.y + 0.5f * (rest.y - textSize.y)));
    ImGui::TextUnformatted(text.c_str());
    ImGui::End();
    endUiFrame();

    SDL_Event event;
    pollEvent(event);
}
