#pragma once
// The styled tooltip of the last item, shown at once while it is hovered.

#include "interface/StyledDrawing.h"

#include <imgui.h>

inline void hoverTooltip(const char* text)
{
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted(text);
        ImGui::EndTooltip();
    }
}
