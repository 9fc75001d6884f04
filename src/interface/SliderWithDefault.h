#pragma once
// The slider of every number parameter: Dear ImGui's scalar slider (range,
// format, Ctrl+click text input, keyboard and gamepad steps, clamping,
// logarithmic scale, read-only) drawn on the styled frame, with a dark
// translucent marker of the grab's size where the default value lies. The
// marker is drawn before the grab, so a value at its default hides it.
//
// Dear ImGui's slider behaviour only reacts to input for the active id;
// asked about any other id it only places the grab. The display-only mode
// below asks it that way, so the marker is placed by the very code that
// places the grab and the two line up exactly.

#include <imgui.h>
#include <imgui_internal.h>

// Packed colour of the default marker: grey 25 at alpha 150.
inline constexpr ImU32 sliderDefaultMarkerColour = 0x96191919;

namespace ImGui {

bool SliderFloatWithDefault(const char* label, float* value, float defaultValue, float minimum, float maximum,
    const char* format, ImGuiSliderFlags flags);
bool SliderIntWithDefault(const char* label, int* value, int defaultValue, int minimum, int maximum, const char* format,
    ImGuiSliderFlags flags);
bool SliderScalarWithDefault(const char* label, ImGuiDataType dataType, void* value, const void* defaultValue,
    const void* minimum, const void* maximum, const char* format, ImGuiSliderFlags flags);

// Dear ImGui's SliderBehavior with one more argument: displayOnly computes
// the grab rectangle for *value without reacting to any input, never changes
// the value and never returns true. Read-only (the last item's read-only flag
// or ImGuiSliderFlags_ReadOnly) returns false at once and leaves grab as the
// caller set it.
bool SliderBehaviorWithDefault(const ImRect& frame, ImGuiID id, ImGuiDataType dataType, void* value,
    const void* minimum, const void* maximum, const char* format, ImGuiSliderFlags flags, ImRect* grab,
    bool displayOnly);

// The typed behaviour with the same extra argument, for the six types the
// dispatch reaches: ImS32, ImU32, ImS64, ImU64, float, double.
template <typename T, typename SIGNED_T, typename FLOAT_T>
bool SliderBehaviorT(const ImRect& frame, ImGuiID id, ImGuiDataType dataType, T* value, T minimum, T maximum,
    const char* format, ImGuiSliderFlags flags, ImRect* grab, bool displayOnly);

} // namespace ImGui
