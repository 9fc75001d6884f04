/*
 * Draws the value widget of each parameter type and writes an edit back with the parameter's
 * setValue, so nothing changes unless the user edits. Number, text, colour and switch controls
 * edit a caller-held copy and commit it on change; a linked pair edits its two halves and its link
 * toggle together and commits them in one setValue. The favorite colours are set for the life of
 * each control. Switches pick their on and off icons from a name table, with the plain check icons
 * for any other name.
 */
#include "interface/ValueControls.h"

#include "interface/ColorBars.h"
#include "interface/ImageWidgets.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterHighlight.h"
#include "interface/SliderWithDefault.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

namespace {

using Icon = std::shared_ptr<TextureVK> InterfaceElements::*;

// Pairs a parameter name with the on and off icons, as members of InterfaceElements.
struct NamedIcons {
    const char* name;
    Icon on;
    Icon off;
};

// Looked up exactly and case-sensitively, first match.
const NamedIcons boolIconTable[] = {
    {"Override Lens Texture", &InterfaceElements::overrideOnIcon, &InterfaceElements::overrideOffIcon},
    {"Override Flare", &InterfaceElements::overrideOnIcon, &InterfaceElements::overrideOffIcon},
    {"Apply Flare Mask", &InterfaceElements::outsideMaskOnIcon, &InterfaceElements::outsideMaskOffIcon},
    {"Flare Interpolate Colors Directly", &InterfaceElements::interpolateOnIcon, &InterfaceElements::interpolateOffIcon},
    {"Override Flaremap", &InterfaceElements::overrideOnIcon, &InterfaceElements::overrideOffIcon},
    {"Override Lens Dirt", &InterfaceElements::overrideOnIcon, &InterfaceElements::overrideOffIcon},
    {"Override Lens Dirt Defocus", &InterfaceElements::overrideOnIcon, &InterfaceElements::overrideOffIcon},
    {"Generate Ghosts", &InterfaceElements::generateGhostsOnIcon, &InterfaceElements::generateGhostsOffIcon},
    {"Combine with Background", &InterfaceElements::combineOnIcon, &InterfaceElements::combineOffIcon},
    {"Show Image Magnifier", &InterfaceElements::magnifierOnIcon, &InterfaceElements::magnifierOffIcon},
    {"Ghost Visibility", &InterfaceElements::visibleIcon, &InterfaceElements::hiddenIcon},
    {"Ghost Polar", &InterfaceElements::polarOnIcon, &InterfaceElements::polarOffIcon},
    {"Ghost Outside Mask", &InterfaceElements::outsideMaskOnIcon, &InterfaceElements::outsideMaskOffIcon},
    {"Ghost Dynamic Mask", &InterfaceElements::dynamicMaskOnIcon, &InterfaceElements::dynamicMaskOffIcon},
    {"Ghost Inside Mask", &InterfaceElements::insideMaskOnIcon, &InterfaceElements::insideMaskOffIcon},
    {"Ghost Apply Black Hole Distortion", &InterfaceElements::blackHoleOnIcon, &InterfaceElements::blackHoleOffIcon},
    {"Ghost Center Lines", &InterfaceElements::centerLinesOnIcon, &InterfaceElements::centerLinesOffIcon},
    {"Ghost Dispersion", &InterfaceElements::dispersionOnIcon, &InterfaceElements::dispersionOffIcon},
    {"Dark Title Bar", &InterfaceElements::darkTitleBarOnIcon, &InterfaceElements::darkTitleBarOffIcon},
    {"High Bit Depth", &InterfaceElements::depth32Icon, &InterfaceElements::depth16Icon},
    {"Show Letters", &InterfaceElements::lettersOnIcon, &InterfaceElements::lettersOffIcon},
    {"Prevent Tiling", &InterfaceElements::preventTilingOnIcon, &InterfaceElements::preventTilingOffIcon},
    {"Ghost Apply Gradient", &InterfaceElements::gradientOnIcon, &InterfaceElements::gradientOffIcon},
};

// Grabs in the light shade and the pressed frame in the dark one.
FavoriteColours sliderFavoriteColours(bool favorite)
{
    // Kept as the control's local so that its colours last while the slider is drawn.
    return FavoriteColours(favorite, {{ImGuiCol_SliderGrab, FavoriteShade::Light},
        {ImGuiCol_SliderGrabActive, FavoriteShade::Light}, {ImGuiCol_FrameBgActive, FavoriteShade::Dark}});
}

template <class T>
bool pairSlider(const char* label, T* value, T defaultValue, T minimum, T maximum)
{
    // if constexpr picks the int or float slider when the template is instantiated, so each type
    // compiles only its own call.
    if constexpr (std::is_same_v<T, int>)
        return ImGui::SliderIntWithDefault(label, value, defaultValue, minimum, maximum, "%.2d",
            ImGuiSliderFlags_AlwaysClamp);
    else
        return ImGui::SliderFloatWithDefault(label, value, defaultValue, minimum, maximum, "%.2f",
            ImGuiSliderFlags_AlwaysClamp);
}

// One slider of a pair. An edit of this half is copied into the other
// while the pair is connected.
template <class T>
bool pairHalf(const char* id, float width, T& mine, T& other, bool connected, T defaultValue, T minimum, T maximum)
{
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(width);
    // The slider edits a copy, so the other half is written only for an actual change.
    T edited = mine;
    bool changed = false;
    if (pairSlider("", &edited, defaultValue, minimum, maximum)) {
        if (edited != mine) {
            mine = edited;
            if (connected)
                other = edited;
        }
        // Reports the slider's result even when the value came back unchanged.
        changed = true;
    }
    ImGui::PopID();
    return changed;
}

} // namespace

void drawValueControl(Parameter<int>& parameter, const std::string& label, int& copy)
{
    FavoriteColours favorite = sliderFavoriteColours(parameter.favorited);
    if (ImGui::SliderIntWithDefault(label.c_str(), &copy, parameter.defaultValue, parameter.minimum, parameter.maximum,
            "%d", ImGuiSliderFlags_AlwaysClamp))
        parameter.setValue(copy);
}

void drawValueControl(Parameter<float>& parameter, const std::string& label, float& copy)
{
    FavoriteColours favorite = sliderFavoriteColours(parameter.favorited);
    if (ImGui::SliderFloatWithDefault(label.c_str(), &copy, parameter.defaultValue, parameter.minimum,
            parameter.maximum, "%.2f", ImGuiSliderFlags_AlwaysClamp))
        parameter.setValue(copy);
}

template <class T>
void drawLinkedPairSliders(Parameter<LinkedPair<T>>& parameter, std::string label)
{
    // The halves and the link are edited as locals and committed together at the end.
    T first = parameter.value.first;
    T second = parameter.value.second;
    bool connected = parameter.value.connected;
    bool changed = false;

    FavoriteColours favorite(parameter.favorited,
        {{ImGuiCol_SliderGrab, FavoriteShade::Light}, {ImGuiCol_SliderGrabActive, FavoriteShade::Light},
            {ImGuiCol_FrameBgActive, FavoriteShade::Dark}, {ImGuiCol_ButtonHovered, FavoriteShade::Light},
            {ImGuiCol_ButtonActive, FavoriteShade::Dark}});
    const ImVec2 start = ImGui::GetCursorPos();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rowWidth = ImGui::FrameWidgetSize().x;
    // Two equal sliders share the row with two spacings and the square link toggle, truncated to
    // whole pixels: a row of 400 with spacing 8 and frame height 20 gives (400 - 16 - 20) / 2 =
    // 182.
    const float sliderWidth = static_cast<float>(
        static_cast<int>(rowWidth - 2.0f * style.ItemSpacing.x - ImGui::GetFrameHeight()) / 2);

    changed |= pairHalf("##FirstSlider", sliderWidth, first, second, connected, parameter.defaultValue.first,
        parameter.minimum.first, parameter.maximum.first);
    // Taken from the first slider, the last item, to size the cover below.
    const float rowHeight = ImGui::GetItemRectSize().y;

    // While linked, the second half only follows the first, so it cannot be edited.
    if (connected)
        ImGui::BeginDisabled();
    ImGui::SameLine();
    changed |= pairHalf("##SecondSlider", sliderWidth, second, first, connected, parameter.defaultValue.second,
        parameter.minimum.second, parameter.maximum.second);
    if (connected)
        ImGui::EndDisabled();

    ImGui::SameLine();
    ImGui::PushID("##LinkingCheckbox");
    bool link = connected;
    const InterfaceElements& icons = getInterfaceElements();
    if (iconToggle(icons.linkedIcon, icons.unlinkedIcon, &link, label)) {
        connected = link;
        // Linking copies the first half into the second, so the pair starts out equal.
        if (link)
            second = first;
        changed = true;
    }
    ImGui::PopID();

    // The cover goes over what was drawn, so it must not take the pointer
    // from the sliders and the toggle: those were submitted first and keep
    // their hover; the cover only has the gaps and the label.
    ImGui::SameLine();
    const ImVec2 end = ImGui::GetCursorPos();
    ImGui::SetCursorPos(start);
    // InvisibleButton needs a non-zero size, hence the minimum of one pixel on each side.
    ImGui::InvisibleButton("##pairInvisibleButton", ImVec2(ImMax(1.0f, end.x - start.x), ImMax(1.0f, rowHeight)));

    if (changed)
        parameter.setValue(LinkedPair<T>(first, second, connected));
}

// Instantiated for int and float so that callers in other files can use this template.
template void drawLinkedPairSliders<int>(Parameter<LinkedPair<int>>& parameter, std::string label);
template void drawLinkedPairSliders<float>(Parameter<LinkedPair<float>>& parameter, std::string label);

void drawValueControl(Parameter<LinkedPair<int>>& parameter, const std::string& label, LinkedPair<int>&)
{
    drawLinkedPairSliders(parameter, label);
}

void drawValueControl(Parameter<LinkedPair<float>>& parameter, const std::string& label, LinkedPair<float>&)
{
    drawLinkedPairSliders(parameter, label);
}

std::string textFieldContents(const std::string& text)
{
    size_t length = text.size();
    // Text that fits the buffer with its terminator is shown whole.
    if (length < textParameterBufferSize)
        return text;
    // Longer text is cut to the buffer size minus one, moved back to the start of a UTF-8
    // character so that no character is split.
    length = textParameterBufferSize - 1;
    // A byte 10xxxxxx continues a character: cut before the character's start.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

void drawValueControl(Parameter<std::string>& parameter, const std::string& label, std::string& copy)
{
    FavoriteColours favorite(parameter.favorited, {{ImGuiCol_FrameBg, FavoriteShade::Dark}});
    // The zeroed buffer ends the copied text with a terminator, since textFieldContents returns
    // fewer bytes than the buffer holds.
    char buffer[textParameterBufferSize] = {};
    std::string shown = textFieldContents(copy);
    memcpy(buffer, shown.data(), shown.size());
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_NoUndoRedo;
    if (parameter.hasFlag(ParameterFlags::ReadOnlyText))
        flags |= ImGuiInputTextFlags_ReadOnly;
    if (ImGui::StyledInputText(label.c_str(), buffer, sizeof(buffer), flags))
        parameter.setValue(buffer[0] == '\0' ? std::string(emptyTextReplacement) : std::string(buffer));
}

void drawValueControl(Parameter<Color>& parameter, const std::string& label, Color& copy)
{
    FavoriteColours favorite(parameter.favorited, {{ImGuiCol_FrameBg, FavoriteShade::Dark},
        {ImGuiCol_FrameBgHovered, FavoriteShade::Light}, {ImGuiCol_FrameBgActive, FavoriteShade::Light}});
    ImGui::PushStyleColor(ImGuiCol_Border, styledBorderColour);
    float rgb[3] = {copy.red, copy.green, copy.blue};
    // A HueOnly parameter gets a bare hue slider; any other gets the hue and saturation editor on
    // the same RGB triple.
    bool edited = parameter.hasFlag(ParameterFlags::HueOnly) ? ImGui::HueSlider(label.c_str(), rgb)
                                                              : ImGui::HueSaturationEdit(label.c_str(), rgb);
    if (edited) {
        copy.red = rgb[0];
        copy.green = rgb[1];
        copy.blue = rgb[2];
        parameter.setValue(copy);
    }
    ImGui::PopStyleColor();
}

void boolParameterIcons(const std::string& name, std::shared_ptr<TextureVK>& onIcon,
    std::shared_ptr<TextureVK>& offIcon)
{
    const InterfaceElements& icons = getInterfaceElements();
    for (const NamedIcons& entry : boolIconTable) {
        // Exact, case-sensitive names; the first matching entry wins.
        if (name == entry.name) {
            onIcon = icons.*entry.on;
            offIcon = icons.*entry.off;
            return;
        }
    }
    // Any name not in the table gets the plain check icons.
    onIcon = icons.checkOnIcon;
    offIcon = icons.checkOffIcon;
}

void drawValueControl(Parameter<bool>& parameter, const std::string& label, bool& copy)
{
    std::shared_ptr<TextureVK> onIcon = getInterfaceElements().checkOnIcon;
    std::shared_ptr<TextureVK> offIcon = getInterfaceElements().checkOffIcon;
    boolParameterIcons(parameter.name, onIcon, offIcon);
    FavoriteColours favorite(parameter.favorited, {{ImGuiCol_Button, FavoriteShade::Dark},
        {ImGuiCol_ButtonHovered, FavoriteShade::Light}, {ImGuiCol_ButtonActive, FavoriteShade::Dark}});
    // The toggle flips the caller's copy, and the parameter is set only on a click.
    if (iconToggle(onIcon, offIcon, &copy, label))
        parameter.setValue(copy);
}
