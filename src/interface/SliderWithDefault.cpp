/*
 * Draws a scalar slider that also marks where its default value lies. SliderScalarWithDefault lays
 * out the frame and the label. It decides whether a click, a tab or a navigation request makes the
 * slider active or turns it into a text field. Otherwise it runs SliderBehaviorWithDefault twice:
 * first in display-only mode on a copy of the default, to place the marker, then normally on the
 * value, to move and place the grab. SliderBehaviorWithDefault dispatches on the data type to
 * SliderBehaviorT and routes 8- and 16-bit integers through 32-bit copies.
 */
#include "interface/SliderWithDefault.h"

#include "interface/StyledFrame.h"

#include <cstring>

namespace {

// An id the library's behaviour does not treat as the active slider: it then
// skips all interaction and only places the grab.
ImGuiID idThatIsNotActive()
{
    // ImGuiID is unsigned, so the sum wraps to 0 at the largest id and still differs from
    // ActiveId.
    return GImGui->ActiveId + 1;
}

// Narrow integers go through a 32-bit copy, written back only when changed.
template <typename Narrow>
bool narrowBehavior(const ImRect& frame, ImGuiID id, void* value, const void* minimum, const void* maximum,
    const char* format, ImGuiSliderFlags flags, ImRect* grab, bool displayOnly, bool isSigned)
{
    // Signed narrow types widen into ImS32 and unsigned ones into ImU32, with the limits widened
    // the same way. For example, an ImU8 of 200 in 0 to 255 becomes ImU32 200, and a drag to 201
    // is cast back as 201.
    if (isSigned) {
        ImS32 wide = *static_cast<Narrow*>(value);
        bool changed = ImGui::SliderBehaviorT<ImS32, ImS32, float>(frame, id, ImGuiDataType_S32, &wide,
            *static_cast<const Narrow*>(minimum), *static_cast<const Narrow*>(maximum), format, flags, grab,
            displayOnly);
        // Writing back only on change leaves the narrow value untouched in display-only mode,
        // where no change is ever reported.
        if (changed)
            *static_cast<Narrow*>(value) = static_cast<Narrow>(wide);
        return changed;
    }
    ImU32 wide = *static_cast<Narrow*>(value);
    bool changed = ImGui::SliderBehaviorT<ImU32, ImS32, float>(frame, id, ImGuiDataType_U32, &wide,
        *static_cast<const Narrow*>(minimum), *static_cast<const Narrow*>(maximum), format, flags, grab, displayOnly);
    if (changed)
        *static_cast<Narrow*>(value) = static_cast<Narrow>(wide);
    return changed;
}

// Reads the value and both limits as T, so the caller's data type has to match T.
template <typename T, typename SIGNED_T, typename FLOAT_T>
bool typedBehavior(const ImRect& frame, ImGuiID id, ImGuiDataType dataType, void* value, const void* minimum,
    const void* maximum, const char* format, ImGuiSliderFlags flags, ImRect* grab, bool displayOnly)
{
    return ImGui::SliderBehaviorT<T, SIGNED_T, FLOAT_T>(frame, id, dataType, static_cast<T*>(value),
        *static_cast<const T*>(minimum), *static_cast<const T*>(maximum), format, flags, grab, displayOnly);
}

} // namespace

namespace ImGui {

template <typename T, typename SIGNED_T, typename FLOAT_T>
bool SliderBehaviorT(const ImRect& frame, ImGuiID id, ImGuiDataType dataType, T* value, T minimum, T maximum,
    const char* format, ImGuiSliderFlags flags, ImRect* grab, bool displayOnly)
{
    if (!displayOnly)
        return SliderBehaviorT<T, SIGNED_T, FLOAT_T>(frame, id, dataType, value, minimum, maximum, format, flags, grab);
    // Display-only works on a copy under an id that is not active. The behaviour then neither
    // reacts to input nor writes the caller's value, and only the grab rectangle it computes is
    // kept.
    T copy = *value;
    SliderBehaviorT<T, SIGNED_T, FLOAT_T>(frame, idThatIsNotActive(), dataType, &copy, minimum, maximum, format, flags,
        grab);
    return false;
}

// The template body lives only in this file, so each of the six types the dispatch reaches is
// instantiated here.
template bool SliderBehaviorT<ImS32, ImS32, float>(const ImRect&, ImGuiID, ImGuiDataType, ImS32*, ImS32, ImS32,
    const char*, ImGuiSliderFlags, ImRect*, bool);
template bool SliderBehaviorT<ImU32, ImS32, float>(const ImRect&, ImGuiID, ImGuiDataType, ImU32*, ImU32, ImU32,
    const char*, ImGuiSliderFlags, ImRect*, bool);
template bool SliderBehaviorT<ImS64, ImS64, double>(const ImRect&, ImGuiID, ImGuiDataType, ImS64*, ImS64, ImS64,
    const char*, ImGuiSliderFlags, ImRect*, bool);
template bool SliderBehaviorT<ImU64, ImS64, double>(const ImRect&, ImGuiID, ImGuiDataType, ImU64*, ImU64, ImU64,
    const char*, ImGuiSliderFlags, ImRect*, bool);
template bool SliderBehaviorT<float, float, float>(const ImRect&, ImGuiID, ImGuiDataType, float*, float, float,
    const char*, ImGuiSliderFlags, ImRect*, bool);
template bool SliderBehaviorT<double, double, double>(const ImRect&, ImGuiID, ImGuiDataType, double*, double, double,
    const char*, ImGuiSliderFlags, ImRect*, bool);

bool SliderBehaviorWithDefault(const ImRect& frame, ImGuiID id, ImGuiDataType dataType, void* value,
    const void* minimum, const void* maximum, const char* format, ImGuiSliderFlags flags, ImRect* grab,
    bool displayOnly)
{
    // Read-only returns before grab is touched, so the caller's empty rectangle stays empty and
    // neither the marker nor the grab is drawn.
    if ((GImGui->LastItemData.InFlags & ImGuiItemFlags_ReadOnly) || (flags & ImGuiSliderFlags_ReadOnly))
        return false;
    switch (dataType) {
    // Narrow types go through narrowBehavior because SliderBehaviorT exists only for 32- and
    // 64-bit integers and the floating types.
    case ImGuiDataType_S8:
        return narrowBehavior<ImS8>(frame, id, value, minimum, maximum, format, flags, grab, displayOnly, true);
    case ImGuiDataType_U8:
        return narrowBehavior<ImU8>(frame, id, value, minimum, maximum, format, flags, grab, displayOnly, false);
    case ImGuiDataType_S16:
        return narrowBehavior<ImS16>(frame, id, value, minimum, maximum, format, flags, grab, displayOnly, true);
    case ImGuiDataType_U16:
        return narrowBehavior<ImU16>(frame, id, value, minimum, maximum, format, flags, grab, displayOnly, false);
    case ImGuiDataType_S32:
        return typedBehavior<ImS32, ImS32, float>(frame, id, dataType, value, minimum, maximum, format, flags, grab,
            displayOnly);
    case ImGuiDataType_U32:
        return typedBehavior<ImU32, ImS32, float>(frame, id, dataType, value, minimum, maximum, format, flags, grab,
            displayOnly);
    case ImGuiDataType_S64:
        return typedBehavior<ImS64, ImS64, double>(frame, id, dataType, value, minimum, maximum, format, flags, grab,
            displayOnly);
    case ImGuiDataType_U64:
        return typedBehavior<ImU64, ImS64, double>(frame, id, dataType, value, minimum, maximum, format, flags, grab,
            displayOnly);
    case ImGuiDataType_Float:
        return typedBehavior<float, float, float>(frame, id, dataType, value, minimum, maximum, format, flags, grab,
            displayOnly);
    case ImGuiDataType_Double:
        return typedBehavior<double, double, double>(frame, id, dataType, value, minimum, maximum, format, flags, grab,
            displayOnly);
    default:
        return false;
    }
}

// Returns true only in a frame where the value changed, whether by dragging, by keys or by a
// confirmed text entry.
bool SliderScalarWithDefault(const char* label, ImGuiDataType dataType, void* value, const void* defaultValue,
    const void* minimum, const void* maximum, const char* format, ImGuiSliderFlags flags)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiID id = window->GetID(label);
    const float width = CalcItemWidth();

    const ImVec2 labelSize = CalcTextSize(label, nullptr, true);
    const ImVec2 pos = window->DC.CursorPos;
    // The frame has the item width and the height of one text line plus frame padding above and
    // below; the label sits to its right, outside the frame.
    const ImRect frame(pos, ImVec2(pos.x + width, pos.y + labelSize.y + style.FramePadding.y * 2.0f));
    // CalcTextSize with hiding on ignores text after "##", so a label such as "##x" has zero width
    // and takes no room.
    const float labelWidth = labelSize.x > 0.0f ? style.ItemInnerSpacing.x + labelSize.x : 0.0f;
    const ImRect total(frame.Min, ImVec2(frame.Max.x + labelWidth, frame.Max.y));

    const bool textInputAllowed = (flags & ImGuiSliderFlags_NoInput) == 0;
    ItemSize(total, style.FramePadding.y);
    // When ItemAdd rejects the item as clipped, nothing is drawn or handled this frame.
    if (!ItemAdd(total, id, &frame, textInputAllowed ? ImGuiItemFlags_Inputable : 0))
        return false;
    if (format == nullptr)
        format = DataTypeGetInfo(dataType)->PrintFmt;

    // Tabbing into the slider or Ctrl+clicking it turns it into a text field.
    const bool hovered = ItemHoverable(frame, id);
    bool textInput = textInputAllowed && TempInputIsActive(id);
    if (!textInput) {
        const bool tabbedInto = textInputAllowed && (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing);
        const bool clicked = hovered && g.IO.MouseClicked[0];
        if (tabbedInto || clicked || g.NavActivateId == id || g.NavActivateInputId == id) {
            SetActiveID(id, window);
            SetFocusID(id, window);
            FocusWindow(window);
            // Claims left and right so that the arrow keys step the slider instead of moving the
            // navigation focus.
            g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
            // Only tabbing in, Ctrl+click or a navigation input request opens the text field; a
            // plain click starts a drag.
            if (textInputAllowed && (tabbedInto || (clicked && g.IO.KeyCtrl) || g.NavActivateInputId == id))
                textInput = true;
        }
    }
    if (textInput) {
        // A typed value is held to the range only when the slider always clamps.
        const bool clamp = (flags & ImGuiSliderFlags_AlwaysClamp) != 0;
        // While typing, the text field's result is returned directly, and no marker, grab or value
        // text is drawn.
        return TempInputScalar(frame, id, label, dataType, value, format, clamp ? minimum : nullptr,
            clamp ? maximum : nullptr);
    }

    const bool active = g.ActiveId == id;
    const ImU32 frameFill = GetColorU32(active ? ImGuiCol_FrameBgActive : hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg);
    RenderStyledFrame(frame.Min, frame.Max, frameFill, true, style.FrameRounding);
    RenderNavHighlight(frame, id);

    ImRect marker(0.0f, 0.0f, 0.0f, 0.0f);
    // Eight aligned bytes hold the largest scalar types, a 64-bit integer or a double. The copy
    // keeps the caller's const default from being passed as a writable value.
    alignas(8) unsigned char defaultCopy[8];
    memcpy(defaultCopy, defaultValue, DataTypeGetInfo(dataType)->Size);
    // Uses the same frame, id, range and flags as the real grab, so the marker lands exactly where
    // the grab would sit at the default value.
    SliderBehaviorWithDefault(frame, id, dataType, defaultCopy, minimum, maximum, format, flags, &marker, true);
    // An empty marker rectangle, as from a read-only slider or an unknown type, draws nothing.
    if (marker.Max.x > marker.Min.x)
        window->DrawList->AddRectFilled(marker.Min, marker.Max, sliderDefaultMarkerColour, style.GrabRounding);

    ImRect grab(0.0f, 0.0f, 0.0f, 0.0f);
    // The grab is computed after the marker and drawn over it.
    const bool changed = SliderBehaviorWithDefault(frame, id, dataType, value, minimum, maximum, format, flags, &grab, false);
    if (changed)
        MarkItemEdited(id);
    if (grab.Max.x > grab.Min.x)
        RenderStyledFrame(grab.Min, grab.Max, GetColorU32(active ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab), true,
            style.GrabRounding);

    // The value in the slider's own format, so that a prefix or suffix shows.
    char text[64];
    // DataTypeFormatString returns the number of characters written, which gives the end pointer
    // for the clipped text.
    const char* textEnd = text + DataTypeFormatString(text, IM_ARRAYSIZE(text), dataType, value, format);
    if (g.LogEnabled)
        LogSetNextTextDecoration("{", "}");
    RenderTextClipped(frame.Min, frame.Max, text, textEnd, nullptr, ImVec2(0.5f, 0.5f));

    if (labelSize.x > 0.0f)
        RenderText(ImVec2(frame.Max.x + style.ItemInnerSpacing.x, frame.Min.y + style.FramePadding.y), label);
    return changed;
}

bool SliderFloatWithDefault(const char* label, float* value, float defaultValue, float minimum, float maximum,
    const char* format, ImGuiSliderFlags flags)
{
    // The by-value arguments are passed by address; they live until the call returns, which is as
    // long as the scalar version uses them.
    return SliderScalarWithDefault(label, ImGuiDataType_Float, value, &defaultValue, &minimum, &maximum, format, flags);
}

bool SliderIntWithDefault(const char* label, int* value, int defaultValue, int minimum, int maximum, const char* format,
    ImGuiSliderFlags flags)
{
    return SliderScalarWithDefault(label, ImGuiDataType_S32, value, &defaultValue, &minimum, &maximum, format, flags);
}

} // namespace ImGui
