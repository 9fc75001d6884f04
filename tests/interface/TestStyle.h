/*
 * Calling applyTestStyle resets the style: it sets the interface scale to 1, reapplies the
 * interface style, and only then writes the test colours so they override that style's choices.
 * packed gives the ImU32 form in which drawn shapes are compared.
 */
#pragma once
// The interface style at scale 1, with fill colours that tell the frames of
// the tests apart.

#include "interface/InterfaceStyle.h"
#include "parameters/ParameterManagers.h"

#include <imgui.h>

namespace uitest {

inline const ImVec4 testWindowBg(0.10f, 0.12f, 0.14f, 1.0f);
inline const ImVec4 testPopupBg(0.13f, 0.14f, 0.16f, 1.0f);
inline const ImVec4 testFrameBg(0.20f, 0.24f, 0.28f, 1.0f);
inline const ImVec4 testButton(0.30f, 0.20f, 0.10f, 1.0f);
inline const ImVec4 testTitleBg(0.0588f, 0.0588f, 0.0588f, 1.0f);

inline void applyTestStyle()
{
    guiParameterManager->interfaceScale->value = 1.0f;
    applyInterfaceStyle();
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_WindowBg] = testWindowBg;
    style.Colors[ImGuiCol_PopupBg] = testPopupBg;
    style.Colors[ImGuiCol_FrameBg] = testFrameBg;
    style.Colors[ImGuiCol_Button] = testButton;
    // Hover and press colours differ from testButton and from each other, so each button state can
    // be told apart.
    style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.6f, 0.3f, 0.3f, 1.0f);
    style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.4f, 0.15f, 0.15f, 1.0f);
}

inline ImU32 packed(const ImVec4& colour)
{
    return ImGui::ColorConvertFloat4ToU32(colour);
}

} // namespace uitest
