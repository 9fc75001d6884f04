#pragma once
// The metrics the interface style gives at scale 1, and fill colours that
// tell the frames of the tests apart.

#include <imgui.h>

namespace uitest {

inline const ImVec4 testWindowBg(0.10f, 0.12f, 0.14f, 1.0f);
inline const ImVec4 testPopupBg(0.13f, 0.14f, 0.16f, 1.0f);
inline const ImVec4 testFrameBg(0.20f, 0.24f, 0.28f, 1.0f);
inline const ImVec4 testButton(0.30f, 0.20f, 0.10f, 1.0f);
inline const ImVec4 testTitleBg(0.0588f, 0.0588f, 0.0588f, 1.0f);

inline void applyTestStyle()
{
    ImGuiStyle& style = ImGui::GetStyle();
    style.Alpha = 1.0f;
    style.WindowPadding = ImVec2(12, 12);
    style.WindowRounding = 6;
    style.FramePadding = ImVec2(6, 6);
    style.FrameRounding = 6;
    style.FrameBorderSize = 0;
    style.ItemSpacing = ImVec2(6, 6);
    style.ItemInnerSpacing = ImVec2(6, 6);
    style.PopupRounding = 6;
    style.Colors[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0.08f);
    style.Colors[ImGuiCol_Border] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_WindowBg] = testWindowBg;
    style.Colors[ImGuiCol_PopupBg] = testPopupBg;
    style.Colors[ImGuiCol_FrameBg] = testFrameBg;
    style.Colors[ImGuiCol_FrameBgHovered] = ImVec4(0.25f, 0.25f, 0.25f, 1.0f);
    style.Colors[ImGuiCol_Button] = testButton;
    style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.6f, 0.3f, 0.3f, 1.0f);
    style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.4f, 0.15f, 0.15f, 1.0f);
    style.Colors[ImGuiCol_TitleBg] = testTitleBg;
    style.Colors[ImGuiCol_TitleBgActive] = testTitleBg;
    style.Colors[ImGuiCol_Text] = ImVec4(1, 1, 1, 1);
}

inline ImU32 packed(const ImVec4& colour)
{
    return ImGui::ColorConvertFloat4ToU32(colour);
}

} // namespace uitest
