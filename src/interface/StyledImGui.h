#pragma once
// Dear ImGui's own windows and widgets over the styled frame. Each wrapper
// takes the arguments of the Dear ImGui call of the same name without
// "Styled" and returns its result; the caller ends windows, tooltips, popups,
// children and combo boxes with Dear ImGui's End, EndTooltip, EndPopup,
// EndChild and EndCombo as usual.
//
// A widget is drawn into the upper of two channels of the window's draw list
// with its frame colours made transparent, and the styled frame goes into the
// channel below from the widget's frame rectangle, in the colour Dear ImGui
// would have filled it with. A window is begun with its background colour
// made transparent and gets its styled background below everything it has
// drawn (see ImGui::RenderStyledWindowFrame).

#include <imgui.h>

namespace ImGui {

bool StyledBegin(const char* name, bool* open = nullptr, ImGuiWindowFlags flags = 0);
bool StyledBeginChild(const char* id, const ImVec2& size = ImVec2(0, 0), bool border = false, ImGuiWindowFlags flags = 0);
// Always begins the tooltip (1.86's BeginTooltip has no result).
bool StyledBeginTooltip();
// The tooltip of the last item, after the tooltip delay (ImGui::BeginItemTooltip).
bool StyledBeginItemTooltip();
bool StyledBeginPopupContextItem(const char* id = nullptr, ImGuiPopupFlags flags = 1);

// Honours ImGui::SetNextItemAllowOverlap.
bool StyledButton(const char* label, const ImVec2& size = ImVec2(0, 0));
// The preview frame and the open popup get the styled frame.
bool StyledBeginCombo(const char* label, const char* preview, ImGuiComboFlags flags = 0);
bool StyledCombo(const char* label, int* current, const char* const items[], int count, int popupMaxHeightInItems = -1);
bool StyledInputText(const char* label, char* buffer, size_t size, ImGuiInputTextFlags flags = 0,
    ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);
bool StyledInputTextWithHint(const char* label, const char* hint, char* buffer, size_t size, ImGuiInputTextFlags flags = 0,
    ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);
bool StyledInputTextMultiline(const char* label, char* buffer, size_t size, const ImVec2& frameSize = ImVec2(0, 0),
    ImGuiInputTextFlags flags = 0, ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);
void StyledPlotLines(const char* label, const float* values, int count, int offset = 0, const char* overlay = nullptr,
    float scaleMin = FLT_MAX, float scaleMax = FLT_MAX, ImVec2 graphSize = ImVec2(0, 0), int stride = sizeof(float));
void StyledPlotHistogram(const char* label, const float* values, int count, int offset = 0, const char* overlay = nullptr,
    float scaleMin = FLT_MAX, float scaleMax = FLT_MAX, ImVec2 graphSize = ImVec2(0, 0), int stride = sizeof(float));

} // namespace ImGui
