/*
 * Draws the hue and saturation bars. colourBar converts the caller's RGB to HSV, puts back the hue
 * and saturation that the conversion loses, using what the ImGui context remembered, lets a drag
 * set one component, writes RGB back, and draws the frame, gradient and marks. HueSaturationEdit
 * places both bars side by side under one colour-edit id, so they share the remembered values. The
 * call that finds that id zero is the one that sets it and clears it again, so nested calls leave
 * it to the outermost.
 */
#include "interface/ColorBars.h"

#include "interface/ImGuiLayer.h"
#include "interface/StyledFrame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

namespace {

enum class Bar { Hue, Saturation };

// The gradient stays this far from either end, so the styled frame's
// rounded ends show.
constexpr float gradientInset = 10.0f;
// A grey has no hue; a hue chosen on it survives in this saturation.
constexpr float smallestSaturation = 0.0001f;

// Seven stops make six segments; the first and last entries are equal, so the bar ends on the
// colour it starts with.
constexpr ImU32 rainbow[7] = {0xFF0000FF, 0xFF00FFFF, 0xFF00FF00, 0xFFFFFF00, 0xFFFF0000, 0xFFFF00FF, 0xFF0000FF};
constexpr ImU32 opaqueRed = 0xFF0000FF;
constexpr ImU32 opaqueWhite = 0xFFFFFFFF;
constexpr ImU32 opaqueBlack = 0xFF000000;

// The alpha is zeroed so the packed value serves as a key for the RGB alone; a fourth float is
// never read.
ImU32 packedWithoutAlpha(const float* rgb)
{
    return ImGui::ColorConvertFloat4ToU32(ImVec4(rgb[0], rgb[1], rgb[2], 0.0f));
}

// What a lossy RGB to HSV round trip loses, from what the context remembers
// for this colour edit.
void restoreRemembered(const float* rgb, float& hue, float& saturation, float value)
{
    ImGuiContext& g = *GImGui;
    // Restores only when the remembered values belong to this same edit and the colour is still
    // the one they were saved with; otherwise the fresh conversion stands.
    if (ImGui::GetColorEditSavedID() != ImGui::GetColorEditCurrentID() || g.ColorEditLastColor != packedWithoutAlpha(rgb))
        return;
    // A grey has no hue, and a hue of 1 converts back as 0, so both cases take the remembered hue.
    // For example, a drag to the right end sets hue 1.0, whose RGB comes back as hue 0; the
    // remembered 1.0 keeps the mark at the right end.
    if (saturation == 0.0f || (hue == 0.0f && g.ColorEditLastHue == 1.0f))
        hue = g.ColorEditLastHue;
    // At value 0 the conversion yields no saturation either, so the remembered one is kept.
    if (value == 0.0f)
        saturation = g.ColorEditLastSat;
}

void remember(const float* rgb, float hue, float saturation)
{
    ImGuiContext& g = *GImGui;
    g.ColorEditLastHue = hue;
    g.ColorEditLastSat = saturation;
    ImGui::SetColorEditSavedID(ImGui::GetColorEditCurrentID());
    g.ColorEditLastColor = packedWithoutAlpha(rgb);
}

void drawLabel(const char* label, ImVec2 pos, float width)
{
    // A label beginning with ## is an id only and draws no text.
    if (strncmp(label, "##", 2) == 0)
        return;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetCursorScreenPos(ImVec2(pos.x + width + style.ItemSpacing.x, pos.y + style.ItemSpacing.y));
    ImGui::TextEx(label);
}

void drawGradient(ImDrawList* list, Bar bar, ImVec2 pos, float w, float h, ImU32 hueColour)
{
    const float left = pos.x + gradientInset;
    const float right = pos.x + w - gradientInset;
    const float bottom = pos.y + h;
    if (bar == Bar::Saturation) {
        list->AddRectFilledMultiColor(ImVec2(left, pos.y), ImVec2(right, bottom), opaqueWhite, hueColour, hueColour,
            opaqueWhite);
        return;
    }
    for (int i = 0; i < 6; ++i) {
        // Inner segment borders fall at sixths of the full width, and only the outer edges are
        // inset. With w 120, the borders lie at 20, 40 and so on, and the first segment runs from
        // 10 to 20.
        float x0 = i == 0 ? left : pos.x + static_cast<float>(i) * w / 6.0f;
        float x1 = i == 5 ? right : pos.x + static_cast<float>(i + 1) * w / 6.0f;
        list->AddRectFilledMultiColor(ImVec2(x0, pos.y), ImVec2(x1, bottom), rainbow[i], rainbow[i + 1],
            rainbow[i + 1], rainbow[i]);
    }
}

// A white triangle with a black rim hanging from the top edge, and one
// standing on the bottom edge, both pointing at x.
void drawMarks(ImDrawList* list, float x, ImVec2 pos, float h)
{
    // The arrow size is a fifth of the frame height truncated to whole pixels (h 19 gives 3). Each
    // black arrow is 2 pixels larger and is drawn first, so it shows as a rim around the white
    // one.
    const float a = static_cast<float>(static_cast<int>(h * 0.2f));
    const float top = static_cast<float>(static_cast<int>(pos.y + 0.5f));
    ImGui::RenderArrowPointingAt(list, ImVec2(x, top + a + 2.0f), ImVec2(a + 2.0f, a + 2.0f), ImGuiDir_Down, opaqueBlack);
    ImGui::RenderArrowPointingAt(list, ImVec2(x, top + a), ImVec2(a, a), ImGuiDir_Down, opaqueWhite);
    ImGui::RenderArrowPointingAt(list, ImVec2(x, top + h - a - 2.0f), ImVec2(a + 2.0f, a + 2.0f), ImGuiDir_Up, opaqueBlack);
    ImGui::RenderArrowPointingAt(list, ImVec2(x, top + h - a), ImVec2(a, a), ImGuiDir_Up, opaqueWhite);
}

bool colourBar(const char* label, float* rgb, Bar bar)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    ImGuiContext& g = *GImGui;
    const float w = ImGui::CalcItemWidth();
    g.NextItemData.ClearFlags();
    ImGui::PushID(label);
    const bool ownsColourEdit = ImGui::GetColorEditCurrentID() == 0;
    if (ownsColourEdit)
        ImGui::SetColorEditCurrentID(window->IDStack.back());
    ImGui::BeginGroup();

    const ImVec2 pos = window->DC.CursorPos;
    const float h = ImGui::GetFrameHeight();
    const float start[3] = {rgb[0], rgb[1], rgb[2]};
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    ImGui::ColorConvertRGBtoHSV(rgb[0], rgb[1], rgb[2], hue, saturation, value);
    restoreRemembered(rgb, hue, saturation, value);

    ImGui::InvisibleButton(bar == Bar::Hue ? "hue" : "Saturation", ImVec2(w, h));
    bool changed = false;
    if (ImGui::IsItemActive()) {
        // Maps the mouse x to 0..1 across the bar. Dividing by w − 1 lets the last pixel reach 1,
        // and ImSaturate clamps drags past either end.
        const float t = ImSaturate((g.IO.MousePos.x - pos.x) / (w - 1.0f));
        if (bar == Bar::Hue) {
            hue = t;
            if (saturation == 0.0f)
                saturation = smallestSaturation;
        } else {
            saturation = t;
        }
        ImGui::ColorConvertHSVtoRGB(hue, saturation, value, rgb[0], rgb[1], rgb[2]);
        // Remembered now, so that the next frame's restoreRemembered finds this hue and saturation
        // stored against the new colour.
        remember(rgb, hue, saturation);
        changed = true;
    }

    ImDrawList* list = window->DrawList;
    const float rounding = g.Style.FrameRounding;
    const ImVec2 end(pos.x + w, pos.y + h);
    ImU32 hueColour = opaqueRed;
    if (bar == Bar::Hue) {
        ImGui::RenderStyledFrame(pos, end, opaqueRed, true, rounding);
    } else {
        ImVec4 full(0.0f, 0.0f, 0.0f, 1.0f);
        // The right end of the saturation bar shows the current hue at full saturation and value.
        ImGui::ColorConvertHSVtoRGB(hue, 1.0f, 1.0f, full.x, full.y, full.z);
        hueColour = ImGui::ColorConvertFloat4ToU32(full);
        // Two half-width frames, white on the left and the full hue on the right, so each rounded
        // end matches the gradient colour beside it.
        ImGui::RenderStyledFrame(pos, ImVec2(pos.x + w * 0.5f, end.y), opaqueWhite, true, rounding);
        ImGui::RenderStyledFrame(ImVec2(pos.x + w * 0.5f, pos.y), end, hueColour, true, rounding);
    }
    drawLabel(label, pos, w);
    drawGradient(list, bar, pos, w, h, hueColour);
    // The mark's x is the component's fraction of the full width w, not of the inset gradient.
    drawMarks(list, pos.x + (bar == Bar::Hue ? hue : saturation) * w, pos, h);

    ImGui::EndGroup();
    if (changed) {
        // A drag that leaves RGB bitwise unchanged, such as a hue change on black, reports no
        // change and marks nothing as edited.
        if (memcmp(start, rgb, sizeof(start)) == 0)
            changed = false;
        else
            ImGui::MarkItemEdited(g.LastItemData.ID);
    }
    if (ownsColourEdit)
        ImGui::SetColorEditCurrentID(0);
    ImGui::PopID();
    return changed;
}

} // namespace

namespace ImGui {

bool HueSlider(const char* label, float* rgb)
{
    return colourBar(label, rgb, Bar::Hue);
}

bool SaturationSlider(const char* label, float* rgb)
{
    return colourBar(label, rgb, Bar::Saturation);
}

bool HueSaturationEdit(const char* label, float* rgb)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const float w = CalcItemWidth();
    g.NextItemData.ClearFlags();
    // Both bars remember under the edit's id: a colour the saturation bar
    // takes to grey keeps its hue on the hue bar beside it.
    const bool ownsColourEdit = GetColorEditCurrentID() == 0;
    if (ownsColourEdit)
        SetColorEditCurrentID(window->GetID(label));
    BeginGroup();
    const ImVec2 pos = window->DC.CursorPos;
    // Each bar gets half the width left after the inner spacing between them; w 200 with spacing 4
    // gives 98 each.
    PushItemWidth((w - style.ItemInnerSpacing.x) * 0.5f);
    bool changed = SaturationSlider("##saturation", rgb);
    SameLine(0.0f, style.ItemInnerSpacing.x);
    changed |= HueSlider("##hue", rgb);
    PopItemWidth();
    drawLabel(label, pos, w);
    EndGroup();
    if (ownsColourEdit)
        SetColorEditCurrentID(0);
    return changed;
}

} // namespace ImGui
