#pragma once
// An enumeration parameter is edited as a row of buttons, one per value
// name with the current value marked, or as a combo box. A click stores the
// value with the recorded Parameter<E>::setValue. A value outside its names
// (a corrupted state) marks no button and shows an empty combo box.

#include "core/Enumerations.h"
#include "interface/ImageWidgets.h"
#include "interface/ParameterHighlight.h"
#include "interface/StyledImGui.h"
#include "parameters/Parameter.h"

#include <imgui.h>

#include <string>
#include <vector>

// Below this many names an enumeration gets buttons unless a flag says otherwise.
inline constexpr int enumButtonsBelowNames = 5;

// drawFlags: ParameterDrawFlags (interface/ParameterWidget.h).
bool enumDrawnAsCombo(int nameCount, int drawFlags);

// The width of each of n buttons in a row one frame widget wide.
float enumButtonWidth(float rowWidth, int nameCount, float spacing);

// The narrowest row (item width) whose buttons each hold the longest of the
// names with its frame padding.
float enumRowWidthShowingNames(const std::vector<std::string>& names);

// The label's text width plus the row: what the cover of a button row spans.
float enumRowCoverWidth(const std::string& label, float rowWidth, float spacing);

template <class E>
void drawEnumButtons(Parameter<E>& parameter, std::string label, std::vector<std::string> names)
{
    ImGui::PushID(parameter.name.c_str());
    const ImVec2 start = ImGui::GetCursorPos();
    {
        FavoriteColours favorite(parameter.favorited,
            {{ImGuiCol_ButtonHovered, FavoriteShade::Medium}, {ImGuiCol_ButtonActive, FavoriteShade::Dark}});
        const ImVec2 row = ImGui::FrameWidgetSize();
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        const int count = static_cast<int>(names.size());
        const float width = enumButtonWidth(row.x, count, spacing);
        for (int i = 0; i < count; ++i) {
            const bool selected = static_cast<int>(parameter.value) == i;
            if (selected)
                ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyle().Colors[ImGuiCol_ButtonHovered]);
            if (ImGui::StyledButton(names[static_cast<size_t>(i)].c_str(), ImVec2(width, row.y)))
                parameter.setValue(static_cast<E>(i));
            ImGui::SameLine();
            if (selected)
                ImGui::PopStyleColor();
        }
        ImGui::Text("%s", label.c_str());
    }
    const ImVec2 end = ImGui::GetCursorPos();
    ImGui::SetCursorPos(start);
    const ImVec2 row = ImGui::FrameWidgetSize();
    ImGui::InvisibleButton("##EnumButton",
        ImVec2(enumRowCoverWidth(label, row.x, ImGui::GetStyle().ItemSpacing.x), row.y));
    ImGui::SetCursorPos(end);
    ImGui::PopID();
}

template <class E>
void drawEnumCombo(Parameter<E>& parameter, std::string label, std::vector<std::string> names)
{
    ImGui::PushID(parameter.name.c_str());
    {
        FavoriteColours favorite(parameter.favorited,
            {{ImGuiCol_ButtonHovered, FavoriteShade::Light}, {ImGuiCol_Button, FavoriteShade::Light}});
        int current = static_cast<int>(parameter.value);
        std::vector<const char*> texts;
        texts.reserve(names.size());
        for (const std::string& name : names)
            texts.push_back(name.c_str());
        ImGui::PushStyleColor(ImGuiCol_Border, ImGui::GetStyle().Colors[ImGuiCol_BorderShadow]);
        if (ImGui::StyledCombo(label.c_str(), &current, texts.data(), static_cast<int>(texts.size()), -1))
            parameter.setValue(static_cast<E>(current));
        ImGui::PopStyleColor();
    }
    ImGui::PopID();
}

// Buttons or combo box by the flags and the number of names.
template <class E>
void drawEnumControl(Parameter<E>& parameter, const std::string& label, int drawFlags)
{
    std::vector<std::string> names = enumerationNames(E{});
    if (enumDrawnAsCombo(static_cast<int>(names.size()), drawFlags))
        drawEnumCombo(parameter, label, std::move(names));
    else
        drawEnumButtons(parameter, label, std::move(names));
}
